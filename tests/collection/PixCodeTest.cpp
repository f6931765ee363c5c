#include "collection/PixCode.h"

#include <gtest/gtest.h>

using namespace collection;

namespace {

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// The static BR Code example of the Central Bank's manual (Banco Central do
// Brasil, "Manual de Padrões para Iniciação do Pix", Anexo I, example of a
// static QR with a random key, no amount and txid "***").
TEST(PixPayload, CentralBankManualExampleByteForByte)
{
    PixPayloadFields f;
    f.key = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    f.merchantName = QStringLiteral("Fulano de Tal");
    f.merchantCity = QStringLiteral("BRASILIA");
    f.txid = QStringLiteral("***");
    const auto payload = pixPayload(f);
    ASSERT_TRUE(payload) << payload.refusal().message.toStdString();
    EXPECT_EQ(*payload, text("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                             "5913Fulano de Tal6008BRASILIA62070503***63041D3D"));
    f.txid.clear(); // no txid is "***" too
    EXPECT_EQ(*pixPayload(f), *payload);
}

TEST(PixCrc, CcittFalseCheckValue)
{
    // The catalogued check value of CRC-16/CCITT-FALSE over "123456789".
    EXPECT_EQ(pixCrc(QByteArrayLiteral("123456789")), text("29B1"));
    EXPECT_EQ(pixCrc(QByteArray()), text("FFFF"));
}

TEST(PixPayload, InstalmentWithAmountAndTxid)
{
    PixPayloadFields f;
    f.key = QStringLiteral("+5561912345678");
    f.merchantName = QStringLiteral("Associação São José");
    f.merchantCity = QStringLiteral("Brasília");
    f.amountCents = 4667;
    f.txid = pixTxid(QStringLiteral("110/12345678-8"));
    const auto payload = pixPayload(f);
    ASSERT_TRUE(payload) << payload.refusal().message.toStdString();
    EXPECT_TRUE(payload->contains(text("26360014br.gov.bcb.pix0114+5561912345678"))) << payload->toStdString();
    EXPECT_TRUE(payload->contains(text("540546.67")));
    EXPECT_TRUE(payload->contains(text("5919Associacao Sao Jose")));
    EXPECT_TRUE(payload->contains(text("6008Brasilia")));
    EXPECT_TRUE(payload->contains(text("62160512110123456788")));
    // The CRC covers everything before it, "6304" included.
    ASSERT_GT(payload->size(), 8);
    EXPECT_EQ(payload->mid(payload->size() - 8, 4), text("6304"));
    EXPECT_EQ(payload->right(4), pixCrc(payload->left(payload->size() - 4).toLatin1()));
}

TEST(PixPayload, AmountsWithADot)
{
    PixPayloadFields f {QStringLiteral("a@b.com"), QStringLiteral("X"), QStringLiteral("Y"), 1, {}};
    EXPECT_TRUE(pixPayload(f)->contains(text("54040.01")));
    f.amountCents = 100;
    EXPECT_TRUE(pixPayload(f)->contains(text("54041.00")));
    f.amountCents = 9999999999;
    EXPECT_TRUE(pixPayload(f)->contains(text("541199999999.99")));
}

struct TextCase
{
    const char *typed;
    const char *cleaned;
};

class PixTextCleaning : public ::testing::TestWithParam<TextCase>
{ };

TEST_P(PixTextCleaning, StripsAccentsAndSignsKeepsCase)
{
    EXPECT_EQ(pixText(text(GetParam().typed)), text(GetParam().cleaned));
}

INSTANTIATE_TEST_SUITE_P(Pix, PixTextCleaning,
                         ::testing::Values(TextCase {"São Paulo", "Sao Paulo"}, TextCase {"AÇÚCAR & Cia", "ACUCAR Cia"},
                                           TextCase {"  Pão  de   Açúcar ", "Pao de Acucar"},
                                           TextCase {"D'Ávila \"Ltda.\"", "DAvila Ltda."},
                                           TextCase {"Ñandú-ü", "Nandu-u"}, TextCase {"€@#", ""}));

struct PixRefusalCase
{
    const char *what;
    PixPayloadFields fields;
    const char *field;
};

class PixRefusals : public ::testing::TestWithParam<PixRefusalCase>
{ };

TEST_P(PixRefusals, NameTheField)
{
    const auto &c = GetParam();
    const auto payload = pixPayload(c.fields);
    ASSERT_FALSE(payload) << c.what;
    EXPECT_EQ(payload.refusal().field, text(c.field)) << c.what;
}

const QString kKey = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

INSTANTIATE_TEST_SUITE_P(
        Pix, PixRefusals,
        ::testing::Values(
                PixRefusalCase {"no key", {QString(), QStringLiteral("A"), QStringLiteral("B"), 100, {}}, "Chave PIX"},
                PixRefusalCase {"key too long",
                                {QString(78, u'a'), QStringLiteral("A"), QStringLiteral("B"), 100, {}},
                                "Chave PIX"},
                PixRefusalCase {"name of 26",
                                {kKey, QString(26, u'N'), QStringLiteral("B"), 100, {}},
                                "Nome do recebedor (PIX)"},
                PixRefusalCase {"name of signs only",
                                {kKey, QStringLiteral("@@@"), QStringLiteral("B"), 100, {}},
                                "Nome do recebedor (PIX)"},
                PixRefusalCase {"city of 16",
                                {kKey, QStringLiteral("A"), QString(16, u'C'), 100, {}},
                                "Cidade do recebedor (PIX)"},
                PixRefusalCase {"zero amount", {kKey, QStringLiteral("A"), QStringLiteral("B"), 0, {}}, "Valor"},
                PixRefusalCase {"amount of 11 integer digits",
                                {kKey, QStringLiteral("A"), QStringLiteral("B"), 1234567890123, {}},
                                "Valor"},
                PixRefusalCase {"txid of 26",
                                {kKey, QStringLiteral("A"), QStringLiteral("B"), 100, QString(26, u'1')},
                                "Identificador (txid)"},
                PixRefusalCase {"txid with a sign",
                                {kKey, QStringLiteral("A"), QStringLiteral("B"), 100, QStringLiteral("12/3")},
                                "Identificador (txid)"}));

TEST(PixPayload, NameOfTwentyFiveFitsExactly)
{
    const QString name(25, u'N');
    const auto payload = pixPayload({kKey, name, QString(15, u'C'), 100, {}});
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->contains(QStringLiteral("5925") + name));
    EXPECT_TRUE(payload->contains(QStringLiteral("6015") + QString(15, u'C')));
}

struct KeyCase
{
    PixKeyType type;
    const char *typed;
    const char *key; // nullptr: refused
};

class PixKeys : public ::testing::TestWithParam<KeyCase>
{ };

TEST_P(PixKeys, CheckedForTheirForm)
{
    const auto &c = GetParam();
    const auto key = normalizedPixKey(c.type, text(c.typed));
    if (c.key) {
        ASSERT_TRUE(key) << c.typed << ": " << key.refusal().message.toStdString();
        EXPECT_EQ(*key, text(c.key));
    } else {
        ASSERT_FALSE(key) << c.typed;
        EXPECT_EQ(key.refusal().field, text("Chave PIX"));
    }
}

INSTANTIATE_TEST_SUITE_P(Pix, PixKeys,
                         ::testing::Values(KeyCase {PixKeyType::Cpf, "529.982.247-25", "52998224725"},
                                           KeyCase {PixKeyType::Cpf, "529.982.247-24", nullptr},
                                           KeyCase {PixKeyType::Cpf, "5299822472a", nullptr},
                                           KeyCase {PixKeyType::Cnpj, "11.222.333/0001-81", "11222333000181"},
                                           KeyCase {PixKeyType::Cnpj, "11.222.333/0001-80", nullptr},
                                           KeyCase {PixKeyType::Email, " Cobranca@Empresa.com.br ",
                                                    "cobranca@empresa.com.br"},
                                           KeyCase {PixKeyType::Email, "cobranca@empresa", nullptr},
                                           KeyCase {PixKeyType::Email, "sem arroba.com", nullptr},
                                           KeyCase {PixKeyType::Telefone, "+55 (61) 91234-5678", "+5561912345678"},
                                           KeyCase {PixKeyType::Telefone, "+556133334444", "+556133334444"},
                                           KeyCase {PixKeyType::Telefone, "61912345678", nullptr},
                                           KeyCase {PixKeyType::Telefone, "+1 555 1234567", nullptr},
                                           KeyCase {PixKeyType::Aleatoria, "123E4567-E12B-12D1-A456-426655440000",
                                                    "123e4567-e12b-12d1-a456-426655440000"},
                                           KeyCase {PixKeyType::Aleatoria, "123e4567e12b12d1a456426655440000", nullptr},
                                           KeyCase {PixKeyType::Aleatoria, "", nullptr}));

TEST(PixKeys, TypeCodesRoundTrip)
{
    for (const PixKeyType t :
         {PixKeyType::Cpf, PixKeyType::Cnpj, PixKeyType::Email, PixKeyType::Telefone, PixKeyType::Aleatoria}) {
        ASSERT_TRUE(pixKeyTypeOf(pixKeyTypeCode(t)));
        EXPECT_EQ(*pixKeyTypeOf(pixKeyTypeCode(t)), t);
        EXPECT_FALSE(pixKeyTypeName(t).isEmpty());
    }
    EXPECT_FALSE(pixKeyTypeOf(QStringLiteral("OUTRA")));
}

} // namespace
