/*
 * Checks the client rules on their own, with no database: instalment due dates with and without a
 * base date, the proposed base date fed back through the masked-date parser, the instalment value
 * held at four decimals and shown with two, and the WHERE clause built from a typed contract
 * number. Due dates run as a value-parameterised table. The other rules loop over local case
 * arrays, and each failure prints the inputs that caused it.
 */
#include "clients/ClientRules.h"
#include "money/Money.h"
#include "widgets/EditMask.h"

#include <gtest/gtest.h>
#include <QLocale>

using namespace clients;

namespace {

// One row of the due-date table. name is printed on failure, base is the client's base date or
// nullopt when there is no due day, and expected lists the dates instalmentDueDates must return
// for count.
struct DueDateCase
{
    const char *name;
    QDate today;
    std::optional<QDate> base;
    int count;
    QList<QDate> expected;
};

class DueDates : public ::testing::TestWithParam<DueDateCase>
{ };

TEST_P(DueDates, FollowTheRuleOfTheClient)
{
    const auto &c = GetParam();
    EXPECT_EQ(instalmentDueDates(c.count, c.today, c.base), c.expected) << c.name;
}

// Tests are named by index because gtest parameter names may hold only letters, digits and
// underscores. With a base, each date is counted from the base and not from the clamped date
// before it. For example, base 30 Nov with 4 instalments gives Dec 30, Jan 30, Feb 28 and then Mar
// 30 again.
INSTANTIATE_TEST_SUITE_P(
        Rules, DueDates,
        ::testing::Values(
                // No due day: today + 30, 60, 90 days (2026 is not a leap year).
                DueDateCase {"no due day, 10 Jan",
                             QDate(2026, 1, 10),
                             std::nullopt,
                             3,
                             {QDate(2026, 2, 9), QDate(2026, 3, 11), QDate(2026, 4, 10)}},
                DueDateCase {"no due day, leap year",
                             QDate(2028, 1, 10),
                             std::nullopt,
                             2,
                             {QDate(2028, 2, 9), QDate(2028, 3, 10)}},
                DueDateCase {"no due day across the year", QDate(2026, 12, 15), std::nullopt, 1, {QDate(2027, 1, 14)}},
                // Due day: each month from the base date, clamped to the month's end.
                DueDateCase {"31 Jan, common year",
                             QDate(2026, 1, 5),
                             QDate(2027, 1, 31),
                             3,
                             {QDate(2027, 2, 28), QDate(2027, 3, 31), QDate(2027, 4, 30)}},
                DueDateCase {"31 Jan, leap year",
                             QDate(2026, 1, 5),
                             QDate(2028, 1, 31),
                             3,
                             {QDate(2028, 2, 29), QDate(2028, 3, 31), QDate(2028, 4, 30)}},
                DueDateCase {"base 30 Nov across the year",
                             QDate(2026, 1, 5),
                             QDate(2026, 11, 30),
                             4,
                             {QDate(2026, 12, 30), QDate(2027, 1, 30), QDate(2027, 2, 28), QDate(2027, 3, 30)}},
                DueDateCase {"zero instalments", QDate(2026, 1, 10), std::nullopt, 0, {}},
                DueDateCase {"negative count", QDate(2026, 1, 10), QDate(2026, 1, 31), -2, {}}),
        [](const ::testing::TestParamInfo<DueDateCase> &p) { return std::to_string(p.index); });

// The text proposedBaseDateText offers for today is parsed as if the user accepted it. The
// resulting base must put the first instalment two calendar months out, including from 31 Dec and
// 31 Jan, where adding a month clamps to the month's end.
TEST(DueDates, AcceptingTheProposedDatePutsTheFirstInstalmentTwoMonthsOut)
{
    for (const QDate today : {QDate(2026, 1, 10), QDate(2026, 12, 31), QDate(2027, 12, 31), QDate(2028, 1, 31)}) {
        const MaskedDate typed = ParseMaskedDate(proposedBaseDateText(today), today, YearDigits::Four);
        ASSERT_EQ(typed.state, MaskedDate::State::Valid) << today.toString().toStdString();
        const std::optional<QDate> base = typed.date;
        const QDate first = instalmentDueDates(1, today, base).value(0);
        // One month is added twice to match a base one month out plus one monthly step. month() is
        // also checked against a single addMonths(2), so clamping cannot slip the instalment into
        // another month; for example, 31 Dec 2026 gives 28 Feb 2027 both ways.
        EXPECT_EQ(first, today.addMonths(1).addMonths(1)) << today.toString().toStdString();
        EXPECT_EQ(first.month(), today.addMonths(2).month());
    }
}

TEST(InstalmentValue, PercentageOfTheBaseHeldAtFourDecimalsHalfToEven)
{
    struct Case
    {
        QVariant pct, base;
        double expected;
    };
    const Case cases[] = {
            {7.5, 465.0, 34.875},
            {QVariant(), 465.0, 0.0},
            {7.5, QVariant(), 0.0},
            {QString("7,5"), QString("465"), 34.875},
            {10.0, 0.00125, 0.0001}, // 0.000125 -> below the tie: down
            {1.0, 0.0015, 0.0}, // 0.000015 -> below half of the last digit
            {1.0, 0.005, 0.0000}, // 0.00005 -> tie at the 4th decimal, 0 is even
            {1.0, 0.015, 0.0002}, // 0.00015 -> tie, 1 is odd: up to 2
            {1.0, 0.025, 0.0002}, // 0.00025 -> tie, 2 is even: stays
            {33.33, 100.0, 33.33},
            {12.34, 567.89, 70.0776}, // 70.077626 -> nearest
            // From R$ 1.000 up the fourth decimal must still be exact.
            {14.77, 6770.63, 1000.0221}, // 1000.022051
            {1.13, 96992.27, 1096.0127}, // 1096.012651
            {7.77, 466.67, 36.2603}, // 36.260259
            {QString("14,77"), QString("6770,63"), 1000.0221},
            {-14.77, 6770.63, -1000.0221}, // negatives mirror the positives
            {1.0, -0.015, -0.0002}, // tie, 1 is odd: away to 2
            {1.0, -0.025, -0.0002}, // tie, 2 is even: stays
            {50.0, 0.0003, 0.0002}, // 0.00015 -> tie, up to the even 2
            {100.0, 123456789.1234, 123456789.1234},
            {QString("abc"), 465.0, 0.0},
    };
    // EXPECT_EQ compares doubles exactly, so instalmentValue must return the double the rounded
    // decimal literal parses to. For example, 12.34 x 567.89 = 70.077626 must equal 70.0776 bit
    // for bit.
    for (const auto &c : cases)
        EXPECT_EQ(instalmentValue(c.pct, c.base), c.expected)
                << c.pct.toString().toStdString() << " x " << c.base.toString().toStdString();
}

TEST(InstalmentValue, ShownWithTwoDecimalsInTheBrazilianFormat)
{
    // The display must round the held decimal value, not its binary double. The double nearest
    // 2.675 lies just below it, so a plain binary round would show 2,67 instead of 2,68.
    const double v = instalmentValue(7.5, 465.0);
    EXPECT_EQ(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2), "34,88");
    EXPECT_EQ(money::display(v), "34,88");
    // Held values whose binary double lies below the half still show as a calculator does.
    EXPECT_EQ(money::display(instalmentValue(0.5, 535.0)), "2,68"); // 2,675
    EXPECT_EQ(money::display(instalmentValue(1.0, 1004.5)), "10,05"); // 10,045
    EXPECT_EQ(money::display(instalmentValue(50.0, 2000.01)), "1.000,01"); // 1.000,005
    EXPECT_EQ(money::display(instalmentValue(14.77, 6770.63)), "1.000,02");
}

TEST(Searches, TypedTextNeverBreaksTheStatement)
{
    // Text is trimmed and read as a whole number with leading zeros dropped, so only digits reach
    // the statement. Letters, quotes, a point, a sign, blank text or 9999999999 (past the 32-bit
    // int range) give no clause.
    EXPECT_EQ(whereByContractNumber(" 42 "), QString("WHERE NRCONTRATO=42"));
    EXPECT_EQ(whereByContractNumber("007"), QString("WHERE NRCONTRATO=7"));
    for (const char *bad : {"", "  ", "12a", "1' OR '1'='1", "4.2", "-3", "9999999999"})
        EXPECT_FALSE(whereByContractNumber(bad).has_value()) << bad;
}

} // namespace
