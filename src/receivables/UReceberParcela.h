#pragma once
// TFReceberParcela: the amount received ("Receber Parcela"). Created once at
// start-up and reused. It starts on the amount due and may be changed to any
// positive amount; Enter confirms, Esc cancels wherever the focus is.

#include "money/Money.h"

#include <QDialog>
#include <optional>

class DbMoneyEdit;
class QPushButton;

class TFReceberParcela : public QDialog
{
    Q_OBJECT
public:
    explicit TFReceberParcela(QWidget *parent = nullptr);

    DbMoneyEdit *EdValor;
    QPushButton *BtnConfirmar;
    QPushButton *BtnCancelar;

    // Shows the amount with the decimals it holds (two at least, four at most).
    void setValue(money::Held value);
    // The typed amount held at four decimals; nullopt when it is not a number.
    std::optional<money::Held> value() const;

    void BtnConfirmarClick(); // "Valor inválido" for 0 or less, and the dialog stays
    void BtnCancelarClick();

    // The text the edit shows for an amount ("36,2603", "150,00").
    static QString editText(money::Held value);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};
