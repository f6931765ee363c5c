#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace collection;

namespace {

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(BankLayouts, EveryLayoutMakesTwentyFiveDigitsAndNamesItsRules)
{
    int banks = 0;
    for (const BankLayout &l : bankLayouts()) {
        const BankAccount account {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("18"), QStringLiteral("3")};
        const auto free = freeField(l, account, largestNossoNumero(l));
        ASSERT_TRUE(free) << l.name.toStdString() << ": " << free.refusal().message.toStdString();
        EXPECT_EQ(free->size(), 25) << l.name.toStdString();
        EXPECT_EQ(l.code.size(), 3);
        EXPECT_FALSE(checkRuleName(l.nossoNumeroRule).isEmpty());
        if (!l.demonstration) ++banks;
        const auto code = barcode(l.code, QDate(2026, 12, 10), 12345, *free);
        ASSERT_TRUE(code) << l.name.toStdString();
        EXPECT_EQ(code->mid(19), *free);
    }
    EXPECT_GE(banks, 2);
    ASSERT_NE(bankLayout(kDemonstrationLayout), nullptr);
    EXPECT_TRUE(bankLayout(kDemonstrationLayout)->demonstration);
    EXPECT_EQ(bankLayout(QStringLiteral("XYZ")), nullptr);
}

// Bradesco's manual works the nosso número digit on carteira 19, nosso
// número 00000000002: digit 8 (Bradesco, "Manual de Procedimentos - Cobrança
// Bradesco", layout of the remittance, "Dígito de auto conferência do nosso
// número"). Remainder 1 gives "P", remainder 0 gives 0.
struct BradescoCase
{
    const char *carteira;
    qint64 nossoNumero;
    const char *printed;
};

class BradescoNossoNumero : public ::testing::TestWithParam<BradescoCase>
{ };

TEST_P(BradescoNossoNumero, Modulo11Base7)
{
    const auto &c = GetParam();
    const BankLayout *l = bankLayout(QStringLiteral("237"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->nossoNumeroRule, CheckRule::Modulo11Base7P);
    const auto nn =
            nossoNumeroText(*l, {QStringLiteral("1234"), QStringLiteral("1"), text(c.carteira), {}}, c.nossoNumero);
    ASSERT_TRUE(nn);
    EXPECT_EQ(*nn, text(c.printed));
}

INSTANTIATE_TEST_SUITE_P(Manual, BradescoNossoNumero,
                         ::testing::Values(BradescoCase {"19", 2, "19/00000000002-8"},
                                           BradescoCase {"09", 2, "09/00000000002-P"},
                                           BradescoCase {"09", 7, "09/00000000007-0"}));

TEST(BankLayouts, BradescoFreeField)
{
    const BankLayout *l = bankLayout(QStringLiteral("237"));
    ASSERT_NE(l, nullptr);
    const auto free =
            freeField(*l, {QStringLiteral("1172"), QStringLiteral("0403005"), QStringLiteral("6"), {}}, 75896452);
    ASSERT_TRUE(free);
    // agência, carteira, nosso número (11), conta (7), zero
    EXPECT_EQ(*free, text("1172"
                          "06"
                          "00075896452"
                          "0403005"
                          "0"));
}

TEST(BankLayouts, BancoDoBrasilSevenDigitAgreement)
{
    const BankLayout *l = bankLayout(QStringLiteral("001"));
    ASSERT_NE(l, nullptr);
    const BankAccount a {QStringLiteral("4042"), QStringLiteral("61900"), QStringLiteral("18"),
                         QStringLiteral("1238798")};
    const auto free = freeField(*l, a, 7777700168);
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, text("000000"
                          "1238798"
                          "7777700168"
                          "18"));
    const auto nn = nossoNumeroText(*l, a, 7777700168);
    ASSERT_TRUE(nn);
    EXPECT_EQ(*nn, text("12387987777700168"));
}

struct LayoutRefusal
{
    const char *what;
    const char *layout;
    BankAccount account;
    qint64 nossoNumero;
    const char *field;
};

class LayoutRefusals : public ::testing::TestWithParam<LayoutRefusal>
{ };

TEST_P(LayoutRefusals, NameTheField)
{
    const auto &c = GetParam();
    const BankLayout *l = bankLayout(text(c.layout));
    ASSERT_NE(l, nullptr);
    const auto free = freeField(*l, c.account, c.nossoNumero);
    ASSERT_FALSE(free) << c.what;
    EXPECT_EQ(free.refusal().field, text(c.field)) << c.what;
    EXPECT_TRUE(free.refusal().message.contains(text(c.field)) ||
                free.refusal().message.contains(text(c.field).toLower()))
            << free.refusal().message.toStdString();
}

const BankAccount kItau {QStringLiteral("0057"), QStringLiteral("12345"), QStringLiteral("110"), {}};

INSTANTIATE_TEST_SUITE_P(
        Banks, LayoutRefusals,
        ::testing::Values(LayoutRefusal {"agency with letters",
                                         "341",
                                         {QStringLiteral("00A7"), QStringLiteral("12345"), QStringLiteral("110"), {}},
                                         1,
                                         "Agência"},
                          LayoutRefusal {"agency empty",
                                         "341",
                                         {QString(), QStringLiteral("12345"), QStringLiteral("110"), {}},
                                         1,
                                         "Agência"},
                          LayoutRefusal {"account too long",
                                         "341",
                                         {QStringLiteral("0057"), QStringLiteral("123456"), QStringLiteral("110"), {}},
                                         1,
                                         "Conta"},
                          LayoutRefusal {"carteira of another layout",
                                         "341",
                                         {QStringLiteral("0057"), QStringLiteral("12345"), QStringLiteral("126"), {}},
                                         1,
                                         "Carteira"},
                          LayoutRefusal {"nosso número past its width", "341", kItau, 123456789, "Nosso número"},
                          LayoutRefusal {"nosso número zero", "341", kItau, 0, "Nosso número"},
                          LayoutRefusal {"beneficiary code missing",
                                         "001",
                                         {QStringLiteral("4042"), QStringLiteral("61900"), QStringLiteral("18"), {}},
                                         1,
                                         "Código do beneficiário"}));

TEST(BankLayouts, LeadingZerosAreNotDigitsThatCount)
{
    const BankLayout *l = bankLayout(QStringLiteral("341"));
    ASSERT_NE(l, nullptr);
    const auto a =
            freeField(*l, {QStringLiteral("057"), QStringLiteral("0012345"), QStringLiteral("110"), {}}, 12345678);
    const auto b = freeField(*l, kItau, 12345678);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
}

TEST(BankLayouts, DemonstrationIsMarked)
{
    const BankLayout *l = bankLayout(kDemonstrationLayout);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(kDemonstrationMark, QStringLiteral("DEMONSTRAÇÃO – SEM VALOR"));
    for (const BankLayout &other : bankLayouts())
        if (!other.demonstration) {
            EXPECT_NE(other.code, l->code);
        }
}

} // namespace

namespace {

// The check digit over the nosso número sits where each layout puts it: Itaú
// after carteira and nosso número (position 11), the demonstration after the
// nosso número (11); Bradesco and Banco do Brasil have none in the free field.
TEST(BankLayouts, TheFreeFieldsCheckDigitOverTheNossoNumero)
{
    const struct
    {
        const char *key;
        std::optional<int> position;
    } cases[] = {{"341", 11}, {"DEMO", 11}, {"237", std::nullopt}, {"001", std::nullopt}};
    for (const auto &c : cases) {
        const BankLayout *l = bankLayout(QString::fromLatin1(c.key));
        ASSERT_NE(l, nullptr) << c.key;
        EXPECT_EQ(freeFieldCheckPosition(*l), c.position) << c.key;
        if (!c.position) continue;
        // The digit there follows the nosso número: fifty numbers in a row give all ten digits.
        const BankAccount account {QStringLiteral("0057"), QStringLiteral("12345"), QStringLiteral("109"), {}};
        QSet<QChar> seen;
        for (qint64 nn = 1; nn <= 50; ++nn) {
            const auto free = freeField(*l, account, nn);
            ASSERT_TRUE(free);
            seen.insert(free->at(*c.position));
            const auto printed = nossoNumeroText(*l, account, nn);
            ASSERT_TRUE(printed);
            EXPECT_EQ(free->at(*c.position), printed->back()) << c.key << " " << nn;
        }
        EXPECT_EQ(seen.size(), 10) << c.key;
    }
}

} // namespace
