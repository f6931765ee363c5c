#pragma once
// Money coming in ("Receber", the cash book's two commands) without a window:
// amounts are whole centavos of at least R$ 0,01, and an amount received that
// is not the amount due is confirmed first.

#include "collection/LateFees.h"
#include "money/Money.h"
#include "receivables/ReceivablesList.h"

#include <QString>
#include <optional>

namespace receivables {

// What the console says when the database refuses a waiver.
inline const QString kWaiverNotAllowed =
        QStringLiteral("Dispensa de multa e juros não permitida: peça a quem tem o direito DISPENSAR MULTA E JUROS.");

// The parts a receipt keeps for `amount` received of a late instalment: fees
// first (see collection::splitPayment), the discount and, only with
// `mayWaive`, the waiver.
ReceivablesList::Parts receiptParts(money::Held amount, collection::Charges charges, bool mayWaive);

// What an amount below the total of a late instalment pays, said before it
// is confirmed: "Este valor paga primeiro os juros (R$ 10,00) e a multa
// (R$ 20,00); ficam R$ 370,00 para o principal."
QString whatItPays(money::Held amount, const collection::Charges &charges);

// What every money-in command says of an amount below R$ 0,01.
inline const QString kInvalidAmount = QStringLiteral("Valor inválido");

// Whether money can come in with this amount: R$ 0,01 or more.
inline bool isValidAmountIn(money::Held amount)
{
    return amount >= 100;
}

// What the receipt dialog offers for an amount due: rounded to the centavo as
// it is shown (36,2603 is offered as 36,26).
inline money::Held offeredAmount(money::Held due)
{
    return money::toCentavos(due);
}

// The question asked before receiving an amount that differs from the amount
// due (both to the centavo), with both in figures and in words; nothing when
// they are equal. Less than due closes the instalment (or the cash-book
// entry) anyway, and the question says so.
std::optional<QString> differenceQuestion(money::Held received, money::Held due, bool cashEntry = false);

} // namespace receivables
