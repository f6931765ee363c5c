#pragma once
// TFGeraParcela: one instalment of the contract (due date and value) over the
// row the caller put into insert or edit state in QParcelasContrato.

#include <QDialog>

class DbDateEdit;
class DbMoneyEdit;
class QPushButton;
namespace clients {
class ClientRecord;
}

class TFGeraParcela : public QDialog
{
    Q_OBJECT
public:
    explicit TFGeraParcela(QWidget *parent = nullptr);

    DbDateEdit *DBEdit1; // "Vencimento"
    DbMoneyEdit *DBEdit2; // "Valor"
    QPushButton *BitBtn1; // "Gravar"
    QPushButton *BitBtn2; // "Cancelar"

    // Posts the row (applied at once) and closes; a refusal is shown and the
    // window stays open with the typed values.
    void BitBtn1Click();
    // Drops the row's pending change and closes.
    void BitBtn2Click();

protected:
    void reject() override; // the frame's close button: as "Cancelar"
};
