/*
 * Exercises the banking calendar and the late-fee arithmetic through one table of cases. Each case
 * builds a BankingDays calendar, possibly with office holidays. It computes Charges with
 * chargesOn, reduces them with waived, then divides an amount received with splitPayment. The
 * expected values show that a due date falling on a weekend or holiday moves to the next banking
 * day. Once a payment is late, days are counted from the original due date. The fine is a flat
 * percentage, and interest is pro rata at one thirtieth of the monthly rate per day. Both are
 * rounded to the centavo, and a waiver forgives interest before fine.
 */
#include "collection/BankingDays.h"
#include "collection/CollectionSettings.h"
#include "collection/LateFees.h"

#include <gtest/gtest.h>

#include <vector>

using namespace collection;

namespace {

// Parses decimal text into the held money scale; the optionals are dereferenced unchecked, so
// every amount in the table must be valid text.
money::Held h(const char *text)
{
    return *money::toScaled(*money::decimalOfText(QString::fromLatin1(text)), money::kHeldScale,
                            money::Rounding::HalfEven);
}

// An empty string yields an invalid QDate, which the "no due date" case uses to mean that there is
// no due date.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy"));
}

TEST(BankingDays, EasterAndTheDaysThatFollowIt)
{
    EXPECT_EQ(easterSunday(2000), QDate(2000, 4, 23));
    EXPECT_EQ(easterSunday(2024), QDate(2024, 3, 31));
    EXPECT_EQ(easterSunday(2025), QDate(2025, 4, 20));
    EXPECT_EQ(easterSunday(2026), QDate(2026, 4, 5));
    EXPECT_EQ(easterSunday(2038), QDate(2038, 4, 25));
    EXPECT_EQ(nationalHoliday(d("16/02/2026")), QStringLiteral("Carnaval"));
    EXPECT_EQ(nationalHoliday(d("17/02/2026")), QStringLiteral("Carnaval"));
    EXPECT_TRUE(nationalHoliday(d("18/02/2026")).isEmpty()); // Ash Wednesday: the banks open at noon
    EXPECT_EQ(nationalHoliday(d("03/04/2026")), QStringLiteral("Sexta-feira Santa"));
    EXPECT_EQ(nationalHoliday(d("04/06/2026")), QStringLiteral("Corpus Christi"));
    EXPECT_FALSE(nationalHoliday(d("20/11/2024")).isEmpty());
    // 20 November is expected to be a national holiday only from 2024 on, so the same date in 2023
    // is a banking day.
    EXPECT_TRUE(nationalHoliday(d("20/11/2023")).isEmpty());
    EXPECT_EQ(nationalHoliday(d("25/12/2026")), QStringLiteral("Natal"));
    EXPECT_TRUE(nationalHoliday(QDate()).isEmpty());
    const BankingDays calendar;
    // 31/12/2026 is a Thursday and not a holiday, so it is returned unchanged.
    EXPECT_EQ(calendar.onOrAfter(d("31/12/2026")), d("31/12/2026"));
    EXPECT_EQ(calendar.onOrAfter(d("01/01/2027")), d("04/01/2027")); // Friday holiday, then the weekend
}

// One row of the table. All money values are Brazilian-formatted text, and the expected fields
// hold money::display output. fine, interest and discount are reported before the waiver; only
// total reflects it.
struct FeeCase
{
    const char *what;
    const char *value;
    const char *due;
    const char *paidOn;
    FeeRules rules;
    std::vector<const char *> officeHolidays;
    const char *waiver; // fees forgiven
    const char *amount; // received; nullptr: the total
    // Expected.
    bool late;
    // Counted from the original due date, not the moved one, so a Saturday due date paid on
    // Tuesday gives 3.
    int daysLate;
    const char *fine;
    const char *interest;
    const char *discount;
    const char *total;
    // What the amount received pays: principal, fine, interest.
    const char *paidPrincipal;
    const char *paidFine;
    const char *paidInterest;
};

// gtest calls this to describe a parameter in failure output, so a failing row is named by its
// description instead of a byte dump.
void PrintTo(const FeeCase &c, std::ostream *os)
{
    *os << c.what;
}

class LateFeesTable : public ::testing::TestWithParam<FeeCase>
{ };

TEST_P(LateFeesTable, ChargesAndWhatTheAmountPays)
{
    const FeeCase &c = GetParam();
    BankingDays calendar;
    // A fresh calendar per case keeps office holidays from leaking into other rows.
    for (const char *day : c.officeHolidays)
        calendar.addOfficeHoliday(d(day));
    // The waiver applies to the charges already computed. splitPayment then divides against the
    // reduced total, so a waiver of 10 that forgives the interest leaves 500 received as 480
    // principal and 20 fine.
    const Charges charges = waived(chargesOn(h(c.value), d(c.due), d(c.paidOn), c.rules, calendar), h(c.waiver));
    EXPECT_EQ(charges.late, c.late);
    EXPECT_EQ(charges.daysLate, c.daysLate);
    EXPECT_EQ(money::display(charges.fine), QString::fromLatin1(c.fine));
    EXPECT_EQ(money::display(charges.interest), QString::fromLatin1(c.interest));
    EXPECT_EQ(money::display(charges.discount), QString::fromLatin1(c.discount));
    EXPECT_EQ(money::display(charges.total()), QString::fromLatin1(c.total));
    // Every part is whole centavos, so the total is exactly their sum as shown.
    for (money::Held part : {charges.principal, charges.fine, charges.interest, charges.discount, charges.total()})
        EXPECT_EQ(part % 100, 0);
    // Without an amount, the case pays exactly the total. Otherwise interest is settled first,
    // then fine, then principal. For example, 25 against interest 10 and fine 20 pays 10 and 15
    // with nothing left for principal, and any excess over the total lands in principal (110
    // against 102,03 gives 107,97).
    const Paid paid = splitPayment(c.amount ? h(c.amount) : charges.total(), charges);
    EXPECT_EQ(money::display(paid.principal), QString::fromLatin1(c.paidPrincipal));
    EXPECT_EQ(money::display(paid.fine), QString::fromLatin1(c.paidFine));
    EXPECT_EQ(money::display(paid.interest), QString::fromLatin1(c.paidInterest));
}

// FeeRules in order: fine and monthly interest in hundredths of a percent, grace days, and
// early-payment discount in hundredths. With kFeesOnly, 1000 paid 2 days late gives a fine of
// 20,00 and interest of 1000 × 1% × 2/30 = 0,67. Fractions of half a centavo round up, as with a
// fine of 2,005 becoming 2,01.
const FeeRules kFeesOnly {200, 100, 0, 0};
const FeeRules kGraceFive {200, 100, 5, 0};
// A 5% discount on 200 is 10,00 when paid on or before the moved due date. Within the 3 grace days
// there is neither a discount nor any fees.
const FeeRules kDiscountFive {200, 100, 3, 500};

// clang-format off
const FeeCase kCases[] = {
    // what, value, due, paid on, rules, office holidays, waiver, amount,
    //   late, days, fine, interest, discount, total, paid principal, fine, interest
    {"on the due date", "1000", "10/03/2025", "10/03/2025", kFeesOnly, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "1.000,00", "1.000,00", "0,00", "0,00"},
    {"leap February: 28/02 to 01/03 is two days", "1000", "28/02/2024", "01/03/2024", kFeesOnly, {}, "0", nullptr,
        true, 2, "20,00", "0,67", "0,00", "1.020,67", "1.000,00", "20,00", "0,67"},
    {"common February: 28/02 to 01/03 is one day", "1000", "28/02/2025", "01/03/2025", kFeesOnly, {}, "0", nullptr,
        true, 1, "20,00", "0,33", "0,00", "1.020,33", "1.000,00", "20,00", "0,33"},
    {"grace: the day before its last day", "500", "10/03/2025", "14/03/2025", kGraceFive, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "500,00", "500,00", "0,00", "0,00"},
    {"grace: its last day", "500", "10/03/2025", "15/03/2025", kGraceFive, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "500,00", "500,00", "0,00", "0,00"},
    {"grace: the day after, interest from the original due date", "500", "10/03/2025", "16/03/2025", kGraceFive, {},
        "0", nullptr, true, 6, "10,00", "1,00", "0,00", "511,00", "500,00", "10,00", "1,00"},
    {"due on a Saturday, paid on Monday", "1000", "14/06/2025", "16/06/2025", kFeesOnly, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "1.000,00", "1.000,00", "0,00", "0,00"},
    {"due on a Saturday, paid on Tuesday", "1000", "14/06/2025", "17/06/2025", kFeesOnly, {}, "0", nullptr,
        true, 3, "20,00", "1,00", "0,00", "1.021,00", "1.000,00", "20,00", "1,00"},
    {"due before Carnival, paid on Ash Wednesday", "300", "01/03/2025", "05/03/2025", kFeesOnly, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "300,00", "300,00", "0,00", "0,00"},
    {"due before Carnival, paid the Thursday after", "300", "01/03/2025", "06/03/2025", kFeesOnly, {}, "0", nullptr,
        true, 5, "6,00", "0,50", "0,00", "306,50", "300,00", "6,00", "0,50"},
    {"due on Good Friday, then a weekend and Tiradentes", "600", "18/04/2025", "22/04/2025", kFeesOnly, {}, "0",
        nullptr, false, 0, "0,00", "0,00", "0,00", "600,00", "600,00", "0,00", "0,00"},
    {"due on Good Friday, paid after the moved date", "600", "18/04/2025", "23/04/2025", kFeesOnly, {}, "0", nullptr,
        true, 5, "12,00", "1,00", "0,00", "613,00", "600,00", "12,00", "1,00"},
    {"20 November is a holiday from 2024", "900", "20/11/2024", "21/11/2024", kFeesOnly, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "900,00", "900,00", "0,00", "0,00"},
    {"20 November was a banking day in 2023", "900", "20/11/2023", "21/11/2023", kFeesOnly, {}, "0", nullptr,
        true, 1, "18,00", "0,30", "0,00", "918,30", "900,00", "18,00", "0,30"},
    {"an office holiday moves the due date", "450", "09/07/2025", "10/07/2025", kFeesOnly, {"09/07/2025"}, "0",
        nullptr, false, 0, "0,00", "0,00", "0,00", "450,00", "450,00", "0,00", "0,00"},
    {"without the office holiday it is late", "450", "09/07/2025", "10/07/2025", kFeesOnly, {}, "0", nullptr,
        true, 1, "9,00", "0,15", "0,00", "459,15", "450,00", "9,00", "0,15"},
    {"the interest waived", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {}, "10", nullptr,
        true, 30, "20,00", "10,00", "0,00", "1.020,00", "1.000,00", "20,00", "0,00"},
    {"the interest and part of the fine waived", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {}, "15", nullptr,
        true, 30, "20,00", "10,00", "0,00", "1.015,00", "1.000,00", "15,00", "0,00"},
    {"a waiver beyond the fees forgives only the fees", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {}, "50",
        nullptr, true, 30, "20,00", "10,00", "0,00", "1.000,00", "1.000,00", "0,00", "0,00"},
    {"a partial payment pays interest, then fine, then principal", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {},
        "0", "25", true, 30, "20,00", "10,00", "0,00", "1.030,00", "0,00", "15,00", "10,00"},
    {"a partial payment beyond the fees", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {}, "0", "500",
        true, 30, "20,00", "10,00", "0,00", "1.030,00", "470,00", "20,00", "10,00"},
    {"a partial payment after the interest was waived", "1000", "10/03/2025", "09/04/2025", kFeesOnly, {}, "10", "500",
        true, 30, "20,00", "10,00", "0,00", "1.020,00", "480,00", "20,00", "0,00"},
    {"more than the total counts as principal", "100", "10/03/2025", "11/03/2025", kFeesOnly, {}, "0", "110",
        true, 1, "2,00", "0,03", "0,00", "102,03", "107,97", "2,00", "0,03"},
    {"fine and interest each at half a centavo round up before the sum", "15,25", "10/03/2025", "11/03/2025",
        kFeesOnly, {}, "0", nullptr, true, 1, "0,31", "0,01", "0,00", "15,57", "15,25", "0,31", "0,01"},
    {"a fine of 2,005 is 2,01", "100,25", "10/03/2025", "11/03/2025", kFeesOnly, {}, "0", nullptr,
        true, 1, "2,01", "0,03", "0,00", "102,29", "100,25", "2,01", "0,03"},
    {"a principal held at four decimals is shown to the centavo first", "36,2603", "10/03/2025", "11/03/2025",
        kFeesOnly, {}, "0", nullptr, true, 1, "0,73", "0,01", "0,00", "37,00", "36,26", "0,73", "0,01"},
    {"discount paid before the due date", "200", "10/03/2025", "07/03/2025", kDiscountFive, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "10,00", "190,00", "190,00", "0,00", "0,00"},
    {"discount paid on the moved due date", "200", "15/03/2025", "17/03/2025", kDiscountFive, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "10,00", "190,00", "190,00", "0,00", "0,00"},
    {"no discount in the grace, nor fees", "200", "10/03/2025", "12/03/2025", kDiscountFive, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "200,00", "200,00", "0,00", "0,00"},
    {"no due date is never late", "200", "", "12/03/2025", kFeesOnly, {}, "0", nullptr,
        false, 0, "0,00", "0,00", "0,00", "200,00", "200,00", "0,00", "0,00"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FeesAndDates, LateFeesTable, ::testing::ValuesIn(kCases));

// feeRules copies the four values straight across; the fine and interest here are the defaults of
// a new CollectionSettings.
TEST(LateFees, RulesComeFromTheSettings)
{
    CollectionSettings s;
    s.graceDays = 3;
    s.discountHundredths = 250;
    const FeeRules r = feeRules(s);
    EXPECT_EQ(r.fineHundredths, 200);
    EXPECT_EQ(r.interestHundredths, 100);
    EXPECT_EQ(r.graceDays, 3);
    EXPECT_EQ(r.discountHundredths, 250);
}

} // namespace
