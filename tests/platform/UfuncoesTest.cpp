#include "platform/Ufuncoes.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes)
        out.append(static_cast<char>(c));
    return out;
}

struct ShiftCase
{
    int in;
    int n;
    int out;
};

class ShiftTextTest : public ::testing::TestWithParam<ShiftCase>
{ };

TEST_P(ShiftTextTest, ShiftsWithinAByteAndUnshiftUndoesIt)
{
    const ShiftCase c = GetParam();
    EXPECT_EQ(ShiftText(bytes({c.in}), c.n), bytes({c.out}));
    EXPECT_EQ(UnshiftText(bytes({c.out}), c.n), bytes({c.in}));
}

INSTANTIATE_TEST_SUITE_P(Wraps, ShiftTextTest,
                         ::testing::Values(ShiftCase {250, 10, 4}, // wraps past 255
                                           ShiftCase {65, 256, 65}, // full turn: unchanged
                                           ShiftCase {65, 300, 109}, // 300 acts as 44
                                           ShiftCase {0, 1, 1}, ShiftCase {255, 1, 0},
                                           ShiftCase {5, -10, 251}, // negative n lowers
                                           ShiftCase {0x81, kIniPasswordShift, (0x81 + kIniPasswordShift) % 256}));

TEST(ShiftText, EveryByteSurvivesRoundTripThroughText)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    for (int n : {1, 10, kIniPasswordShift, 255, 300}) {
        const QString shifted = ShiftText(Win1252::decode(all), n);
        EXPECT_EQ(Win1252::encode(UnshiftText(shifted, n)), all) << "n=" << n;
        EXPECT_EQ(Win1252::encode(shifted), ShiftText(all, n)) << "n=" << n;
    }
}

TEST(ShiftText, QStringOverloadWorksOnWin1252Codes)
{
    // 'é' is 0xE9 in Windows-1252; +10 = 0xF3 'ó'; '€' is 0x80; +1 = 0x81 (undefined, kept)
    EXPECT_EQ(ShiftText(QStringLiteral("é"), 10), QStringLiteral("ó"));
    EXPECT_EQ(UnshiftText(ShiftText(QStringLiteral("€ação"), 1), 1), QStringLiteral("€ação"));
    EXPECT_EQ(Win1252::encode(ShiftText(QStringLiteral("€"), 1)), bytes({0x81}));
}

TEST(Win1252, MapsTheHighControlsAndTellsWhatIsRepresentable)
{
    EXPECT_EQ(Win1252::encode(QStringLiteral("€ŠœŸ")), bytes({0x80, 0x8A, 0x9C, 0x9F}));
    EXPECT_EQ(Win1252::decode(bytes({0x80, 0xE7, 0xE3})), QStringLiteral("€çã"));
    EXPECT_TRUE(Win1252::canEncode(QStringLiteral("São João – “ok”")));
    EXPECT_FALSE(Win1252::canEncode(QStringLiteral("Ωmega")));
    EXPECT_EQ(Win1252::encode(QStringLiteral("aΩb")), QByteArray("a?b"));
}

TEST(RepeatText, RepeatsOrGivesEmpty)
{
    EXPECT_EQ(RepeatText(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(RepeatText(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(RepeatText(QStringLiteral("ab"), -2), QString());
}

TEST(LongDateText, WritesWeekdayDayMonthAndYearWithAccents)
{
    struct
    {
        QDate date;
        const char16_t *text;
    } cases[] = {
            {QDate(2009, 1, 5), u"Segunda-Feira, 5 de Janeiro de 2009"},
            {QDate(2010, 3, 2), u"Terça-Feira, 2 de Março de 2010"},
            {QDate(2024, 6, 1), u"Sábado, 1 de Junho de 2024"},
            {QDate(2024, 12, 29), u"Domingo, 29 de Dezembro de 2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LongDateText(c.date), QString::fromUtf16(c.text));
    EXPECT_TRUE(LongDateText().endsWith(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(LongDateText(QDate()), QString());
}

TEST(MonthName, NamesEveryMonthInPortuguese)
{
    const char16_t *expected[12] = {u"Janeiro", u"Fevereiro", u"Março",    u"Abril",   u"Maio",     u"Junho",
                                    u"Julho",   u"Agosto",    u"Setembro", u"Outubro", u"Novembro", u"Dezembro"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(MonthName(QDate(2011, m, 28)), QString::fromUtf16(expected[m - 1]));
    EXPECT_EQ(MonthName(QDate()), QString());
    EXPECT_EQ(MonthName(13), QString());
}

TEST(SpacesToWildcards, EveryBlankBecomesPercent)
{
    EXPECT_EQ(SpacesToWildcards(QStringLiteral("JOSE SILVA")), QStringLiteral("JOSE%SILVA"));
    EXPECT_EQ(SpacesToWildcards(QStringLiteral("JOSE  SILVA")), QStringLiteral("JOSE%%SILVA"));
    EXPECT_EQ(SpacesToWildcards(QStringLiteral(" A ")), QStringLiteral("%A%"));
    EXPECT_EQ(SpacesToWildcards(QString()), QString());
}

} // namespace
