/*
 * Checks the validation, percent parsing and slip-instruction helpers for collection settings.
 * Every parameterised case starts from one settings object that passes validation and breaks a
 * single field. It then expects settingsProblem to name that field by its user-facing label and to
 * give a non-empty message. Other tests cover typed percentages becoming hundredths of a percent,
 * the consumer-code fine limit, settings with no PIX, and the fee lines that slipInstructions puts
 * ahead of the user's own lines.
 */
#include "collection/CollectionSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace collection;

namespace {

// Converts from UTF-8 explicitly so that expected labels with accents, such as "Razão social",
// compare exactly against the QString that settingsProblem returns.
QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// Baseline that must pass every check, as the first test asserts. Each SettingsCase changes
// exactly one field, so the field reported can only come from that change. The PIX key is in UUID
// form and matches its ALEATORIA type.
CollectionSettings goodSettings()
{
    CollectionSettings s;
    s.beneficiaryName = QStringLiteral("Associação Velmora Ltda");
    s.beneficiaryDocument = QStringLiteral("11222333000181");
    s.address = QStringLiteral("Rua das Flores, 10");
    s.district = QStringLiteral("Centro");
    s.zip = QStringLiteral("70000000");
    s.bank = QStringLiteral("341");
    s.agencia = QStringLiteral("0057");
    s.conta = QStringLiteral("12345");
    s.contaDigito = QStringLiteral("7");
    s.carteira = QStringLiteral("109");
    s.pixKeyType = QStringLiteral("ALEATORIA");
    s.pixKey = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    s.pixName = QStringLiteral("Velmora");
    s.pixCity = QStringLiteral("Brasília");
    return s;
}

TEST(CollectionSettings, NewSettingsStartWithTwoAndOnePercent)
{
    // A default-constructed object carries a 2% fine and 1% monthly interest, stored as hundredths
    // of a percent (200 and 100).
    const CollectionSettings s;
    EXPECT_EQ(s.fineHundredths, 200);
    EXPECT_EQ(s.interestHundredths, 100);
    // The streamed message dereferences the optional, but gtest evaluates it only when the
    // assertion fails, which is exactly when a problem is present.
    EXPECT_FALSE(settingsProblem(goodSettings())) << settingsProblem(goodSettings())->message.toStdString();
}

// what is printed on failure, change breaks the baseline in place, and field is the label
// settingsProblem is expected to report.
struct SettingsCase
{
    const char *what;
    std::function<void(CollectionSettings &)> change;
    const char *field;
};

class SettingsProblems : public ::testing::TestWithParam<SettingsCase>
{ };

TEST_P(SettingsProblems, SayWhichFieldIsWrong)
{
    const auto &c = GetParam();
    CollectionSettings s = goodSettings();
    c.change(s);
    const auto p = settingsProblem(s);
    ASSERT_TRUE(p) << c.what;
    // The field is compared as the displayed label, not a member name, so renaming a label in the
    // validator breaks these cases.
    EXPECT_EQ(p->field, text(c.field)) << c.what << ": " << p->message.toStdString();
    EXPECT_FALSE(p->message.isEmpty());
}

// The edges are checked from both sides with the passing baseline or other tests. A fine of 201
// fails while 200 passes, and a discount of 5001 hundredths (50.01%) fails. Grace days of -1 and
// 61 fail. A document differing only in its last digit fails, and 100000000, the first nine-digit
// number, fails as the first nosso número.
INSTANTIATE_TEST_SUITE_P(
        Cobranca, SettingsProblems,
        ::testing::Values(
                SettingsCase {"name empty", [](CollectionSettings &s) { s.beneficiaryName = QStringLiteral("  "); },
                              "Razão social"},
                SettingsCase {"document invalid",
                              [](CollectionSettings &s) { s.beneficiaryDocument = QStringLiteral("11222333000182"); },
                              "CNPJ"},
                SettingsCase {"address empty", [](CollectionSettings &s) { s.address.clear(); }, "Endereço"},
                SettingsCase {"bank code of two digits", [](CollectionSettings &s) { s.bank = QStringLiteral("34"); },
                              "Banco"},
                SettingsCase {"no bank", [](CollectionSettings &s) { s.bank.clear(); }, "Banco"},
                SettingsCase {"agency with letters", [](CollectionSettings &s) { s.agencia = QStringLiteral("12A4"); },
                              "Agência"},
                SettingsCase {"account empty", [](CollectionSettings &s) { s.conta.clear(); }, "Conta"},
                SettingsCase {"account digit of two",
                              [](CollectionSettings &s) { s.contaDigito = QStringLiteral("12"); }, "Dígito da conta"},
                SettingsCase {"first nosso número past the layout",
                              [](CollectionSettings &s) { s.firstNossoNumero = 100000000; }, "Primeiro nosso número"},
                SettingsCase {"missing key", [](CollectionSettings &s) { s.pixKey.clear(); }, "Chave PIX"},
                SettingsCase {"key of another form",
                              [](CollectionSettings &s) { s.pixKey = QStringLiteral("fulano@empresa.com"); },
                              "Chave PIX"},
                SettingsCase {"key type unknown", [](CollectionSettings &s) { s.pixKeyType = QStringLiteral("X"); },
                              "Tipo da chave PIX"},
                SettingsCase {"PIX name empty", [](CollectionSettings &s) { s.pixName.clear(); },
                              "Nome do recebedor (PIX)"},
                SettingsCase {"PIX city too long",
                              [](CollectionSettings &s) { s.pixCity = QStringLiteral("Santa Rita do Passa Quatro"); },
                              "Cidade do recebedor (PIX)"},
                SettingsCase {"four instruction lines",
                              [](CollectionSettings &s) {
                                  // Four free-text lines are rejected; the baseline has none.
                                  s.instructions = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                    QStringLiteral("d")};
                              },
                              "Instruções"},
                SettingsCase {"fine above 2 %", [](CollectionSettings &s) { s.fineHundredths = 201; }, "Multa"},
                SettingsCase {"negative interest", [](CollectionSettings &s) { s.interestHundredths = -1; },
                              "Juros de mora"},
                SettingsCase {"grace of a season", [](CollectionSettings &s) { s.graceDays = 61; }, "Dias de carência"},
                SettingsCase {"negative grace", [](CollectionSettings &s) { s.graceDays = -1; }, "Dias de carência"},
                SettingsCase {"discount above half", [](CollectionSettings &s) { s.discountHundredths = 5001; },
                              "Desconto até o vencimento"}));

// Besides naming the field, the message must show the rejected value in Brazilian notation (250
// hundredths as "2,50%") and cite the consumer-protection code as the reason for the cap.
TEST(CollectionSettings, FineAboveTwoPercentGivesTheReason)
{
    CollectionSettings s = goodSettings();
    s.fineHundredths = 250;
    const auto p = settingsProblem(s);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->message.contains(QStringLiteral("2,50%"))) << p->message.toStdString();
    EXPECT_TRUE(p->message.contains(QStringLiteral("Código de Defesa do Consumidor")));
    // Resetting to exactly 200 on the same object shows that the cap is inclusive.
    s.fineHundredths = 200;
    EXPECT_FALSE(settingsProblem(s));
}

// Clearing all four PIX fields together is valid, while clearing only the key with the others set
// is reported under "Chave PIX" by the parameterised cases.
TEST(CollectionSettings, NoPixIsAllowed)
{
    CollectionSettings s = goodSettings();
    s.pixKeyType.clear();
    s.pixKey.clear();
    s.pixName.clear();
    s.pixCity.clear();
    EXPECT_FALSE(settingsProblem(s));
}

// typed is what the user enters; hundredths is the expected parse, or nullopt when the input must
// be refused.
struct FeeCase
{
    const char *typed;
    std::optional<int> hundredths;
};

class Fees : public ::testing::TestWithParam<FeeCase>
{ };

TEST_P(Fees, TypedAsPercent)
{
    EXPECT_EQ(feeHundredths(text(GetParam().typed)), GetParam().hundredths) << GetParam().typed;
}

// Comma and dot both act as the decimal separator, and surrounding spaces are ignored (" 0,01 "
// gives 1). The range is 0 to 100%, so "100" gives 10000 while "100,01" is refused. More than two
// decimals ("2,555"), negatives, words and empty text are all refused.
INSTANTIATE_TEST_SUITE_P(Cobranca, Fees,
                         ::testing::Values(FeeCase {"2", 200}, FeeCase {"2,5", 250}, FeeCase {"1.75", 175},
                                           FeeCase {" 0,01 ", 1}, FeeCase {"100", 10000},
                                           FeeCase {"100,01", std::nullopt}, FeeCase {"2,555", std::nullopt},
                                           FeeCase {"-1", std::nullopt}, FeeCase {"dois", std::nullopt},
                                           FeeCase {"", std::nullopt}));

TEST(CollectionSettings, InstructionsStartWithTheFees)
{
    CollectionSettings s = goodSettings();
    // The empty second line is expected to be dropped. One user line plus two fee lines gives the
    // three asserted below.
    s.instructions = {QStringLiteral("Não receber após 30 dias."), QString()};
    const QStringList lines = slipInstructions(s);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], text("Após o vencimento, cobrar multa de 2,00%."));
    EXPECT_EQ(lines[1], text("Após o vencimento, cobrar juros de mora de 1,00% ao mês."));
    EXPECT_EQ(lines[2], text("Não receber após 30 dias."));
    // Hundredths are formatted with two decimals and a comma, so 5 becomes "0,05" and the defaults
    // 200 and 100 become "2,00" and "1,00" in the lines above.
    EXPECT_EQ(feeText(5), text("0,05"));
}

} // namespace
