#include "money/Money.h"

#include <gtest/gtest.h>

namespace {

// One percentage row: the text and the double as the database columns give them, and the held
// result expected.
struct PercentCase
{
    const char *percentage; // as the NUMERIC(18,2) column holds it, scaled by 100
    double base; // as the DOUBLE PRECISION column holds it
    money::Held expected;
};

class PercentOf : public ::testing::TestWithParam<PercentCase>
{ };

// 7.77 % of 466.67 is 36.260259, which held at four decimals is 36,2603, the 362603 of the first
// row.
TEST_P(PercentOf, HoldsFourDecimalsHalfToEven)
{
    const auto &c = GetParam();
    const auto pct = money::decimalOfText(QString::fromLatin1(c.percentage));
    const auto base = money::decimalOf(c.base);
    // Both inputs must parse before percentOf is called; ASSERT ends this row instead of
    // dereferencing an empty optional.
    ASSERT_TRUE(pct && base);
    const auto v = money::percentOf(*pct, *base);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, c.expected) << c.percentage << " % of " << c.base;
}

INSTANTIATE_TEST_SUITE_P(ValueRule, PercentOf,
                         ::testing::Values(PercentCase {"7.77", 466.67, 362603}, PercentCase {"33.33", 415.00, 1383195},
                                           PercentCase {"14.77", 6770.63, 10000221},
                                           PercentCase {"1.13", 96992.27, 10960127},
                                           // exact ties at the fifth decimal: to the even neighbour
                                           PercentCase {"0.50", 0.01, 0}, // 0,00005 -> 0,0000
                                           PercentCase {"1.50", 0.01, 2}, // 0,00015 -> 0,0002
                                           PercentCase {"2.50", 0.01, 2}, // 0,00025 -> 0,0002
                                           PercentCase {"-7.77", 466.67, -362603}, PercentCase {"100.00", 0.1, 1000}));

TEST(MoneyHeld, DoubleIsTakenAtItsShortestDecimalForm)
{
    // 0.1 + 0.2 is 0.30000000000000004 in binary; 2.675 is 2.67499999... in binary.
    EXPECT_EQ(money::held(466.67), 4666700);
    // The shortest decimal form of 2.675 is 2.675, so it is held as exactly 26750 rather than as
    // the binary 2.67499... rounded down.
    EXPECT_EQ(money::held(2.675), 26750);
    EXPECT_EQ(money::held(0.1 + 0.2), 3000);
    EXPECT_EQ(money::held(1.00005), 10000); // tie: even
    EXPECT_EQ(money::held(1.00015), 10002);
    // A value that is not finite has no held form, so held gives an empty optional.
    EXPECT_FALSE(money::held(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(money::held(1e300)); // does not fit
    EXPECT_DOUBLE_EQ(money::toDouble(362603), 36.2603);
    EXPECT_DOUBLE_EQ(money::toDouble(-5), -0.0005);
}

// A half centavo rounds away from zero and whole reais are grouped with points. So 999.995 carries
// into a new group as 1.000,00, and -0.004 rounds to zero and shows no minus sign.
TEST(MoneyDisplay, TwoDecimalsHalfAwayFromZeroGrouped)
{
    const struct
    {
        double value;
        const char *shown;
    } cases[] = {
            {34.875, "34,88"},     {2.675, "2,68"},  {10.045, "10,05"}, {1000.005, "1.000,01"},
            {-2.675, "-2,68"},     {-0.004, "0,00"}, {0.0, "0,00"},     {1234567.891, "1.234.567,89"},
            {999.995, "1.000,00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(money::display(c.value), QString::fromUtf8(c.shown)) << c.value;
    // The Held overload rounds the same way: 348750 is 34,8750, shown as 34,88.
    EXPECT_EQ(money::display(money::Held(348750)), QStringLiteral("34,88"));
    EXPECT_EQ(money::display(money::Held(-348750)), QStringLiteral("-34,88"));
    // The pattern uses ',' for groups and '.' for decimals, yet the output still has Brazilian
    // separators, as 1.500,50.
    EXPECT_EQ(money::displayWithPattern(*money::decimalOf(1500.5), QStringLiteral("R$ ###,##0.00")),
              QStringLiteral("R$ 1.500,50"));
}

// decimalOfText takes either mark as the decimal separator. "1234.56" and "1234,56" give the same
// amount, and repeated marks are read as thousands. Groups that are not three digits long, as in
// "1.23.456,00", are rejected.
TEST(MoneyText, TypedAmounts)
{
    const struct
    {
        const char *typed;
        std::optional<money::Held> held;
    } cases[] = {
            {"1.234,56", 12345600}, {"1234.56", 12345600},      {"1234,56", 12345600},
            {"-0,5", -5000},        {"1.234.567", 12345670000}, {"1,234,567.5", 12345675000},
            {"  12 ", 120000},      {"1.2.3", std::nullopt},    {"abc", std::nullopt},
            {"", std::nullopt},     {"12,3x", std::nullopt},    {"1.23.456,00", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto d = money::decimalOfText(QString::fromLatin1(c.typed));
        // Text that fails to parse stays an empty optional instead of being scaled.
        const auto h = d ? money::toScaled(*d, money::kHeldScale, money::Rounding::HalfEven) : std::nullopt;
        EXPECT_EQ(h, c.held) << c.typed;
    }
}

TEST(MoneyHeld, SumsOfHeldValuesAreExact)
{
    // Ten times 0,1 is 1 exactly; in doubles it is 0.9999999999999999.
    money::Held total = 0;
    for (int i = 0; i < 10; ++i)
        total = money::add(total, *money::held(0.1));
    // Each held(0.1) is 1000 units and add works on integers, so ten of them make exactly 10000.
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(money::display(total), QStringLiteral("1,00"));
}

TEST(MoneyHeld, AveragesAndOverflow)
{
    // average divides a held sum by a count and rounds to four decimals, half to even. So 10000 /
    // 3 = 3333.33... is held as 3333, and 15 / 2 = 7.5 goes to the even 8.
    const struct
    {
        money::Held sum;
        qint64 count;
        money::Held expected;
    } cases[] = {
            {10000, 3, 3333}, // 0,33333.. -> 0,3333
            {20000, 3, 6667}, // 0,66666.. -> 0,6667
            {5, 2, 2}, // 0,00025 -> tie, even: 0,0002
            {15, 2, 8}, // 0,00075 -> tie, odd: up to 0,0008
            {-15, 2, -8}, // negative ties mirror the positive ones
            {-10000, 3, -3333},
    };
    for (const auto &c : cases)
        EXPECT_EQ(money::average(c.sum, c.count), c.expected) << c.sum << "/" << c.count;
    // A zero count and a sum past the Held maximum both give an empty optional instead of a value.
    EXPECT_FALSE(money::average(1, 0));
    EXPECT_FALSE(money::checkedAdd(std::numeric_limits<money::Held>::max(), 1));
    EXPECT_EQ(money::checkedAdd(-5, 3), -2);
}

TEST(MoneyRounding, DoublesRoundAtTheirDecimalForm)
{
    // rounded reads a double at its shortest decimal form before rounding, so 2.665 is a true tie.
    // Half to even gives 2.66 and half away from zero gives 2.67.
    const struct
    {
        double value;
        int decimals;
        money::Rounding mode;
        double expected;
    } cases[] = {
            {2.675, 2, money::Rounding::HalfEven, 2.68},
            {2.665, 2, money::Rounding::HalfEven, 2.66},
            {2.675, 2, money::Rounding::HalfAwayFromZero, 2.68},
            {2.665, 2, money::Rounding::HalfAwayFromZero, 2.67},
            {-2.665, 2, money::Rounding::HalfAwayFromZero, -2.67},
            {0.5, 0, money::Rounding::HalfEven, 0.0},
            {1.5, 0, money::Rounding::HalfEven, 2.0},
            {1000.00005, 4, money::Rounding::HalfEven, 1000.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(money::rounded(c.value, c.decimals, c.mode), c.expected) << c.value << " to " << c.decimals;
    // NaN has no decimal form and yields an empty optional.
    EXPECT_FALSE(money::rounded(std::numeric_limits<double>::quiet_NaN(), 2, money::Rounding::HalfEven));
    // plainText writes a held value without grouping and drops trailing zeros, and the separator
    // too when nothing follows it. So 12345000, that is 1234,5000, is written 1234.5, and 120000
    // is written 12. The separator is '.' unless another, such as ',', is passed.
    EXPECT_EQ(money::plainText(12345000), QStringLiteral("1234.5"));
    EXPECT_EQ(money::plainText(-5, u','), QStringLiteral("-0,0005"));
    EXPECT_EQ(money::plainText(120000), QStringLiteral("12"));
    EXPECT_EQ(money::plainText(0), QStringLiteral("0"));
}

} // namespace

namespace {

// decimalOfTyped accepts only the Brazilian form: a comma before the decimals and points only
// between groups of three digits. So "1.234" is one thousand two hundred thirty-four, while
// "12.34", "1234.56" and ".5" are rejected. typedDecimals counts the digits after the comma, which
// is 0 for "5,".
TEST(MoneyTyped, CommaBeforeCentavosPointBetweenThousands)
{
    const struct
    {
        const char *typed;
        std::optional<money::Held> held;
        int decimals;
    } cases[] = {
            {"1.234,56", 12345600, 2},
            {"1234,56", 12345600, 2},
            {"1234", 12340000, 0},
            {"1.234", 12340000, 0},
            {"12.345.678,9", 123456789000, 1},
            {" -0,5 ", -5000, 1},
            {",5", 5000, 1},
            {"5,", 50000, 0},
            {"0,0001", 1, 4},
            {"1234.56", std::nullopt, 0},
            {"1,234.56", std::nullopt, 0},
            {"1.2.3", std::nullopt, 0},
            {"12.34", std::nullopt, 0},
            {"1234.567", std::nullopt, 0},
            {"1.23,45", std::nullopt, 0},
            {"12,34,5", std::nullopt, 0},
            {".5", std::nullopt, 0},
            {"", std::nullopt, 0},
            {"-", std::nullopt, 0},
            {",", std::nullopt, 0},
            {"1e3", std::nullopt, 0},
            {"\u0661\u0662", std::nullopt, 0}, // digits of another script
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const auto d = money::decimalOfTyped(typed);
        // Rejected rows carry no amount, and their decimals column is not checked.
        if (!c.held) {
            EXPECT_FALSE(d.has_value()) << c.typed;
            continue;
        }
        // ASSERT ends the row before *d is read if parsing fails where it should succeed.
        ASSERT_TRUE(d.has_value()) << c.typed;
        EXPECT_EQ(money::toScaled(*d, money::kHeldScale, money::Rounding::HalfEven), c.held) << c.typed;
        EXPECT_EQ(money::typedDecimals(typed), c.decimals) << c.typed;
    }
}

// toCentavos rounds a held value to whole centavos, half away from zero, and keeps the result in
// held units. For example, 10049 is 1,0049, which is below the half, so it drops to 10000.
TEST(MoneyTyped, CentavosByTheShownRule)
{
    EXPECT_EQ(money::toCentavos(362603), 362600); // 36,2603 -> 36,26
    EXPECT_EQ(money::toCentavos(26750), 26800); // 2,675 -> 2,68: half away from zero
    EXPECT_EQ(money::toCentavos(-26750), -26800);
    EXPECT_EQ(money::toCentavos(10049), 10000);
    EXPECT_EQ(money::toCentavos(49), 0); // 0,0049 is no centavo
    EXPECT_EQ(money::toCentavos(50), 100);
    EXPECT_EQ(money::toCentavos(1500000), 1500000);
}

// shownShare multiplies an amount by a numerator, divides by a denominator and rounds the exact
// quotient straight to centavos, with no four-decimal rounding in between.
TEST(MoneyShare, ExactFractionToTheCentavoHalfAwayFromZero)
{
    // 15,00 x 1 / 3000 is 0,005 exactly: up, where half to even would go down.
    EXPECT_EQ(money::shownShare(150000, 1, 3000), 100);
    // 14,99 x 1 / 3000 is 0,0049966...: held at four decimals it would be 0,0050 and round up.
    EXPECT_EQ(money::shownShare(149900, 1, 3000), 0);
    EXPECT_EQ(money::shownShare(1002500, 200, 10000), 20100); // 2 % of 100,25 is 2,005
    // A minus sign on either the amount or the denominator makes the share negative, with the same
    // magnitude.
    EXPECT_EQ(money::shownShare(-1002500, 200, 10000), -20100);
    EXPECT_EQ(money::shownShare(1002500, 200, -10000), -20100);
    EXPECT_EQ(money::shownShare(0, 7, 3), 0);
    // A zero denominator, and a share beyond the qint64 range, give an empty optional.
    EXPECT_FALSE(money::shownShare(100, 1, 0));
    EXPECT_FALSE(money::shownShare(std::numeric_limits<qint64>::max(), 1000, 1));
}

} // namespace
