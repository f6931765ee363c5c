#pragma once
// TFPesqAgrupPeriodo ("Pesquisa Agrupada"): the period of the console's
// "Cidade e Período" search, under the city chosen before. The dates start
// empty every time and are not remembered. Enter in the first date moves to
// the second, Enter in the second confirms; Esc cancels, as its caption says.

#include "receivables/ConsoleRules.h"

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class PictureButton;
class QLabel;
class QLineEdit;
class QToolButton;

class TFPesqAgrupPeriodo : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFPesqAgrupPeriodo(QWidget *parent = nullptr);

    QLabel *LbDesc;
    QLineEdit *EdNome; // what was chosen; not read back
    QToolButton *SpeedButton1; // beside the name; no action
    DbDateEdit *EdDataI;
    DbDateEdit *EdDataF;
    PictureButton *ImSalvar;
    PictureButton *ImCancelar;

    void ImSalvarClick();
    void ImCancelarClick();
    receivables::Period period() const;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
