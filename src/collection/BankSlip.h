#pragma once
// The bank slip's barcode to the FEBRABAN rules and its linha digitável.
//
// Barcode, 44 digits: bank (3), currency 9 (1), general check digit (1),
// due-date factor (4), amount in centavos (10), free field of the bank (25).
// The linha digitável, 47 digits in five fields: bank + currency + free field
// 1-5 + digit; free field 6-15 + digit; free field 16-25 + digit; the general
// check digit; factor + amount.

#include "collection/Refusal.h"

#include <QDate>
#include <QString>

namespace collection {

// The amount field: 8 integer and 2 decimal positions.
inline constexpr qint64 kLargestAmountCents = 9'999'999'999;

// 07/10/1997: the factor counts days from it.
QDate dueFactorBaseDate();
// 22/02/2025: the factor reached 9999 the day before and restarted at 1000.
QDate dueFactorResetDate();
// 13/10/2049: the last day the current cycle (1000 to 9999) reaches.
QDate dueFactorCycleEnd();

// The four-digit factor of a due date: days since the base date up to
// 21/02/2025 (9999), then 1000 again on 22/02/2025. Refused: an invalid date,
// the base date or earlier (0000 means "no due date"), a date past the cycle.
Checked<int> dueFactor(const QDate &due);

// The 44 digits. Refused: a bank code that is not 3 digits, an amount of 0 or
// less or above 99.999.999,99, a free field that is not exactly 25 digits, and
// the due dates dueFactor refuses.
Checked<QString> barcode(const QString &bankCode, const QDate &due, qint64 amountCents, const QString &freeField);

// The 47 digits of the linha digitável of a 44-digit barcode, and the same
// as printed: "34191.75124 34567.861561 51387.710000 3 49010000295295".
// An argument that is not 44 digits gives an empty string.
QString linhaDigitavel(const QString &barcode44);
QString formattedLinhaDigitavel(const QString &barcode44);

// centavos as a slip shows them: "2.952,95".
QString amountText(qint64 amountCents);

} // namespace collection
