#pragma once

// "Cópias de segurança": the automatic copies of the database (date, size,
// proven or not, where), their settings, and putting a chosen copy in place
// of the database. The program then starts again on it; the file that was in
// use is kept under a dated name.

#include "widgets/BorderlessWindow.h"

#include "data/UDm.h"
#include "safety/AutoCopy.h"

#include <functional>

class PictureButton;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

// One row of the list as the window shows it.
struct CopyRow
{
    QString date; // "dd/MM/yyyy HH:mm"
    QString size; // "12,3 MB"
    QString state; // "Verificada", "Não verificada", "Falhou: ..."
    QString where; // the folder
};
CopyRow copyRow(const safety::CopyInfo &copy);

// What the program does once a copy is in place; tests replace it.
std::function<void()> &copyRestoredRestart();

class TFCopias : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFCopias(TDm &dm, QWidget *parent = nullptr);

    QTableWidget *GrCopias = nullptr;
    QCheckBox *CbAtivas = nullptr;
    QLineEdit *EdPasta = nullptr;
    QLineEdit *EdSegundaPasta = nullptr;
    QSpinBox *SpDiarias = nullptr;
    QSpinBox *SpSemanais = nullptr;
    QSpinBox *SpMensais = nullptr;
    QSpinBox *SpPeriodo = nullptr;
    PictureButton *BtnRestaurar = nullptr;
    PictureButton *BtnGravar = nullptr;
    PictureButton *BtnFechar = nullptr;

    const QList<safety::CopyInfo> &copies() const { return m_copies; }

    // Handlers.
    void FormShow();
    // Restores the selected copy after the user's confirmation; answers
    // whether it is in place.
    bool BtnRestaurarClick();
    // Writes the settings; answers whether they were valid and written.
    bool BtnGravarClick();
    void BtnFecharClick();

protected:
    bool previewKeyPress(QKeyEvent *event) override;

private:
    void fill();

    TDm &m_dm;
    safety::CopySettings m_settings;
    QList<safety::CopyInfo> m_copies;
};

// Creates the window, shows it modally over `parent` and frees it.
void OpenCopies(TDm &dm, QWidget *parent);
