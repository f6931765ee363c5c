// The collection settings in the database and the slips of instalments, over
// a fresh embedded database.

#include "FreshDatabase.h"
#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/PixCode.h"
#include "receivables/SlipBook.h"
#include "receivables/UCobranca.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Transaction.h"
#include "widgets/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace receivables;
using velmora::test::FreshDatabase;

namespace {

// Every test starts from a fresh database. Each one holds a company, an individual (10) with a
// CPF, a company (11) whose CNPJ is in PESSOAFISICA, their contracts 20 and 21, instalment 100 due
// 2026-12-10 for 466.665, and saved collection settings.
class SlipBookTest : public ::testing::Test
{
protected:
    FreshDatabase fdb;

    void SetUp() override
    {
        // The company's city is the smallest CODCIDADE found in CIDADES.
        fdb.exec("INSERT INTO EMPRESA (CODEMPRESA, RAZASOCIAL, NOMEFANTAZIA, CNPJ, CODCIDADE) "
                 "SELECT 1, 'Associação Velmora Ltda', 'Velmora', '11222333000181', MIN(CODCIDADE) FROM CIDADES");
        fdb.exec("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (10, 'Maria da Silva', 'F')");
        fdb.exec("INSERT INTO PESSOAFISICA (CODPESSOA, CPF) VALUES (10, '52998224725')");
        fdb.exec("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (11, 'Mercado Bom Preço', 'J')");
        fdb.exec("INSERT INTO PESSOAFISICA (CODPESSOA, CNPJ) VALUES (11, '11222333000181')");
        fdb.exec("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (20, 10, 1)");
        fdb.exec("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (21, 11, 2)");
        instalment(100, 20, "2026-12-10", "466.665", "N");
        fdb.commit();
        collection::CollectionSettings s = loadCollectionSettings(fdb.db(), fdb.tr());
        s.address = QStringLiteral("Rua das Flores, 10");
        s.bank = QStringLiteral("341");
        s.agencia = QStringLiteral("0057");
        s.conta = QStringLiteral("12345");
        s.carteira = QStringLiteral("109");
        s.firstNossoNumero = 1000;
        s.pixKeyType = QStringLiteral("ALEATORIA");
        s.pixKey = QStringLiteral("123E4567-E12B-12D1-A456-426655440000");
        s.pixName = QStringLiteral("Velmora");
        s.pixCity = QStringLiteral("Rio Branco");
        const auto problem = saveCollectionSettings(fdb.db(), fdb.tr(), s);
        // The problem's message is dereferenced only in the failure message, which is built only
        // when a problem exists.
        ASSERT_FALSE(problem) << problem->message.toStdString();
        fdb.commit();
    }

    // A null pointer becomes SQL NULL. Due date and paid flag are quoted, while the amount goes in
    // as a bare number. Nothing is committed here.
    void instalment(int cod, int contract, const char *due, const char *valor, const char *pago)
    {
        fdb.exec(QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                                "PAGO) VALUES (%1, %2, %3, %4, %5)")
                         .arg(cod)
                         .arg(contract)
                         .arg(due ? QStringLiteral("'%1'").arg(QString::fromLatin1(due)) : QStringLiteral("NULL"))
                         .arg(valor ? QString::fromLatin1(valor) : QStringLiteral("NULL"))
                         .arg(pago ? QStringLiteral("'%1'").arg(QString::fromLatin1(pago)) : QStringLiteral("NULL")));
    }
};

// In a database with no COBRANCA row, loading gives a 2 % fine and 1 % interest (200 and 100
// hundredths) and writes no row.
TEST_F(SlipBookTest, NewDatabaseReadsTwoAndOnePercent)
{
    FreshDatabase empty;
    const collection::CollectionSettings s = loadCollectionSettings(empty.db(), empty.tr());
    EXPECT_EQ(s.fineHundredths, 200);
    EXPECT_EQ(s.interestHundredths, 100);
    EXPECT_EQ(empty.scalar("SELECT COUNT(*) FROM COBRANCA").toInt(), 0);
    // The column defaults say the same for a row saved without them.
    empty.exec("INSERT INTO COBRANCA (CODCOBRANCA) VALUES (1)");
    const collection::CollectionSettings saved = loadCollectionSettings(empty.db(), empty.tr());
    EXPECT_EQ(saved.fineHundredths, 200);
    EXPECT_EQ(saved.interestHundredths, 100);
}

TEST_F(SlipBookTest, SettingsRoundTripThroughTheDatabase)
{
    collection::CollectionSettings s = loadCollectionSettings(fdb.db(), fdb.tr());
    EXPECT_EQ(s.beneficiaryName, QStringLiteral("Associação Velmora Ltda"));
    EXPECT_EQ(s.beneficiaryDocument, QStringLiteral("11222333000181"));
    EXPECT_EQ(s.bank, QStringLiteral("341"));
    EXPECT_EQ(s.firstNossoNumero, 1000);
    EXPECT_EQ(s.pixKey, QStringLiteral("123e4567-e12b-12d1-a456-426655440000")); // as PIX registers it
    s.fineHundredths = 150;
    s.interestHundredths = 33;
    // The instructions contain double and single quotes to test that they survive the save.
    s.instructions = {QStringLiteral("Não receber após 30 dias."), QStringLiteral("Linha \"dois\" d'água")};
    ASSERT_FALSE(saveCollectionSettings(fdb.db(), fdb.tr(), s));
    fdb.commit();
    // After the commit, a second connection with its own transaction reads the same fine, interest
    // and instructions.
    auto other = fdb.connect(); // another workstation
    sql::Transaction tr(*other);
    const collection::CollectionSettings seen = loadCollectionSettings(*other, tr);
    EXPECT_EQ(seen.fineHundredths, 150);
    EXPECT_EQ(seen.interestHundredths, 33);
    EXPECT_EQ(seen.instructions, s.instructions);
}

TEST_F(SlipBookTest, FineAboveTwoPercentIsRefusedAndNothingWritten)
{
    collection::CollectionSettings s = loadCollectionSettings(fdb.db(), fdb.tr());
    // 201 hundredths is 2,01 %, one step above the allowed 2 %. The whole save is refused, so even
    // the changed address is not written.
    s.fineHundredths = 201;
    s.address = QStringLiteral("Outra rua");
    const auto problem = saveCollectionSettings(fdb.db(), fdb.tr(), s);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, QStringLiteral("Multa"));
    EXPECT_EQ(loadCollectionSettings(fdb.db(), fdb.tr()).address, QStringLiteral("Rua das Flores, 10"));
    // The database holds the line too.
    EXPECT_THROW(fdb.exec("UPDATE COBRANCA SET MULTA = 2.01"), sql::Error);
}

TEST_F(SlipBookTest, IssuesOnceAndPrintsTheSameNumberAgain)
{
    SlipBook book(fdb.db(), fdb.tr());
    const auto first = book.slipFor(100);
    ASSERT_TRUE(first) << first.refusal().message.toStdString();
    // 1000 is the firstNossoNumero set in SetUp.
    EXPECT_EQ(first->nossoNumero, 1000); // the first nosso número of the settings
    // 466,665 rounds half away from zero to 466,67, which is 46667 centavos.
    EXPECT_EQ(first->amountCents, 46667); // 466,665 shown half away from zero
    EXPECT_EQ(first->due, QDate(2026, 12, 10));
    EXPECT_EQ(first->barcode.size(), 44);
    EXPECT_EQ(first->barcode.mid(5, 4), QStringLiteral("1656"));
    // The ten characters from position 9 hold the amount in centavos, padded with zeros: 46667
    // becomes 0000046667.
    EXPECT_EQ(first->barcode.mid(9, 10), QStringLiteral("0000046667"));
    EXPECT_EQ(first->linhaDigitavel, collection::linhaDigitavel(first->barcode));
    // The text is the carteira 109, the number padded to eight digits, then a dash and a check
    // digit.
    EXPECT_TRUE(first->nossoNumeroText.startsWith(QStringLiteral("109/00001000-")));
    EXPECT_FALSE(first->issuedBy.isEmpty());
    fdb.commit();

    // Once committed, asking again for an unchanged instalment returns the same slip, and only one
    // slip is recorded.
    const auto again = book.slipFor(100);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->codBoleto, first->codBoleto);
    EXPECT_EQ(again->nossoNumero, first->nossoNumero);
    EXPECT_EQ(again->barcode, first->barcode);
    EXPECT_EQ(book.slipsOf(100).size(), 1);

    const auto pix = book.pixOf(*again);
    ASSERT_TRUE(pix);
    // The PIX payload carries the amount 466.67 and the nosso número text with '/' and '-'
    // removed. Its last four characters are pixCrc of everything before them.
    EXPECT_TRUE(pix->contains(QStringLiteral("5406466.67")));
    EXPECT_TRUE(pix->contains(QStringLiteral("0512") + QString(again->nossoNumeroText).remove(u'/').remove(u'-')));
    EXPECT_EQ(pix->right(4), collection::pixCrc(pix->left(pix->size() - 4).toLatin1()));
}

TEST_F(SlipBookTest, ChangedAmountOrDueDateGetsANewNumberAndKeepsTheOld)
{
    SlipBook book(fdb.db(), fdb.tr());
    const auto first = book.slipFor(100);
    ASSERT_TRUE(first);
    // Raising the amount to 500 makes the issued slip outdated, so a new number is drawn for 50000
    // centavos. Changing the due date does the same again.
    fdb.exec("UPDATE PARCELASCONTRATO SET VALOR = 500 WHERE CODPARCELACONTRATO = 100");
    const auto second = book.slipFor(100);
    ASSERT_TRUE(second);
    EXPECT_NE(second->nossoNumero, first->nossoNumero);
    EXPECT_EQ(second->amountCents, 50000);
    fdb.exec("UPDATE PARCELASCONTRATO SET VENCIMENTO = '2027-01-10' WHERE CODPARCELACONTRATO = 100");
    const auto third = book.slipFor(100);
    ASSERT_TRUE(third);
    EXPECT_NE(third->nossoNumero, second->nossoNumero);
    fdb.commit();

    // slipsOf lists the newest first. all[0] is the third slip and the only current one; all[2] is
    // the first, marked replaced, with its barcode as issued.
    const QList<Slip> all = book.slipsOf(100);
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].current);
    EXPECT_EQ(all[0].codBoleto, third->codBoleto);
    EXPECT_FALSE(all[1].current);
    EXPECT_FALSE(all[2].current);
    EXPECT_TRUE(all[2].replacedAt.isValid());
    EXPECT_EQ(all[2].barcode, first->barcode); // kept as issued
    // Only one row of the instalment has SITUACAO 'A'.
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM BOLETOS WHERE CODPARCELACONTRATO = 100 AND SITUACAO = 'A'").toInt(), 1);
}

TEST_F(SlipBookTest, DatabaseKeepsOneCurrentSlipAndNeverChangesOne)
{
    SlipBook book(fdb.db(), fdb.tr());
    const auto slip = book.slipFor(100);
    ASSERT_TRUE(slip);
    fdb.commit();
    // A second current slip of the same instalment, as a racing workstation would write it.
    EXPECT_THROW(fdb.exec("INSERT INTO BOLETOS (CODPARCELACONTRATO, BANCO, NOSSONUMERO, NOSSONUMEROTEXTO, VENCIMENTO, "
                          "VALOR, CODIGOBARRAS, LINHADIGITAVEL) SELECT CODPARCELACONTRATO, BANCO, NOSSONUMERO + 1, "
                          "NOSSONUMEROTEXTO, VENCIMENTO, VALOR, CODIGOBARRAS, LINHADIGITAVEL FROM BOLETOS"),
                 sql::Error);
    fdb.tr().rollback();
    EXPECT_THROW(fdb.exec("UPDATE BOLETOS SET VALOR = 1"), sql::Error);
    fdb.tr().rollback();
    EXPECT_THROW(fdb.exec("DELETE FROM BOLETOS"), sql::Error);
    fdb.tr().rollback();
}

TEST_F(SlipBookTest, TwoWorkstationsNeverShareANossoNumero)
{
    instalment(101, 20, "2027-01-10", "100", "N");
    fdb.commit();
    auto other = fdb.connect();
    sql::Transaction tr(*other);
    // Two connections, each in its own uncommitted transaction, still draw different nossos
    // números for different instalments.
    SlipBook mine(fdb.db(), fdb.tr());
    SlipBook theirs(*other, tr);
    const auto a = mine.slipFor(100);
    const auto b = theirs.slipFor(101);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->nossoNumero, b->nossoNumero);
}

struct NoSlipCase
{
    const char *what;
    const char *due;
    const char *valor;
    const char *pago;
    const char *field;
};

// NoSlip runs IsRefusedNamingWhy once per NoSlipCase in the INSTANTIATE_TEST_SUITE_P list, on top
// of the SlipBookTest fixture.
class NoSlip : public SlipBookTest, public ::testing::WithParamInterface<NoSlipCase>
{ };

TEST_P(NoSlip, IsRefusedNamingWhy)
{
    const auto &c = GetParam();
    // Instalment 200 is built from the case, with null pointers becoming NULL columns.
    instalment(200, 20, c.due, c.valor, c.pago);
    SlipBook book(fdb.db(), fdb.tr());
    const auto slip = book.slipFor(200);
    ASSERT_FALSE(slip) << c.what;
    EXPECT_EQ(slip.refusal().field, QString::fromUtf8(c.field)) << c.what;
    // A refused instalment leaves no BOLETOS row behind.
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM BOLETOS WHERE CODPARCELACONTRATO = 200").toInt(), 0);
}

// 0.004 rounds to 0 centavos, so it is refused like zero. The early due date is checked with the
// paid flag left NULL.
INSTANTIATE_TEST_SUITE_P(Instalments, NoSlip,
                         ::testing::Values(NoSlipCase {"null amount", "2026-12-10", nullptr, "N", "Valor"},
                                           NoSlipCase {"zero", "2026-12-10", "0", "N", "Valor"},
                                           NoSlipCase {"negative", "2026-12-10", "-10", "N", "Valor"},
                                           NoSlipCase {"rounds to zero", "2026-12-10", "0.004", "N", "Valor"},
                                           NoSlipCase {"paid", "2026-12-10", "100", "S", "Pago"},
                                           NoSlipCase {"no due date", nullptr, "100", "N", "Vencimento"},
                                           NoSlipCase {"due before the base date", "1997-01-01", "100", nullptr,
                                                       "Vencimento"}));

TEST_F(SlipBookTest, PayerWithoutNumberIsRefusedNamingTheField)
{
    // Without a CPF, Maria's slip is refused naming CPF, and the message names her.
    fdb.exec("UPDATE PESSOAFISICA SET CPF = NULL WHERE CODPESSOA = 10");
    instalment(300, 21, "2026-12-10", "100", "N");
    SlipBook book(fdb.db(), fdb.tr());
    auto slip = book.slipFor(100);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("CPF"));
    EXPECT_TRUE(slip.refusal().message.contains(QStringLiteral("Maria da Silva")));
    // A company pays with its CNPJ.
    const auto company = book.slipFor(300);
    ASSERT_TRUE(company) << company.refusal().message.toStdString();
    EXPECT_EQ(book.payerOf(300)->documentName, QStringLiteral("CNPJ"));
    fdb.exec("UPDATE PESSOAFISICA SET CNPJ = '11222333000182' WHERE CODPESSOA = 11");
    fdb.exec("UPDATE PARCELASCONTRATO SET VALOR = 101 WHERE CODPARCELACONTRATO = 300");
    slip = book.slipFor(300);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("CNPJ"));
    // A client with no individual data at all.
    fdb.exec("DELETE FROM PESSOAFISICA WHERE CODPESSOA = 11");
    slip = book.slipFor(300);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("CNPJ"));
}

TEST_F(SlipBookTest, InvalidSettingsRefuseToPrintNamingTheField)
{
    SlipBook book(fdb.db(), fdb.tr());
    // Each faulty setting is refused by name in turn: an agency with a letter, a two-digit bank,
    // no PIX key, an empty company name. Each is corrected before the next one is made, and no
    // slip is written.
    fdb.exec("UPDATE COBRANCA SET AGENCIA = '12A4'");
    auto slip = book.slipFor(100);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("Agência"));
    fdb.exec("UPDATE COBRANCA SET AGENCIA = '0057', BANCO = '34'");
    slip = book.slipFor(100);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("Banco"));
    fdb.exec("UPDATE COBRANCA SET BANCO = '341', PIXCHAVE = NULL");
    slip = book.slipFor(100);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("Chave PIX"));
    fdb.exec("UPDATE COBRANCA SET PIXCHAVE = '123e4567-e12b-12d1-a456-426655440000'");
    fdb.exec("UPDATE EMPRESA SET RAZASOCIAL = ''");
    slip = book.slipFor(100);
    ASSERT_FALSE(slip);
    EXPECT_EQ(slip.refusal().field, QStringLiteral("Razão social"));
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM BOLETOS").toInt(), 0);
}

TEST_F(SlipBookTest, WindowShowsSavesAndNamesTheWrongField)
{
    ScriptedDialogs dlg;
    TFCobranca w(fdb.db());
    EXPECT_TRUE(w.LbBeneficiario->text().contains(QStringLiteral("Associação Velmora Ltda")));
    EXPECT_EQ(w.EdAgencia->text(), QStringLiteral("0057"));
    EXPECT_EQ(w.CbBanco->currentData().toString(), QStringLiteral("341"));
    // 200 and 100 hundredths are shown as 2,00 and 1,00.
    EXPECT_EQ(w.EdMulta->text(), QStringLiteral("2,00"));
    EXPECT_EQ(w.EdJuros->text(), QStringLiteral("1,00"));

    // A fine above 2 % is refused with the reason; nothing is written.
    w.EdMulta->setText(QStringLiteral("2,5"));
    EXPECT_FALSE(w.BtnGravarClick());
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Warning)[0].startsWith(QStringLiteral("Multa:")));
    EXPECT_TRUE(
            dlg.texts(ScriptedDialogs::Kind::Warning)[0].contains(QStringLiteral("Código de Defesa do Consumidor")));
    // A fee that is not a number.
    w.EdMulta->setText(QStringLiteral("dois"));
    EXPECT_FALSE(w.BtnGravarClick());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Warning).last().startsWith(QStringLiteral("Multa:")));
    // An agency with letters.
    w.EdMulta->setText(QStringLiteral("1,5"));
    w.EdAgencia->setText(QStringLiteral("00A7"));
    EXPECT_FALSE(w.BtnGravarClick());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Warning).last().startsWith(QStringLiteral("Agência:")))
            << dlg.texts(ScriptedDialogs::Kind::Warning).last().toStdString();
    // After three refused saves the fine is still 200. Nothing was written.
    EXPECT_EQ(loadCollectionSettings(fdb.db(), fdb.tr()).fineHundredths, 200);
    fdb.commit();

    w.EdAgencia->setText(QStringLiteral("0057"));
    // A phone key with spaces, brackets and a dash is saved without them, and the edit shows it as
    // saved.
    w.CbTipoChave->setCurrentIndex(w.CbTipoChave->findData(QStringLiteral("TELEFONE")));
    w.EdChavePix->setText(QStringLiteral("+55 (68) 99999-1234"));
    EXPECT_TRUE(w.BtnGravarClick());
    EXPECT_EQ(w.EdChavePix->text(), QStringLiteral("+5568999991234")); // as PIX registers it
    const collection::CollectionSettings saved = loadCollectionSettings(fdb.db(), fdb.tr());
    EXPECT_EQ(saved.fineHundredths, 150);
    EXPECT_EQ(saved.pixKeyType, QStringLiteral("TELEFONE"));
    EXPECT_EQ(saved.pixKey, QStringLiteral("+5568999991234"));
}

TEST_F(SlipBookTest, WindowKeepsGraceDiscountAndTheOfficeHolidays)
{
    ScriptedDialogs dlg;
    TFCobranca w(fdb.db());
    EXPECT_EQ(w.EdCarencia->text(), QStringLiteral("0"));
    EXPECT_EQ(w.EdDesconto->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(w.MmFeriados->isEnabled());
    w.EdCarencia->setText(QStringLiteral("3"));
    w.EdDesconto->setText(QStringLiteral("2,5"));

    // A line that is not a date is named; nothing is written.
    w.MmFeriados->setPlainText(QStringLiteral("20/01/2027 São Sebastião\nsegunda de carnaval"));
    EXPECT_FALSE(w.BtnGravarClick());
    ASSERT_FALSE(dlg.texts(ScriptedDialogs::Kind::Warning).isEmpty());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Warning).last().contains(QStringLiteral("linha 2")))
            << dlg.texts(ScriptedDialogs::Kind::Warning).last().toStdString();
    EXPECT_EQ(loadCollectionSettings(fdb.db(), fdb.tr()).graceDays, 0);
    fdb.commit();
    // Grace beyond its limit is refused by the settings' rule.
    w.MmFeriados->setPlainText(QStringLiteral("20/01/2027 São Sebastião"));
    // 90 grace days break the settings' own limit, and the warning starts with the field name.
    w.EdCarencia->setText(QStringLiteral("90"));
    EXPECT_FALSE(w.BtnGravarClick());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Warning).last().startsWith(QStringLiteral("Dias de carência:")));

    w.EdCarencia->setText(QStringLiteral("3"));
    EXPECT_TRUE(w.BtnGravarClick()) << dlg.texts().join(u'|').toStdString();
    const collection::CollectionSettings saved = loadCollectionSettings(fdb.db(), fdb.tr());
    EXPECT_EQ(saved.graceDays, 3);
    // A discount of 2,5 is kept as 250 hundredths, and the holiday's text after the date becomes
    // its DESCRICAO.
    EXPECT_EQ(saved.discountHundredths, 250);
    EXPECT_EQ(fdb.scalar("SELECT DESCRICAO FROM FERIADOS WHERE DATA = '2027-01-20'").toString(),
              QStringLiteral("São Sebastião"));
    fdb.commit();
    // Shown again as saved.
    TFCobranca again(fdb.db());
    EXPECT_EQ(again.EdCarencia->text(), QStringLiteral("3"));
    EXPECT_EQ(again.EdDesconto->text(), QStringLiteral("2,50"));
    EXPECT_EQ(again.MmFeriados->toPlainText(), QStringLiteral("20/01/2027 São Sebastião"));
}

TEST(DemonstrationCollection, SampleDatabasePrintsDemonstrationSlipsAtOnce)
{
    FreshDatabase sample(5);
    const collection::CollectionSettings s = loadCollectionSettings(sample.db(), sample.tr());
    // The sample database's settings use the demonstration layout and PIX demonstration, and
    // settingsProblem finds nothing wrong with them.
    EXPECT_EQ(s.bank, collection::kDemonstrationLayout);
    EXPECT_TRUE(s.pixDemonstration);
    EXPECT_EQ(s.pixKeyType, QStringLiteral("ALEATORIA"));
    const auto problem = collection::settingsProblem(s);
    EXPECT_FALSE(problem) << problem->field.toStdString() << ": " << problem->message.toStdString();
    // This picks the lowest-numbered unpaid instalment with a positive amount due after
    // 1997-10-07.
    const int open =
            sample.scalar("SELECT MIN(CODPARCELACONTRATO) FROM PARCELASCONTRATO WHERE PAGO = 'N' AND VALOR > 0 "
                          "AND VENCIMENTO > '1997-10-07'")
                    .toInt();
    ASSERT_GT(open, 0);
    SlipBook book(sample.db(), sample.tr());
    const auto slip = book.slipFor(open);
    ASSERT_TRUE(slip) << slip.refusal().message.toStdString();
    EXPECT_TRUE(slip->barcode.startsWith(QStringLiteral("9999"))); // no bank has the code 999
    EXPECT_TRUE(book.pixOf(*slip));
}

TEST(SlipAmount, RoundedToTheCentavoAsShown)
{
    // Rounding is half away from zero on the decimal value. For example, 466.665 gives 46667,
    // 0.005 gives 1 and -0.005 gives -1. An empty QVariant gives no amount.
    EXPECT_EQ(slipAmountCents(QVariant(466.665)), 46667);
    EXPECT_EQ(slipAmountCents(QVariant(0.005)), 1);
    EXPECT_EQ(slipAmountCents(QVariant(2.675)), 268); // the decimal 2,675, not its binary neighbour
    EXPECT_EQ(slipAmountCents(QVariant(-0.005)), -1);
    EXPECT_FALSE(slipAmountCents(QVariant()));
}

} // namespace
