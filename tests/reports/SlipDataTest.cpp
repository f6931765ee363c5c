// The payment slips' rows (CARNE, BOLETO) against the database: each row is
// the instalment's current slip with its payer, contract and settings; the
// instalments that get no slip are said; the range of months; the refusals of
// print-report.

#include "ReportsFixture.h"

#include "reports/HeadlessPrint.h"
#include "reports/SlipData.h"

#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/CheckDigits.h"
#include "collection/CollectionSettings.h"
#include "collection/PixCode.h"
#include "receivables/SlipBook.h"

#include <QProcess>
#include <QSet>

namespace reports::test {

namespace {
// A CPF with valid check digits made from nine digits.
QString validCpf(const QString &nine)
{
    // Builds the two check digits in turn. For each, it multiplies the first len digits by weights
    // from len+1 down to 2, and the digit is (sum*10) mod 11, with 10 becoming 0. For "529982247",
    // the first sum is 295, 2950 mod 11 is 2, and the digit is 2. The second sum over "5299822472"
    // is 347, 3470 mod 11 is 5, and the digit is 5. The result is 52998224725.
    QString cpf = nine;
    for (int len = 9; len <= 10; ++len) {
        int sum = 0;
        for (int i = 0; i < len; ++i)
            sum += cpf[i].digitValue() * (len + 1 - i);
        const int r = (sum * 10) % 11;
        cpf += QString::number(r == 10 ? 0 : r);
    }
    return cpf;
}

// Extracts a PDF's text with pdftotext, keeping the layout and writing to standard output ("-").
// It waits up to a minute. If the tool cannot start or prints nothing, the result is empty, so the
// callers' contains() checks fail instead of the test stopping.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// Adds to the reports fixture an issuing company and complete collection settings, so that slips
// can be built. Its helpers seed payers with valid CPFs and read the current slip of an
// instalment.
class SlipData : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // If the base setup already failed fatally, this stops before touching the database.
        if (HasFatalFailure()) return;
        // CODCIDADE is taken as the lowest city code present, so the row works with whatever
        // cities the database holds. The CNPJ comes back later formatted as 11.222.333/0001-81.
        fdb.exec(QStringLiteral("INSERT INTO EMPRESA (CODEMPRESA, RAZASOCIAL, NOMEFANTAZIA, CNPJ, CODCIDADE) SELECT "
                                "900001, 'Associação Velmora Ltda', 'Velmora', '11222333000181', MIN(CODCIDADE) FROM "
                                "CIDADES"));
        fdb.commit();
        // The stored settings are loaded first and only the fields below are overwritten, so every
        // other field keeps its stored value when saved.
        collection::CollectionSettings s = receivables::loadCollectionSettings(fdb.db(), fdb.tr());
        s.address = QStringLiteral("Rua das Flores, 10");
        s.district = QStringLiteral("Centro");
        s.zip = QStringLiteral("69900000");
        s.bank = QStringLiteral("341");
        s.agencia = QStringLiteral("0057");
        s.conta = QStringLiteral("12345");
        s.contaDigito = QStringLiteral("7");
        s.carteira = QStringLiteral("109");
        s.firstNossoNumero = 5000;
        s.pixKeyType = QStringLiteral("ALEATORIA");
        s.pixKey = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
        s.pixName = QStringLiteral("Velmora");
        s.pixCity = QStringLiteral("Rio Branco");
        // Both rates are in hundredths of a percent: 150 is shown as "multa de 1,50%" in the
        // instructions.
        s.fineHundredths = 150;
        s.interestHundredths = 75;
        s.instructions = {QStringLiteral("Não receber após 30 dias.")};
        // The save returns an empty optional on success. Otherwise the ASSERT stops the setup and
        // prints the problem's message.
        const auto problem = receivables::saveCollectionSettings(fdb.db(), fdb.tr(), s);
        ASSERT_FALSE(problem) << problem->message.toStdString();
        fdb.commit();
    }

    // Seeds a client, gives it a CPF with valid check digits built from the nine digits, and gives
    // it a payer address. It commits so the slip code reads these values from the database.
    int client(const QString &name, const QString &nine)
    {
        const int cod = seedClient(name);
        fdb.exec(
                QStringLiteral("UPDATE PESSOAFISICA SET CPF = '%1' WHERE CODPESSOA = %2").arg(validCpf(nine)).arg(cod));
        fdb.exec(QStringLiteral("UPDATE PESSOAS SET ENDERECO = 'Rua A, 1', BAIRRO = 'Bosque', CEP = '69900100' WHERE "
                                "CODPESSOA = %1")
                         .arg(cod));
        fdb.commit();
        return cod;
    }
    // Rows of BOLETOS for an instalment's current slip.
    QVariant current(int instalment, const char *column)
    {
        // scalar returns a single value, so this relies on each instalment having exactly one slip
        // with SITUACAO 'A'.
        return fdb.scalar(QStringLiteral("SELECT %1 FROM BOLETOS WHERE CODPARCELACONTRATO = %2 AND SITUACAO = 'A'")
                                  .arg(QString::fromLatin1(column))
                                  .arg(instalment));
    }
};

TEST_F(SlipData, EachRowIsTheInstalmentsCurrentSlipWithItsPayerContractAndSettings)
{
    const int ana = client(QStringLiteral("ANA LIMA"), QStringLiteral("529982247"));
    const int contract = seedContract(ana, 77);
    // 150.255 falls exactly on a half centavo, so it checks rounding. 1234.5 checks an amount
    // above a thousand.
    const QList<int> parcels {seedInstalment(contract, QDate(2027, 1, 10), 150.255),
                              seedInstalment(contract, QDate(2027, 2, 10), 99.99),
                              seedInstalment(contract, QDate(2027, 3, 10), 1234.5)};
    // IssueSlipRows records a slip for each instalment that qualifies and returns its rows. The
    // instalments it passes over go into skipped.
    const SlipRows rows = IssueSlipRows(fdb.db(), parcels);
    ASSERT_EQ(rows.rows.size(), 3);
    EXPECT_TRUE(rows.skipped.isEmpty());
    const collection::CollectionSettings settings = receivables::loadCollectionSettings(fdb.db(), fdb.tr());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int p = parcels[i];
        EXPECT_EQ(rows.value(i, QStringLiteral("CODPARCELACONTRATO")).toInt(), p);
        const QString barcode = current(p, "CODIGOBARRAS").toString();
        // A barcode has 44 digits; the line to type is built from it and stored as digits only.
        ASSERT_EQ(barcode.size(), 44);
        EXPECT_EQ(rows.value(i, QStringLiteral("CODIGO_BARRAS")).toString(), barcode);
        EXPECT_EQ(rows.value(i, QStringLiteral("LINHA_DIGITAVEL")).toString(),
                  collection::formattedLinhaDigitavel(barcode));
        EXPECT_EQ(collection::digitsOnly(rows.value(i, QStringLiteral("LINHA_DIGITAVEL")).toString()),
                  current(p, "LINHADIGITAVEL").toString());
        EXPECT_EQ(rows.value(i, QStringLiteral("NOSSO_NUMERO")).toString(), current(p, "NOSSONUMEROTEXTO").toString());
        EXPECT_EQ(rows.value(i, QStringLiteral("VENCIMENTO")).toDate(), current(p, "VENCIMENTO").toDate());
        // The amount to the centavo, as the barcode carries it.
        const qint64 cents = qRound64(rows.value(i, QStringLiteral("VALOR")).toDouble() * 100);
        EXPECT_EQ(cents, barcode.mid(9, 10).toLongLong());
        EXPECT_EQ(rows.value(i, QStringLiteral("PARCELA_TEXTO")).toString(), QStringLiteral("%1/3").arg(i + 1));
        EXPECT_EQ(rows.value(i, QStringLiteral("NRCONTRATO")).toInt(), 77);
        EXPECT_EQ(rows.value(i, QStringLiteral("NUMERO_DOCUMENTO")).toString(), QStringLiteral("77/%1").arg(i + 1));
        EXPECT_EQ(rows.value(i, QStringLiteral("CLIENTE")).toString(), QStringLiteral("ANA LIMA"));
        // The payer document is the CPF made by validCpf, in its dotted form with the prefix
        // "CPF".
        EXPECT_EQ(rows.value(i, QStringLiteral("PAGADOR_DOCUMENTO")).toString(), QStringLiteral("CPF 529.982.247-25"));
        EXPECT_TRUE(rows.value(i, QStringLiteral("PAGADOR_ENDERECO"))
                            .toString()
                            .startsWith(QStringLiteral("Rua A, 1 - Bosque - 69900-100")));
        EXPECT_EQ(rows.value(i, QStringLiteral("BANCO")).toString(), QStringLiteral("341-7"));
        EXPECT_EQ(rows.value(i, QStringLiteral("BENEFICIARIO")).toString(), QStringLiteral("Associação Velmora Ltda"));
        EXPECT_EQ(rows.value(i, QStringLiteral("BENEFICIARIO_DOCUMENTO")).toString(),
                  QStringLiteral("CNPJ 11.222.333/0001-81"));
        EXPECT_TRUE(rows.value(i, QStringLiteral("BENEFICIARIO_ENDERECO"))
                            .toString()
                            .startsWith(QStringLiteral("Rua das Flores, 10 - Centro - 69900-000")));
        // The agency, then the account and its digit, taken from the settings saved in SetUp.
        EXPECT_EQ(rows.value(i, QStringLiteral("AGENCIA_CODIGO")).toString(), QStringLiteral("0057 / 12345-7"));
        EXPECT_EQ(rows.value(i, QStringLiteral("INSTRUCOES")).toString(),
                  collection::slipInstructions(settings).join(QLatin1Char('\n')));
        EXPECT_TRUE(rows.value(i, QStringLiteral("INSTRUCOES")).toString().contains(QStringLiteral("multa de 1,50%")));
        EXPECT_TRUE(rows.value(i, QStringLiteral("DEMONSTRACAO")).toString().isEmpty());
        // The PIX payload carries the amount and a valid CRC.
        const QString pix = rows.value(i, QStringLiteral("PIX_COPIA_COLA")).toString();
        // Requiring more than eight characters keeps right(4) and left(size-4) meaningful.
        ASSERT_GT(pix.size(), 8);
        // The last four characters are the CRC of everything before them.
        EXPECT_EQ(pix.right(4), collection::pixCrc(pix.left(pix.size() - 4).toUtf8()));
        // The amount appears with a point and two decimals: 15026 centavos gives "150.26".
        EXPECT_TRUE(pix.contains(QString::number(double(cents) / 100, 'f', 2)));
        EXPECT_TRUE(pix.contains(collection::pixTxid(current(p, "NOSSONUMEROTEXTO").toString())));
    }
    // 150,255 rounds half away from zero, as amounts are shown.
    EXPECT_EQ(current(parcels[0], "VALOR").toString(), QStringLiteral("150.26"));

    // Printed again: the same slips, the same numbers.
    const SlipRows again = IssueSlipRows(fdb.db(), parcels);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.value(i, QStringLiteral("NOSSO_NUMERO")), rows.value(i, QStringLiteral("NOSSO_NUMERO")));
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLETOS")).toInt(), 3);
}

// Every case that gets no slip is collected, in input order and with its reason, while the valid
// instalment is still issued.
TEST_F(SlipData, InstalmentsThatGetNoSlipAreSkippedAndSaid)
{
    const int bia = client(QStringLiteral("BIA"), QStringLiteral("123456789"));
    const int contract = seedContract(bia, 5);
    const int good = seedInstalment(contract, QDate(2027, 1, 5), 80);
    const int paid = seedInstalment(contract, QDate(2027, 2, 5), 80);
    // The receipt for the full amount makes this instalment paid.
    seedReceipt(paid, QDate(2027, 1, 20), 80);
    const int zero = seedInstalment(contract, QDate(2027, 3, 5), 0);
    const int negative = seedInstalment(contract, QDate(2027, 4, 5), -3);
    const int empty = seedInstalment(contract, QDate(2027, 5, 5), 1);
    // The value is seeded as 1 and then set to NULL, to reach the missing-amount case.
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = NULL WHERE CODPARCELACONTRATO = %1").arg(empty));
    // This client is made with seedClient, not client(), and its CPF is then set to NULL
    // explicitly.
    const int noCpf = seedInstalment(seedContract(seedClient(QStringLiteral("SEM CPF")), 6), QDate(2027, 1, 5), 50);
    fdb.exec(QStringLiteral("UPDATE PESSOAFISICA SET CPF = NULL WHERE CODPESSOA = (SELECT CODPESSOA FROM CONTRATOS C "
                            "JOIN PARCELASCONTRATO PC ON PC.CODCONTRATO = C.CODCONTRATO WHERE PC.CODPARCELACONTRATO = "
                            "%1)")
                     .arg(noCpf));
    fdb.commit();

    // Listed in the order they are passed. The reasons are matched as substrings of the skip
    // messages. 987654 is an instalment code that no row uses.
    const struct
    {
        int instalment;
        const char *reason;
    } cases[] = {
            {paid, "já está paga"},   {zero, "não tem valor"}, {negative, "não tem valor"},
            {empty, "não tem valor"}, {noCpf, "não tem CPF"},  {987654, "não existe"},
    };
    QList<int> all {good};
    for (const auto &c : cases)
        all << c.instalment;
    const SlipRows rows = IssueSlipRows(fdb.db(), all);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("CODPARCELACONTRATO")).toInt(), good);
    // Six cases, so six skipped entries, each compared in order below.
    ASSERT_EQ(rows.skipped.size(), int(std::size(cases)));
    for (int i = 0; i < rows.skipped.size(); ++i) {
        EXPECT_EQ(rows.skipped[i].instalment, cases[i].instalment);
        EXPECT_TRUE(rows.skipped[i].reason.contains(QString::fromUtf8(cases[i].reason)))
                << rows.skipped[i].reason.toStdString();
    }
    // The note begins with the count of skipped instalments, here "6 parcelas ficaram sem boleto".
    const QString note = SkippedNote(rows.skipped);
    EXPECT_TRUE(note.startsWith(QStringLiteral("%1 parcelas ficaram sem boleto").arg(std::size(cases))))
            << note.toStdString();
    // Only the valid instalment got a slip; the skipped ones left nothing in BOLETOS.
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLETOS")).toInt(), 1);

    // The client's open instalments leave the paid one out.
    const QList<int> open = OpenInstalmentsOfClient(fdb.db(), fdb.tr(), bia);
    // Open means unpaid: the zero, negative and NULL amounts are still listed even though they
    // cannot get a slip.
    EXPECT_EQ(open, (QList<int> {good, zero, negative, empty}));
}

TEST_F(SlipData, ARangeOfMonthsTakesTheInstalmentsDueInThoseMonths)
{
    const int caio = client(QStringLiteral("CAIO"), QStringLiteral("987654321"));
    const int c1 = seedContract(caio, 8);
    const int c2 = seedContract(caio, 9);
    QList<int> due;
    for (int m = 1; m <= 6; ++m)
        due << seedInstalment(c1, QDate(2027, m, m == 2 ? 28 : 1), 10);
    // Due on 31 March, on another contract of the same client: this checks that the range includes
    // its last day and that the client query spans contracts.
    const int otherContract = seedInstalment(c2, QDate(2027, 3, 31), 10);
    // FirstOfMonth and LastOfMonth widen any day to its whole month: 17 February gives 1 February,
    // and 2 March gives 31 March.
    const QDate from = FirstOfMonth(QDate(2027, 2, 17));
    const QDate to = LastOfMonth(QDate(2027, 3, 2));
    EXPECT_EQ(from, QDate(2027, 2, 1));
    EXPECT_EQ(to, QDate(2027, 3, 31));
    EXPECT_EQ(OpenInstalmentsOfClient(fdb.db(), fdb.tr(), caio, from, to),
              (QList<int> {due[1], due[2], otherContract}));
    EXPECT_EQ(OpenInstalmentsOfContract(fdb.db(), fdb.tr(), c1, from, to), (QList<int> {due[1], due[2]}));
    // An empty QDate leaves that end of the range open: no start here, and no end in the next
    // line.
    EXPECT_EQ(OpenInstalmentsOfContract(fdb.db(), fdb.tr(), c1, {}, QDate(2027, 1, 31)), QList<int> {due[0]});
    EXPECT_EQ(OpenInstalmentsOfContract(fdb.db(), fdb.tr(), c1, QDate(2027, 6, 1), {}), QList<int> {due[5]});
}

// A settings value that cannot form a slip makes IssueSlipRows throw, naming the field. No slip
// row is left behind.
TEST_F(SlipData, SettingsThatMakeNoSlipRefuseNamingTheField)
{
    const int p = seedInstalment(seedContract(client(QStringLiteral("DORA"), QStringLiteral("111444777")), 3),
                                 QDate(2027, 1, 10), 10);
    // A letter in the agency is what the refusal should point to.
    fdb.exec(QStringLiteral("UPDATE COBRANCA SET AGENCIA = '00A7'"));
    fdb.commit();
    try {
        IssueSlipRows(fdb.db(), {p});
        ADD_FAILURE() << "aceito";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Agência"))) << e.what();
    }
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLETOS")).toInt(), 0);
}

// Adds the Carne and Boleto templates, copied from the source tree into the template folder and
// catalogued under their types, so the print command can find them.
class SlipPrint : public SlipData
{
protected:
    void SetUp() override
    {
        SlipData::SetUp();
        if (HasFatalFailure()) return;
        for (const char *name : {"Carne", "Boleto"})
            ASSERT_TRUE(
                    QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/%1.rtm").arg(QLatin1String(name)),
                                templatePath(QLatin1String(name))));
        catalogue(QStringLiteral("Carne"), kTypeCarne);
        catalogue(QStringLiteral("Boleto"), kTypeBoleto);
    }
    QString pdf() const { return scratch() + QStringLiteral("/boletos.pdf"); }
    // Returns the exception's message, or "(aceito)" if the print went through. A request that was
    // wrongly accepted then shows up in the failure text instead of passing silently.
    QString refusal(const PrintRequest &r)
    {
        try {
            PrintReportToPdf(dm, r, pdf());
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(aceito)");
    }
};

TEST_F(SlipPrint, TheCarneOfAClientPrintsItsSlipsAndSaysWhichGotNone)
{
    const int eva = client(QStringLiteral("EVA NUNES"), QStringLiteral("321654987"));
    const int contract = seedContract(eva, 12);
    QList<int> parcels;
    for (int m = 1; m <= 4; ++m)
        parcels << seedInstalment(contract, QDate(2027, m, 10), 100 + m);
    const int none = seedInstalment(contract, QDate(2027, 5, 10), 0);
    QStringList notes;
    // The client goes in the seventh field of the request. The refusal cases show that supplying
    // it for a boleto is rejected as "--client".
    const int pages = PrintReportToPdf(dm, {kTypeCarne, QStringLiteral("Carne"), {}, {}, {}, {}, eva}, pdf(), &notes);
    // Five instalments, one with no amount: the four others fill two pages.
    EXPECT_EQ(pages, 2); // three slips a page
    const QString text = pdfText(pdf());
    for (const int p : parcels)
        EXPECT_TRUE(text.contains(collection::formattedLinhaDigitavel(current(p, "CODIGOBARRAS").toString())))
                << p << text.toStdString();
    EXPECT_EQ(notes.size(), 1);
    // The skipped instalment is reported as a note, not as an error, and the print still succeeds.
    EXPECT_TRUE(notes.value(0).contains(QStringLiteral("A parcela %1 não tem valor").arg(none)))
            << notes.join(u'\n').toStdString();

    // A range of months.
    notes.clear();
    EXPECT_EQ(PrintReportToPdf(
                      dm, {kTypeCarne, QStringLiteral("Carne"), QDate(2027, 2, 1), QDate(2027, 2, 28), {}, {}, eva},
                      pdf(), &notes),
              1);
    const QString february = pdfText(pdf());
    // The numbering counts all five instalments of the contract, so February's slip reads "2/5",
    // and January's "1/5" is absent.
    EXPECT_TRUE(february.contains(QStringLiteral("2/5"))) << february.toStdString();
    EXPECT_FALSE(february.contains(QStringLiteral("1/5"))) << february.toStdString();
    EXPECT_TRUE(notes.isEmpty());

    // One boleto.
    EXPECT_EQ(PrintReportToPdf(dm, {kTypeBoleto, QStringLiteral("Boleto"), {}, {}, {}, {}, {}, parcels[2]}, pdf()), 1);
    const QString one = pdfText(pdf());
    EXPECT_TRUE(one.contains(QStringLiteral("Recibo do Pagador")));
    EXPECT_TRUE(one.contains(collection::formattedLinhaDigitavel(current(parcels[2], "CODIGOBARRAS").toString())));
    // parcels[2] was seeded as 100 + 3, and it is printed with a decimal comma.
    EXPECT_TRUE(one.contains(QStringLiteral("103,00")));
}

TEST_F(SlipPrint, RequestsItCannotPrintAreRefusedInPortuguese)
{
    const int eva = client(QStringLiteral("EVA"), QStringLiteral("321654987"));
    const QDate d(2027, 1, 1);
    const struct
    {
        PrintRequest request;
        const char *expected;
    } cases[] = {
            {{kTypeCarne, QStringLiteral("Carne"), {}, {}, {}, {}, {}}, "Informe o cliente do carnê"},
            {{kTypeCarne, QStringLiteral("Carne"), {}, {}, {}, {}, 99999}, "O cliente 99999 não existe."},
            {{kTypeCarne, QStringLiteral("Carne"), d.addDays(1), d, {}, {}, eva}, "posterior"},
            {{kTypeCarne, QStringLiteral("Carne"), {}, {}, {}, {}, eva, 5}, "--instalment"},
            {{kTypeBoleto, QStringLiteral("Boleto"), {}, {}, {}, {}, {}}, "Informe a parcela do boleto"},
            {{kTypeBoleto, QStringLiteral("Boleto"), {}, {}, {}, {}, eva, 5}, "--client"},
            {{kTypeBoleto, QStringLiteral("Boleto"), d, d, {}, {}, {}, 5}, "--from/--to"},
            {{kTypeBoleto, QStringLiteral("Boleto"), {}, {}, {}, {}, {}, 99999}, "A parcela 99999 não existe."},
            {{kTypeBoleto, QStringLiteral("Carne"), {}, {}, {}, {}, {}, 5}, "não está cadastrado"},
    };
    // refusal runs again only to build the failure message, so a failing case prints twice.
    for (const auto &c : cases)
        EXPECT_TRUE(refusal(c.request).contains(QString::fromUtf8(c.expected)))
                << c.expected << " / " << refusal(c.request).toStdString();
    // No request, refused or not, left a PDF at the output path.
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

} // namespace reports::test

namespace reports::test {

// The bank's samples: real open instalments first, made-up amounts for the
// digits still missing, every general digit 1 to 9 and, where the layout has
// one, every free-field digit 0 to 9, at most twenty slips.
TEST_F(SlipData, BankSamplesCoverEveryCheckDigitFromRealAndMadeUpSlips)
{
    const int fia = client(QStringLiteral("FIA"), QStringLiteral("741852963"));
    const int contract = seedContract(fia, 40);
    const QDate today(2027, 1, 1);
    const QList<int> real {seedInstalment(contract, today.addDays(10), 55.1),
                           seedInstalment(contract, today.addDays(40), 55.1)};
    // Already past due on the sample date, so it must not become a sample.
    seedInstalment(contract, today.addDays(-10), 55.1); // overdue: not a sample
    const struct
    {
        const char *bank;
        const char *carteira;
        bool freeFieldDigit;
    } banks[] = {{"341", "109", true}, {"237", "09", false}};
    for (const auto &b : banks) {
        SCOPED_TRACE(b.bank);
        // Every bank gets the seven-digit account, and then bank 341 gets back the five-digit one,
        // so each layout receives an account it accepts.
        fdb.exec(QStringLiteral("UPDATE COBRANCA SET BANCO = '%1', CARTEIRA = '%2', CONTA = '1234567'")
                         .arg(QLatin1String(b.bank), QLatin1String(b.carteira)));
        if (QLatin1String(b.bank) == QLatin1String("341"))
            fdb.exec(QStringLiteral("UPDATE COBRANCA SET CONTA = '12345'"));
        fdb.commit();
        const BankSamples samples = IssueBankSamples(fdb.db(), today);
        EXPECT_EQ(samples.generalDigits, (QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(samples.freeFieldHasDigit, b.freeFieldDigit);
        EXPECT_EQ(samples.freeFieldDigits.size(), b.freeFieldDigit ? 10 : 0);
        EXPECT_LE(samples.rows.rows.size(), kMaxSamples);
        // Each sample is either a real instalment or a made-up amount, and each has one typed
        // line.
        EXPECT_EQ(samples.rows.rows.size(), samples.real + samples.madeUp);
        EXPECT_EQ(samples.lines.size(), samples.rows.rows.size());
        const collection::BankLayout *layout = collection::bankLayout(QString::fromLatin1(b.bank));
        ASSERT_NE(layout, nullptr);
        const std::optional<int> at = collection::freeFieldCheckPosition(*layout);
        QSet<int> general, free;
        for (int i = 0; i < samples.rows.rows.size(); ++i) {
            const QString code = samples.rows.value(i, QStringLiteral("CODIGO_BARRAS")).toString();
            ASSERT_EQ(code.size(), 44);
            EXPECT_EQ(code.left(3), QString::fromLatin1(b.bank));
            // The general check digit at position 4 is computed over the other 43 digits.
            EXPECT_EQ(code.at(4).digitValue(), collection::barcodeCheckDigit(code.left(4) + code.mid(5)));
            general << code.at(4).digitValue();
            if (at) {
                // The digit in the free field is the nosso número's own.
                EXPECT_EQ(code.at(19 + *at), samples.rows.value(i, QStringLiteral("NOSSO_NUMERO")).toString().back());
                free << code.at(19 + *at).digitValue();
            }
        }
        // Between them, the samples must show every general digit from 1 to 9, and every
        // free-field digit from 0 to 9 where there is one.
        EXPECT_EQ(general.size(), 9);
        EXPECT_EQ(free.size(), b.freeFieldDigit ? 10 : 0);
        const QStringList summary = samples.summary();
        EXPECT_TRUE(summary.join(u'\n').contains(QStringLiteral("Dígitos gerais cobertos: 1, 2, 3, 4, 5, 6, 7, 8, 9.")))
                << summary.join(u'\n').toStdString();
        EXPECT_EQ(summary.join(u'\n').contains(QStringLiteral("O campo livre deste banco não tem dígito verificador")),
                  !b.freeFieldDigit);
    }
    // The real instalments due from today on were used; the made-up slips are recorded nowhere.
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(DISTINCT CODPARCELACONTRATO) FROM BOLETOS")).toInt(), 2);
    for (const int p : real)
        EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLETOS WHERE CODPARCELACONTRATO = %1 AND SITUACAO "
                                            "= 'A'")
                                     .arg(p))
                          .toInt(),
                  1);
}

// No instalment is seeded in this test, so every sample is made up, and each one fills a page with
// its own payer receipt.
TEST_F(SlipPrint, TheBankSamplesPrintOnePerPage)
{
    int pages = 0;
    const BankSamples samples = PrintBankSamplesToPdf(dm, pdf(), &pages);
    EXPECT_EQ(pages, samples.rows.rows.size());
    EXPECT_EQ(samples.real, 0);
    const QString text = pdfText(pdf());
    // Counting the receipt heading per page ties the number of pages to the number of samples.
    EXPECT_EQ(text.count(QStringLiteral("Recibo do Pagador")), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("AMOSTRA 1"))) << text.left(2000).toStdString();
}

} // namespace reports::test
