#pragma once
// TFReceberParcela: the amount received ("Receber Parcela"). Created once at
// start-up and reused. It offers the amount due rounded to the centavo and
// takes reais and centavos (at least R$ 0,01); an amount that differs from
// the amount due is confirmed first, both shown in figures and in words.
// Enter confirms, Esc cancels wherever the focus is.

#include "collection/LateFees.h"
#include "money/Money.h"

#include <QDialog>
#include <optional>

class DbMoneyEdit;
class QLabel;
class QPushButton;
class QWidget;

class TFReceberParcela : public QDialog
{
    Q_OBJECT
public:
    explicit TFReceberParcela(QWidget *parent = nullptr);

    DbMoneyEdit *EdValor;
    // A late instalment's parts (hidden otherwise) and the fees waived,
    // editable only by a user with the right to waive them.
    QWidget *PnEncargos;
    QLabel *LbPrincipal;
    QLabel *LbMulta;
    QLabel *LbJuros;
    QLabel *LbDesconto;
    QLabel *LbTotal;
    DbMoneyEdit *EdDispensa;
    QPushButton *BtnConfirmar;
    QPushButton *BtnCancelar;

    // The amount due (held, four decimals) of an instalment or, with
    // `cashEntry`, of a cash-book entry: offered rounded to the centavo.
    void setValue(money::Held due, bool cashEntry = false);
    money::Held due() const { return m_due; }
    // An instalment with fees or a discount on the receipt date: shows its
    // parts and offers the total. `mayWaive`: the waiver can be typed.
    void setCharges(const collection::Charges &charges, bool mayWaive);
    // The charges with the waiver typed (none when it cannot be typed).
    collection::Charges charges() const;
    bool hasCharges() const { return m_hasCharges; }
    // The typed amount held at four decimals; nullopt when empty or refused by the money rule.
    std::optional<money::Held> value() const;

    void
    BtnConfirmarClick(); // "Valor inválido" below R$ 0,01, the money rule's sentence for a malformed text; the dialog stays
    void BtnCancelarClick();

    // The text the edit shows for an amount ("36,2603", "150,00").
    static QString editText(money::Held value);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void waiverChanged();
    void fitHeight();
    void showCharges();

    collection::Charges m_charges;
    bool m_hasCharges = false;
    bool m_mayWaive = false;
    money::Held m_due = 0;
    bool m_cashEntry = false;
};
