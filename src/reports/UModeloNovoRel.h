#pragma once
// TFModeloNovoRel: the new-template dialog ("Novo Relatório"): the name and
// the blank template by size and orientation. Created once at start-up and
// reused: each showing empties the name, the size and orientation keep their
// last state for the run.

#include "reports/Catalogue.h"

#include "widgets/BorderlessWindow.h"

#include <QPointer>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TFModeloNovoRel : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFModeloNovoRel(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;
    QRadioButton *RbA4 = nullptr;
    QRadioButton *RbContinuo = nullptr;
    QRadioButton *RbRazo = nullptr;
    QRadioButton *RbRetrato = nullptr;
    QRadioButton *RbPaisagem = nullptr;
    QPushButton *BtnGravar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    // The current choice: name as typed and the blank template it picks.
    reports::NewTemplateChoice choice() const;

    void FormShow();
    bool FormKeyDown(QKeyEvent *e);

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// The one new-template dialog of the run (see CreateReportDialogs).
extern QPointer<TFModeloNovoRel> FModeloNovoRel;

// Shows FModeloNovoRel modally: the choice on "Gravar", nothing on "Cancelar" or Esc.
std::optional<reports::NewTemplateChoice> AskNewTemplate();
// The file dialog of "Importar" ("Relatórios|*.rtm"), opened on the template
// folder; empty when cancelled.
QString ChooseTemplateFile();
