// The console's rules without a database: promotion and moves of the order
// keys, the LIKE pattern of the name searches, contract numbers and periods.

#include "receivables/ConsoleRules.h"

#include <QDate>
#include <gtest/gtest.h>

using receivables::OrderKeys;

namespace {

QStringList keys(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '));
}

TEST(OrderKeysTest, PromotionFromTheInitialOrder)
{
    EXPECT_EQ(OrderKeys().keys(), keys("NOME VENCIMENTO NRCONTRATO CIDADE BAIRRO"));
    EXPECT_EQ(OrderKeys().clause(), QStringLiteral("ORDER BY NOME,VENCIMENTO,NRCONTRATO,CIDADE,BAIRRO"));
    const std::pair<QStringList, QStringList> cases[] = {
            {OrderKeys::byPeriod(), keys("VENCIMENTO NOME CIDADE NRCONTRATO BAIRRO")},
            {OrderKeys::byName(), keys("NOME VENCIMENTO CIDADE NRCONTRATO BAIRRO")},
            {OrderKeys::byCity(), keys("CIDADE BAIRRO NOME NRCONTRATO VENCIMENTO")},
    };
    for (const auto &[promoted, expected] : cases) {
        OrderKeys order;
        order.promote(promoted);
        EXPECT_EQ(order.keys(), expected) << promoted.join(u',').toStdString();
    }
}

TEST(OrderKeysTest, PromotionAfterMovesExchangesEntries)
{
    OrderKeys order;
    order.promote(OrderKeys::byCity()); // CIDADE BAIRRO NOME NRCONTRATO VENCIMENTO
    EXPECT_TRUE(order.moveDown(0)); // BAIRRO CIDADE NOME NRCONTRATO VENCIMENTO
    order.promote(OrderKeys::byPeriod());
    EXPECT_EQ(order.keys(), keys("VENCIMENTO NOME CIDADE NRCONTRATO BAIRRO"));
    EXPECT_EQ(order.clause(), QStringLiteral("ORDER BY VENCIMENTO,NOME,CIDADE,NRCONTRATO,BAIRRO"));
}

TEST(OrderKeysTest, MovesStopAtTheEnds)
{
    OrderKeys order;
    EXPECT_FALSE(order.moveUp(0));
    EXPECT_FALSE(order.moveDown(4));
    EXPECT_FALSE(order.moveUp(-1));
    EXPECT_FALSE(order.moveDown(-1));
    EXPECT_FALSE(order.moveUp(5));
    EXPECT_EQ(order.keys(), OrderKeys::initial());
    EXPECT_TRUE(order.moveUp(4));
    EXPECT_EQ(order.keys(), keys("NOME VENCIMENTO NRCONTRATO BAIRRO CIDADE"));
    EXPECT_TRUE(order.moveDown(0));
    EXPECT_EQ(order.keys(), keys("VENCIMENTO NOME NRCONTRATO BAIRRO CIDADE"));
}

TEST(NameSearch, BlanksAreAnyTextTypedWildcardsAreLiteral)
{
    const std::pair<const char *, const char *> cases[] = {
            {"JOSE DA", "JOSE%DA%"},   {"", "%"},         {"D'AVILA", "D'AVILA%"},
            {"50%", "50\\%%"},         {"A_B", "A\\_B%"}, {"C:\\X", "C:\\\\X%"},
            {" MARIA  ", "%MARIA%%%"},
    };
    for (const auto &[typed, pattern] : cases)
        EXPECT_EQ(receivables::nameLikePattern(QString::fromLatin1(typed)), QString::fromLatin1(pattern)) << typed;
    // The pattern is a parameter: the condition line never holds typed text.
    const auto c = receivables::open::ofName(QStringLiteral("O'BRIEN"));
    EXPECT_FALSE(c.line.contains(QLatin1String("BRIEN")));
    EXPECT_EQ(c.params.at(0).second.toString(), QStringLiteral("O'BRIEN%"));
}

TEST(ContractNumber, DigitsOnly)
{
    const std::pair<const char *, std::optional<int>> cases[] = {{"42", 42},
                                                                 {" 7 ", 7},
                                                                 {"0", 0},
                                                                 {"123456789", 123456789},
                                                                 {"1234567890", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"4 2", std::nullopt},
                                                                 {"12'", std::nullopt},
                                                                 {"-3", std::nullopt},
                                                                 {"abc", std::nullopt}};
    for (const auto &[typed, number] : cases)
        EXPECT_EQ(receivables::contractNumber(QString::fromLatin1(typed)), number) << typed;
}

TEST(PeriodText, BothDatesMustBeRealDates)
{
    auto p = receivables::parsePeriod(QStringLiteral("01/02/2026"), QStringLiteral("28/02/2026"));
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.from, QDate(2026, 2, 1));
    EXPECT_EQ(p.to, QDate(2026, 2, 28));

    p = receivables::parsePeriod(QStringLiteral("31/02/2026"), QStringLiteral("28/02/2026"));
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.badField, 0);
    EXPECT_EQ(p.error, QStringLiteral("Data inicial inválida: '31/02/2026' não é uma data válida."));

    p = receivables::parsePeriod(QStringLiteral("01/02/2026"), QStringLiteral("__/__/____"));
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.badField, 1);
    EXPECT_EQ(p.error, QStringLiteral("Digite a data final."));

    p = receivables::parsePeriod(QStringLiteral("1a/02/2026"), QStringLiteral("28/02/2026"));
    EXPECT_EQ(p.badField, 0);
}

} // namespace
