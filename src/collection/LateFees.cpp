#include "collection/LateFees.h"

#include "collection/CollectionSettings.h"

#include <algorithm>

namespace collection {

FeeRules feeRules(const CollectionSettings &s)
{
    return {s.fineHundredths, s.interestHundredths, s.graceDays, s.discountHundredths};
}

namespace {
money::Held share(money::Held base, qint64 numerator, qint64 denominator)
{
    return money::shownShare(base, numerator, denominator).value_or(0);
}
} // namespace

Charges chargesOn(money::Held value, const QDate &due, const QDate &paidOn, const FeeRules &rules,
                  const BankingDays &calendar)
{
    Charges c;
    c.principal = money::toCentavos(value);
    if (!due.isValid() || !paidOn.isValid() || c.principal <= 0) return c;
    const QDate moved = calendar.onOrAfter(due);
    c.lastDayWithoutFees = moved.addDays(std::max(0, rules.graceDays));
    if (paidOn <= moved) {
        if (rules.discountHundredths > 0) c.discount = share(c.principal, rules.discountHundredths, 10000);
        return c;
    }
    if (paidOn <= c.lastDayWithoutFees) return c;
    c.late = true;
    c.daysLate = static_cast<int>(due.daysTo(paidOn));
    c.fine = share(c.principal, std::max(0, rules.fineHundredths), 10000);
    // 1 % a month is 1/30 % a day, simple.
    c.interest =
            share(c.principal, static_cast<qint64>(std::max(0, rules.interestHundredths)) * c.daysLate, 10000 * 30);
    return c;
}

Charges waived(Charges c, money::Held waiver)
{
    c.waiver = std::clamp(money::toCentavos(waiver), money::Held(0), largestWaiver(c));
    return c;
}

Paid splitPayment(money::Held amount, const Charges &c)
{
    Paid p;
    money::Held left = std::max(money::Held(0), money::toCentavos(amount));
    // The waiver forgives the interest first, then the fine.
    const money::Held interestOwed = std::max(money::Held(0), c.interest - c.waiver);
    const money::Held fineOwed = std::max(money::Held(0), c.fine - std::max(money::Held(0), c.waiver - c.interest));
    p.interest = std::min(left, interestOwed);
    left -= p.interest;
    p.fine = std::min(left, fineOwed);
    left -= p.fine;
    p.principal = left;
    return p;
}

} // namespace collection
