/*
 * Checks the number formatting and decimal parsing helpers against fixed tables, each case pairing
 * an input with the exact text or value wanted. formatScaled takes an integer plus a count of
 * implied decimal digits, and formatNumber takes a double; both take a pattern and are expected to
 * print a dot between thousands and a comma before the decimals. parseDecimal is expected to
 * accept either separator convention and give an integer with two implied decimals, or to report
 * failure.
 */
#include "sql/Field.h"
#include "sql/Private.h"

#include <gtest/gtest.h>

// One formatScaled case: `scaled` holds the value times ten to the `scale`, so {123456, 2} stands
// for 1234.56.
struct ScaledCase
{
    qint64 scaled;
    int scale;
    const char *pattern;
    const char *expected;
};

class FormatScaled : public ::testing::TestWithParam<ScaledCase>
{ };

TEST_P(FormatScaled, UsesBrazilianSeparators)
{
    const auto &c = GetParam();
    EXPECT_EQ(sql::formatScaled(c.scaled, c.scale, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
}

// At scale 4 the extra digits are expected to round into two places: 12345 is 1.2345 and shows as
// 1,23, while 12355 is 1.2355 and shows as 1,24. With a "0.##" pattern the trailing zero goes, so
// 150 at scale 2 is expected as 1,5.
INSTANTIATE_TEST_SUITE_P(
        Cases, FormatScaled,
        ::testing::Values(ScaledCase {123456, 2, "###,##0.00", "1.234,56"}, ScaledCase {7, 2, "###,##0.00", "0,07"},
                          ScaledCase {-123456789, 2, "###,##0.00", "-1.234.567,89"},
                          ScaledCase {0, 2, "###,##0.00", "0,00"}, ScaledCase {12345, 4, "###,##0.00", "1,23"},
                          ScaledCase {12355, 4, "###,##0.00", "1,24"},
                          ScaledCase {100000000, 0, "#,##0", "100.000.000"}, ScaledCase {150, 2, "0.##", "1,5"},
                          ScaledCase {123456, 2, "R$ ###,##0.00", "R$ 1.234,56"}, ScaledCase {5, 0, "00", "05"}));

TEST(FormatNumber, ShowsHeldMoneyHalfAwayFromZero)
{
    // Held values as a DOUBLE PRECISION column gives them back; several lie below
    // the half in binary (2.675 is 2.67499999...), yet show as a calculator does.
    const struct
    {
        double held;
        const char *pattern;
        const char *shown;
    } cases[] = {
            {34.875, "###,##0.00", "34,88"},
            {2.675, "###,##0.00", "2,68"},
            {10.045, "###,##0.00", "10,05"},
            {1000.005, "###,##0.00", "1.000,01"},
            {-34.875, "###,##0.00", "-34,88"},
            {-2.675, "###,##0.00", "-2,68"},
            {-1000.005, "###,##0.00", "-1.000,01"},
            {2.665, "###,##0.00", "2,67"},
            {0.005, "###,##0.00", "0,01"},
            {-0.005, "###,##0.00", "-0,01"},
            {-0.0049, "###,##0.00", "0,00"},
            {1000.0221, "###,##0.00", "1.000,02"},
            {1096.0127, "R$ ###,##0.00", "R$ 1.096,01"},
            {999999.995, "###,##0.00", "1.000.000,00"},
    };
    // The held value is streamed on failure so the row that broke is named. -0.0049 rounds to zero
    // and is expected without a minus sign, while -0.005 keeps it as -0,01.
    for (const auto &c : cases)
        EXPECT_EQ(sql::formatNumber(c.held, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.shown)) << c.held;
}

// 1234.565 and 0.1 + 0.2 both sit slightly off their decimal values in binary, yet the expected
// text follows the decimal value. -2.5 with a "0" pattern goes to -3, away from zero.
TEST(FormatNumber, RoundsTheDecimalValueNotTheBinaryOne)
{
    EXPECT_EQ(sql::formatNumber(1234.565, "###,##0.00"), QString::fromLatin1("1.234,57"));
    EXPECT_EQ(sql::formatNumber(0.1 + 0.2, "###,##0.00"), QString::fromLatin1("0,30"));
    EXPECT_EQ(sql::formatNumber(-2.5, "0"), QString::fromLatin1("-3"));
}

// When `ok` is false, parseDecimal must return false and `expected` is not checked.
struct DecimalCase
{
    const char *text;
    qint64 expected;
    bool ok;
};

class ParseDecimal : public ::testing::TestWithParam<DecimalCase>
{ };

TEST_P(ParseDecimal, IsExact)
{
    const auto &c = GetParam();
    qint64 v = 0;
    EXPECT_EQ(sql::detail::parseDecimal(QString::fromUtf8(c.text), 2, &v), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(v, c.expected) << c.text;
    }
}

// Scale 2 throughout: "12" becomes 1200, "-0,5" becomes -50, and "0.105" is 10.5 hundredths,
// expected as 11. Either order of the two separators gives 123456. Repeated mixed separators,
// letters, empty text and a 20-digit value beyond the range of qint64 must all fail.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDecimal,
                         ::testing::Values(DecimalCase {"70.07", 7007, true}, DecimalCase {"70,07", 7007, true},
                                           DecimalCase {"1.234,56", 123456, true},
                                           DecimalCase {"1,234.56", 123456, true}, DecimalCase {"-0,5", -50, true},
                                           DecimalCase {"12", 1200, true}, DecimalCase {"0.105", 11, true},
                                           DecimalCase {"abc", 0, false}, DecimalCase {"", 0, false},
                                           DecimalCase {"1,2,3.4.5", 0, false},
                                           DecimalCase {"99999999999999999999", 0, false}));
