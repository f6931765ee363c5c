#pragma once
// What a late instalment costs on a day: the fine (once), the interest (per
// day, a thirtieth of the month's rate, simple, from the original due date)
// and, paid up to the due date, the discount. Nothing is late until the due
// date, moved to a banking day, plus the days of grace has passed. Each part
// is rounded to the centavo by the shown rule before they are summed.

#include "collection/BankingDays.h"

#include "money/Money.h"

#include <QDate>

namespace collection {

struct CollectionSettings;

// Percentages in hundredths of a percent (200 is 2,00 %).
struct FeeRules
{
    int fineHundredths = 0;
    int interestHundredths = 0; // a month
    int graceDays = 0;
    int discountHundredths = 0; // paid up to the due date
};

FeeRules feeRules(const CollectionSettings &settings);

struct Charges
{
    money::Held principal = 0; // the instalment's value, to the centavo
    money::Held fine = 0;
    money::Held interest = 0;
    money::Held discount = 0;
    money::Held waiver = 0; // fees forgiven, at most fine + interest
    bool late = false;
    int daysLate = 0; // from the original due date, when late
    QDate lastDayWithoutFees; // the banking-day due date plus the grace

    money::Held fees() const { return fine + interest; }
    money::Held total() const { return principal + fine + interest - discount - waiver; }
};

// The charges of an instalment of `value` due on `due`, paid on `paidOn`. An
// instalment without due date is never late.
Charges chargesOn(money::Held value, const QDate &due, const QDate &paidOn, const FeeRules &rules,
                  const BankingDays &calendar);

// The largest waiver allowed: all the fees.
inline money::Held largestWaiver(const Charges &c)
{
    return c.fees();
}

// `charges` with `waiver` forgiven (to the centavo, kept within 0 and the
// fees).
Charges waived(Charges charges, money::Held waiver);

// What an amount received pays. The fees still owed (after the waiver) are
// paid first, interest before fine, and only then the principal: a short
// payment never forgives a fee the clerk had no right to waive, and the law's
// rule for a debt with interest (Código Civil, art. 354) imputes a payment to
// the interest first. What is over the total counts as principal.
struct Paid
{
    money::Held principal = 0;
    money::Held fine = 0;
    money::Held interest = 0;
};
Paid splitPayment(money::Held amount, const Charges &charges);

} // namespace collection
