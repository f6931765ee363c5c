#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/CheckDigits.h"

#include <gtest/gtest.h>

using namespace collection;

namespace {

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// A slip of Itaú's layout with its digits as published: carteira 175, agência
// 1565, conta 13877, nosso número 12345678, due 09/03/2011, R$ 2.952,95.
// Source: the Itaú slip case of the pyboleto project's test suite
// (tests/test_banco_itau.py), whose linha digitável is that of a slip the bank
// accepted; the two DAC examples below are the bank's own (Itaú, "Cobrança
// Bancária - Intercâmbio Eletrônico de Arquivos", notes on the DAC).
TEST(BankSlip, ItauSlipAsPublished)
{
    const BankLayout *itau = bankLayout(QStringLiteral("341"));
    ASSERT_NE(itau, nullptr);
    const BankAccount account {QStringLiteral("1565"), QStringLiteral("13877"), QStringLiteral("175"), {}};
    const auto free = freeField(*itau, account, 12345678);
    ASSERT_TRUE(free) << free.refusal().message.toStdString();
    const auto code = barcode(itau->code, QDate(2011, 3, 9), 295295, *free);
    ASSERT_TRUE(code) << code.refusal().message.toStdString();
    EXPECT_EQ(*code, text("34193490100002952951751234567861565138771000"));
    EXPECT_EQ(formattedLinhaDigitavel(*code), text("34191.75124 34567.861561 51387.710000 3 49010000295295"));
    EXPECT_EQ(linhaDigitavel(*code), text("34191751243456786156151387710000349010000295295"));
}

TEST(BankSlip, ItauManualDacExamples)
{
    // "Agência/Conta 0057/12345-7" and "Carteira/Nosso Número 110/12345678-8".
    const BankLayout *itau = bankLayout(QStringLiteral("341"));
    ASSERT_NE(itau, nullptr);
    const BankAccount account {QStringLiteral("0057"), QStringLiteral("12345"), QStringLiteral("110"), {}};
    const auto nn = nossoNumeroText(*itau, account, 12345678);
    ASSERT_TRUE(nn);
    EXPECT_EQ(*nn, text("110/12345678-8"));
    const auto free = freeField(*itau, account, 12345678);
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, text("110123456788005712345"
                          "7"
                          "000"));
}

// The general check digit: 11 - (sum mod 11) with weights 2..9 from the right;
// a result of 10 or 11 (remainder 1 or 0) is printed as 1.
struct GeneralDigitCase
{
    qint64 cents;
    int remainder; // of the 43 other digits, so that the case is the edge it names
    QChar digit;
};

class GeneralDigit : public ::testing::TestWithParam<GeneralDigitCase>
{ };

TEST_P(GeneralDigit, TenAndElevenArePrintedAsOne)
{
    const auto &c = GetParam();
    const QString free = QStringLiteral("0000000000100000000000000");
    const auto code = barcode(QStringLiteral("999"), QDate(2025, 2, 22), c.cents, free);
    ASSERT_TRUE(code);
    const QString other = code->left(4) + code->mid(5);
    EXPECT_EQ(modulo11Remainder(other), c.remainder);
    EXPECT_EQ(code->at(4), c.digit);
    EXPECT_EQ(barcodeCheckDigit(other), c.digit.digitValue());
}

INSTANTIATE_TEST_SUITE_P(Modulo11, GeneralDigit,
                         ::testing::Values(GeneralDigitCase {3, 0, u'1'}, // 11 -> 1
                                           GeneralDigitCase {7, 1, u'1'}, // 10 -> 1
                                           GeneralDigitCase {5, 6, u'5'})); // plain 11 - 6

struct FactorCase
{
    QDate due;
    int factor;
};

class DueFactor : public ::testing::TestWithParam<FactorCase>
{ };

TEST_P(DueFactor, CountsFromTheBaseDateWithTheReset)
{
    const auto &c = GetParam();
    const auto f = dueFactor(c.due);
    ASSERT_TRUE(f) << c.due.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(*f, c.factor) << c.due.toString(Qt::ISODate).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Febraban, DueFactor,
                         ::testing::Values(FactorCase {QDate(1997, 10, 8), 1}, FactorCase {QDate(2000, 7, 3), 1000},
                                           FactorCase {QDate(2011, 3, 9), 4901},
                                           FactorCase {QDate(2025, 2, 21), 9999}, // the last of the first cycle
                                           FactorCase {QDate(2025, 2, 22), 1000}, // the reset
                                           FactorCase {QDate(2025, 2, 23), 1001},
                                           FactorCase {QDate(2026, 12, 10), 1656},
                                           FactorCase {QDate(2049, 10, 13), 9999})); // the end of the new cycle

TEST(DueFactor, RefusesDatesOutsideTheCycle)
{
    EXPECT_EQ(dueFactorCycleEnd(), QDate(2049, 10, 13));
    for (const QDate &d : {QDate(1997, 10, 7), QDate(1997, 10, 6), QDate(1990, 1, 1), QDate(2049, 10, 14), QDate()}) {
        const auto f = dueFactor(d);
        EXPECT_FALSE(f) << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(f.refusal().field, text("Vencimento"));
    }
    EXPECT_TRUE(dueFactor(QDate(1997, 10, 6)).refusal().message.contains(QStringLiteral("07/10/1997")));
}

TEST(BankSlip, AmountFieldFromSmallestToLargest)
{
    const QString free(25, u'0');
    const auto smallest = barcode(QStringLiteral("237"), QDate(2026, 1, 5), 1, free);
    ASSERT_TRUE(smallest);
    EXPECT_EQ(smallest->mid(9, 10), text("0000000001"));
    const auto largest = barcode(QStringLiteral("237"), QDate(2026, 1, 5), kLargestAmountCents, free);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->mid(9, 10), text("9999999999"));
    EXPECT_EQ(largest->size(), 44);
}

struct RefusalCase
{
    const char *what;
    const char *bank;
    QDate due;
    qint64 cents;
    const char *free;
    const char *field;
};

class BarcodeRefusal : public ::testing::TestWithParam<RefusalCase>
{ };

TEST_P(BarcodeRefusal, NamesTheField)
{
    const auto &c = GetParam();
    const auto code = barcode(text(c.bank), c.due, c.cents, text(c.free));
    ASSERT_FALSE(code) << c.what;
    EXPECT_EQ(code.refusal().field, text(c.field)) << c.what;
    EXPECT_FALSE(code.refusal().message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Febraban, BarcodeRefusal,
                         ::testing::Values(RefusalCase {"amount past the field", "237", QDate(2026, 1, 5),
                                                        kLargestAmountCents + 1, "0000000000000000000000000", "Valor"},
                                           RefusalCase {"zero", "237", QDate(2026, 1, 5), 0,
                                                        "0000000000000000000000000", "Valor"},
                                           RefusalCase {"negative", "237", QDate(2026, 1, 5), -100,
                                                        "0000000000000000000000000", "Valor"},
                                           RefusalCase {"free field of 24", "237", QDate(2026, 1, 5), 100,
                                                        "000000000000000000000000", "Campo livre"},
                                           RefusalCase {"free field of 26", "237", QDate(2026, 1, 5), 100,
                                                        "00000000000000000000000000", "Campo livre"},
                                           RefusalCase {"free field with a letter", "237", QDate(2026, 1, 5), 100,
                                                        "000000000000000000000000A", "Campo livre"},
                                           RefusalCase {"due before the base date", "237", QDate(1997, 1, 1), 100,
                                                        "0000000000000000000000000", "Vencimento"},
                                           RefusalCase {"bank of two digits", "23", QDate(2026, 1, 5), 100,
                                                        "0000000000000000000000000", "Código do banco"},
                                           RefusalCase {"bank with a letter", "23X", QDate(2026, 1, 5), 100,
                                                        "0000000000000000000000000", "Código do banco"}));

TEST(BankSlip, AmountThatDoesNotFitIsNeverCut)
{
    const auto code = barcode(QStringLiteral("237"), QDate(2026, 1, 5), 12345678901, QString(25, u'0'));
    ASSERT_FALSE(code);
    EXPECT_TRUE(code.refusal().message.contains(QStringLiteral("123.456.789,01")))
            << code.refusal().message.toStdString();
}

struct Mod10Case
{
    const char *digits;
    int digit;
};

class Modulo10 : public ::testing::TestWithParam<Mod10Case>
{ };

TEST_P(Modulo10, ProductsAboveNineAreSummedDigitByDigit)
{
    EXPECT_EQ(modulo10(text(GetParam().digits)), GetParam().digit) << GetParam().digits;
}

INSTANTIATE_TEST_SUITE_P(Fields, Modulo10,
                         ::testing::Values(Mod10Case {"0", 0}, Mod10Case {"5", 9}, // 5x2 = 10 counts 1
                                           Mod10Case {"9", 1}, // 9x2 = 18 counts 9
                                           Mod10Case {"19", 0}, // 9 + 1 = 10
                                           Mod10Case {"341917512", 4}, Mod10Case {"3456786156", 1},
                                           Mod10Case {"5138771000", 0}));

TEST(LinhaDigitavel, RefusesWhatIsNotABarcode)
{
    EXPECT_TRUE(linhaDigitavel(QStringLiteral("1234")).isEmpty());
    EXPECT_TRUE(formattedLinhaDigitavel(QString(43, u'1') + u'X').isEmpty());
}

struct TaxIdCase
{
    const char *digits;
    bool cpf;
    bool valid;
};

class TaxId : public ::testing::TestWithParam<TaxIdCase>
{ };

TEST_P(TaxId, CheckDigits)
{
    const auto &c = GetParam();
    const QString d = text(c.digits);
    EXPECT_EQ(c.cpf ? isValidCpf(d) : isValidCnpj(d), c.valid) << c.digits;
}

INSTANTIATE_TEST_SUITE_P(
        CpfCnpj, TaxId,
        ::testing::Values(TaxIdCase {"52998224725", true, true}, TaxIdCase {"52998224724", true, false},
                          TaxIdCase {"11111111111", true, false}, TaxIdCase {"5299822472", true, false},
                          TaxIdCase {"11222333000181", false, true}, TaxIdCase {"11222333000182", false, false},
                          TaxIdCase {"00000000000000", false, false}, TaxIdCase {"1122233300018A", false, false}));

} // namespace
