#pragma once
// TFMovCx: one cash-book row ("Entrada de Caixa" or "Lançar Contas a
// Receber") over the row the command appended to QMovCx. Created once at
// start-up and reused; each command sets the title before showing it. F6 is
// "Gravar", Esc "Cancelar". A refused date or value keeps the form open with
// what was typed.

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class DbEdit;
class DbMoneyEdit;
class QLabel;
class QPushButton;

class TFMovCx : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFMovCx(QWidget *parent = nullptr);

    QLabel *LbTitulo;
    DbDateEdit *DBEdit1; // "Data"
    DbMoneyEdit *DBEdit2; // "Valor"
    DbEdit *DBEdit3; // "Descrição"
    QPushButton *BtnGravar;
    QPushButton *BtnCancelar;

    void setCaption(const QString &title); // LbTitulo and the strip
    void BtnGravarClick();
    void BtnCancelarClick();

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override; // a close from outside: "Cancelar"
};
