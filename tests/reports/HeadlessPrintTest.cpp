// Printing a catalogued report to PDF without a screen, as velmora-admin
// print-report does: the request's checks, each type's data, the file.

#include "ReportsFixture.h"

#include "reports/HeadlessPrint.h"
#include "reports/ReportData.h"

#include "data/SchemaVersion.h"
#include "money/Money.h"

#include <QProcess>
#include <QRegularExpression>

namespace reports::test {

namespace {
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class HeadlessPrint : public ReportsFixture
{
protected:
    QString pdf() const { return scratch() + QStringLiteral("/saida.pdf"); }
    QString print(const PrintRequest &r)
    {
        QFile::remove(pdf());
        const int pages = PrintReportToPdf(dm, r, pdf());
        EXPECT_GT(pages, 0);
        return pdfText(pdf());
    }
    // The Portuguese text of a refused request.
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

TEST_F(HeadlessPrint, RefusesWhatItCannotPrintInPortuguese)
{
    writeTemplate(QStringLiteral("Caixa"), QStringLiteral("CONTASRECEBIDAS"), QStringLiteral("x"));
    catalogue(QStringLiteral("Caixa"), QStringLiteral("FRelCx"));
    struct Case
    {
        PrintRequest request;
        const char *expected;
    };
    const QDate d(2026, 1, 1);
    const Case cases[] = {
            {{QStringLiteral("FRelCaixa"), QStringLiteral("Caixa"), {}, {}, {}, {}, {}},
             "Tipo de relatório desconhecido"},
            {{QStringLiteral("FRelCx"), QStringLiteral("caixa"), {}, {}, {}, {}, {}}, "não está cadastrado"},
            {{QStringLiteral("FRelAniver"), QStringLiteral("Caixa"), {}, {}, 2, {}, {}}, "não tem relatórios"},
            {{QStringLiteral("FRelCTREC"), QStringLiteral("Caixa"), {}, {}, {}, {}, {}}, "não está cadastrado"},
            {{QStringLiteral("FRelCx"), QStringLiteral("Caixa"), d, {}, {}, {}, {}}, "Informe o período"},
            {{QStringLiteral("FRelCx"), QStringLiteral("Caixa"), d.addDays(1), d, {}, {}, {}}, "posterior"},
            {{QStringLiteral("FRelCx"), QStringLiteral("Caixa"), {}, {}, 2, {}, {}}, "--month"},
            {{QStringLiteral("FRelCx"), QStringLiteral("Caixa"), {}, {}, {}, {}, 7}, "--client"},
            {{QStringLiteral("FRelAniver"), QStringLiteral("Caixa"), {}, {}, 13, {}, {}}, "mês"},
            {{QStringLiteral("FRelAniver"), QStringLiteral("Caixa"), {}, {}, {}, 3, {}}, "--day"},
            {{QStringLiteral("CONVENIADOS"), QStringLiteral("Caixa"), d, d, {}, {}, {}}, "--from/--to"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(refusal(c.request).contains(QString::fromUtf8(c.expected)))
                << c.expected << " / " << refusal(c.request).toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf()));

    // A damaged template names its file.
    QFile f(templatePath(QStringLiteral("Caixa")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report formatVersion=\"2\"><data");
    f.close();
    EXPECT_TRUE(refusal({QStringLiteral("FRelCx"), QStringLiteral("Caixa"), {}, {}, {}, {}, {}})
                        .contains(QStringLiteral("Caixa.rtm")));
}

TEST_F(HeadlessPrint, CashOfThePeriodWithItsTotals)
{
    const int c = seedContract(seedClient(QStringLiteral("ANA LIMA")), 3);
    seedReceipt(seedInstalment(c, QDate(2026, 3, 1), 1200.5), QDate(2026, 3, 10), 1200.5);
    seedReceipt(seedInstalment(c, QDate(2026, 4, 1), 99.99), QDate(2026, 4, 2), 99.99);
    seedReceipt(seedInstalment(c, QDate(2026, 5, 1), 7), QDate(2026, 5, 2), 7); // outside
    seedCash(QStringLiteral("TAXA BANCARIA"), 10.25, QStringLiteral("S"), QDate(2026, 3, 15));
    report::ReportTemplate t = report::ReportTemplate::blank();
    t.page.paper = report::Paper::A4;
    t.page.orientation = report::Orientation::Portrait;
    t.data.pipeline = QStringLiteral("CONTASRECEBIDAS");
    report::Element e;
    e.rect = QRectF(0, 0, 180, 5);
    e.text = QStringLiteral("[CONTASRECEBIDAS.NOME] [CONTASRECEBIDAS.VALORPAGO]");
    e.format = QStringLiteral("###,##0.00");
    t.data.detail.height = 6;
    t.data.detail.elements.push_back(e);
    report::Band s;
    s.kind = report::BandKind::Summary;
    s.height = 6;
    report::Element total = e;
    total.text = QStringLiteral("Total recebido [Sum([CONTASRECEBIDAS.VALORPAGO], Report)]");
    s.elements.push_back(total);
    t.summary = s;
    report::saveTemplate(t, templatePath(QStringLiteral("Caixa")));
    catalogue(QStringLiteral("Caixa"), QStringLiteral("FRelCx"));

    const QString text = print(
            {QStringLiteral("FRelCx"), QStringLiteral("Caixa"), QDate(2026, 3, 1), QDate(2026, 4, 30), {}, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("ANA LIMA 1.200,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ANA LIMA 99,99"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("7,00"))) << text.toStdString();
    const QString expected = money::display(money::add(*money::held(1200.5), *money::held(99.99)));
    EXPECT_TRUE(text.contains(QStringLiteral("Total recebido ") + expected)) << text.toStdString();
}

TEST_F(HeadlessPrint, TheSearchTypesStandInForTheirWindows)
{
    const int ana = seedClient(QStringLiteral("ANA"), QDate(), QStringLiteral("N"), QStringLiteral("3221-0001"));
    const int bia = seedClient(QStringLiteral("BIA"), QDate(), QStringLiteral("N"), QStringLiteral("3221-0002"));
    seedInstalment(seedContract(ana, 1), QDate(2026, 2, 10), 10);
    const int pb = seedInstalment(seedContract(bia, 2), QDate(2026, 3, 10), 20);
    seedReceipt(pb, QDate(2026, 3, 11), 20);
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (8001, 'Zeca Ortopedia')"));
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (8002, 'Alba Clinica')"));
    fdb.commit();
    writeTemplate(QStringLiteral("Abertas"), QStringLiteral("CONTAS_RECEBER"),
                  QStringLiteral("Aberta [CONTAS_RECEBER.NOME] fone [DADOS_PESSOA.FONE]"));
    catalogue(QStringLiteral("Abertas"), QStringLiteral("CONTAS_RECEBER"));
    writeTemplate(QStringLiteral("Recebidas"), QStringLiteral("CONTAS_RECEBIDAS"),
                  QStringLiteral("Recebida [CONTAS_RECEBIDAS.NOME] fone [DADOS_PESSOA.FONE]"));
    catalogue(QStringLiteral("Recebidas"), QStringLiteral("CONTAS_RECEBIDAS"));
    writeTemplate(QStringLiteral("Lista"), QStringLiteral("CONVENIADOS"),
                  QStringLiteral("Conveniado [CONVENIADOS.NOME]"));
    catalogue(QStringLiteral("Lista"), QStringLiteral("CONVENIADOS"));

    QString text = print({QStringLiteral("CONTAS_RECEBER"), QStringLiteral("Abertas"), {}, {}, {}, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Aberta ANA fone 3221-0001"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Aberta BIA"))) << text.toStdString(); // received
    text = print({QStringLiteral("CONTAS_RECEBER"),
                  QStringLiteral("Abertas"),
                  QDate(2026, 3, 1),
                  QDate(2026, 3, 31),
                  {},
                  {},
                  {}});
    EXPECT_FALSE(text.contains(QStringLiteral("Aberta ANA"))) << text.toStdString(); // due in February
    text = print({QStringLiteral("CONTAS_RECEBIDAS"),
                  QStringLiteral("Recebidas"),
                  QDate(2026, 3, 1),
                  QDate(2026, 3, 31),
                  {},
                  {},
                  {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Recebida BIA fone 3221-0002"))) << text.toStdString();
    text = print({QStringLiteral("CONVENIADOS"), QStringLiteral("Lista"), {}, {}, {}, {}, {}});
    EXPECT_LT(text.indexOf(QStringLiteral("Alba Clinica")), text.indexOf(QStringLiteral("Zeca Ortopedia")));
    EXPECT_GE(text.indexOf(QStringLiteral("Alba Clinica")), 0) << text.toStdString();
}

TEST_F(HeadlessPrint, AReportWithNoPagesWritesNoFile)
{
    report::ReportTemplate t = report::ReportTemplate::blank();
    t.data.pipeline = QStringLiteral("ANIVERSARIANTES");
    t.printWhenEmpty = false;
    report::saveTemplate(t, templatePath(QStringLiteral("Vazio")));
    catalogue(QStringLiteral("Vazio"), QStringLiteral("FRelAniver"));
    QFile::remove(pdf());
    EXPECT_EQ(PrintReportToPdf(dm, {QStringLiteral("FRelAniver"), QStringLiteral("Vazio"), {}, {}, 2, 29, {}}, pdf()),
              0);
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

// The receipt through the ready-made template, as the console prints it
// after "Receber": the current receipt of an instalment, or a paid cash entry.
TEST_F(HeadlessPrint, TheReceiptShowsTheAmountInWordsAndWhoPaid)
{
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Recibo.rtm"),
                            templatePath(QStringLiteral("Recibo"))));
    catalogue(QStringLiteral("Recibo"), QStringLiteral("RECIBO"));
    const int contrato = seedContract(seedClient(QStringLiteral("MARIA D'ÁVILA")), 4321);
    const int parcela = seedInstalment(contrato, QDate(2026, 3, 10), 1300);
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET MES = 'Março' WHERE CODPARCELACONTRATO = %1").arg(parcela));
    // A first receipt reversed, then the one in force.
    seedReceipt(parcela, QDate(2026, 3, 12), 999.99);
    fdb.exec(QStringLiteral("UPDATE RECEBIMENTOS SET DATAEXTORNO = '2026-03-13' WHERE CODPARCELACONTRATO = %1")
                     .arg(parcela));
    seedReceipt(parcela, QDate(2026, 3, 15), 1234.56);
    const int unpaid = seedInstalment(contrato, QDate(2026, 4, 10), 80);

    PrintRequest r {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    r.instalment = parcela;
    QString text = print(r).simplified();
    for (const char *expected :
         {"MARIA D'ÁVILA", "R$ 1.234,56", "(mil duzentos e trinta e quatro reais e cinquenta e seis centavos)",
          "parcela de Março do contrato nº 4321", "vencimento em 10/03/2026", "15 de março de 2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("999,99"))) << text.toStdString(); // the reversed receipt

    const int entry = nextKey() + 1; // seedCash takes the next key
    seedCash(QStringLiteral("TAXA DE INSCRIÇÃO"), 100.005, QStringLiteral("S"), QDate(2026, 5, 2));
    PrintRequest cash {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    cash.cashEntry = entry;
    text = print(cash).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 100,01 (cem reais e um centavo), referente a TAXA DE INSCRIÇÃO")))
            << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("MARIA"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Contrato:"))) << text.toStdString();

    // Nothing to print: said in Portuguese, no file.
    QFile::remove(pdf());
    PrintRequest none = r;
    none.instalment = unpaid;
    EXPECT_TRUE(refusal(none).contains(QStringLiteral("não tem recebimento em vigor"))) << refusal(none).toStdString();
    seedCash(QStringLiteral("EM ABERTO"), 5, QStringLiteral("N"), QDate(2026, 5, 2));
    none = cash;
    none.cashEntry = entry + 1;
    EXPECT_TRUE(refusal(none).contains(QStringLiteral("não está recebido"))) << refusal(none).toStdString();
    none = r;
    none.instalment.reset();
    EXPECT_TRUE(refusal(none).contains(QStringLiteral("Informe o recibo"))) << refusal(none).toStdString();
    none.instalment = parcela;
    none.cashEntry = entry;
    EXPECT_TRUE(refusal(none).contains(QStringLiteral("Informe o recibo"))) << refusal(none).toStdString();
    PrintRequest other {QStringLiteral("FRelAniver"), QStringLiteral("Recibo"), {}, {}, 2, {}, {}};
    other.instalment = parcela;
    EXPECT_TRUE(refusal(other).contains(QStringLiteral("--instalment"))) << refusal(other).toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

// Every type of the catalogue prints headless; the cash history's list is
// the window's: the rows written in the period, of every user and kind.
TEST_F(HeadlessPrint, TheCashHistoryPrintsThePeriodsRows)
{
    EXPECT_TRUE(ReportTypes().contains(kTypeHistoricoCaixa));
    writeTemplate(QStringLiteral("Historico"), kTypeHistoricoCaixa,
                  QStringLiteral("Linha [HISTORICO_CAIXA.TIPO] - [HISTORICO_CAIXA.DESCRICAO]"));
    catalogue(QStringLiteral("Historico"), kTypeHistoricoCaixa);
    seedCash(QStringLiteral("ALUGUEL DA SALA"), 350, QStringLiteral("S"), QDate::currentDate());

    const QDate today = QDate::currentDate();
    PrintRequest r {kTypeHistoricoCaixa, QStringLiteral("Historico"), today, today, {}, {}, {}};
    QString text = print(r);
    EXPECT_TRUE(text.contains(QStringLiteral("Linha LANCAMENTO CAIXA - ALUGUEL DA SALA"))) << text.toStdString();
    // Without a period: today, as the window opens.
    text = print({kTypeHistoricoCaixa, QStringLiteral("Historico"), {}, {}, {}, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("ALUGUEL DA SALA"))) << text.toStdString();
    // A period without that day has no such row.
    r.from = r.to = today.addDays(-3);
    QFile::remove(pdf());
    PrintReportToPdf(dm, r, pdf());
    EXPECT_FALSE(pdfText(pdf()).contains(QStringLiteral("ALUGUEL"))) << pdfText(pdf()).toStdString();
    // Options of other types are refused.
    EXPECT_TRUE(refusal({kTypeHistoricoCaixa, QStringLiteral("Historico"), {}, {}, 3, {}, {}})
                        .contains(QStringLiteral("--month")));
}

// A client, instalment or cash entry that is not there is refused with its
// code, as the windows refuse it, and no file is written.
TEST_F(HeadlessPrint, RefusesAClientInstalmentOrCashEntryThatDoesNotExist)
{
    writeTemplate(QStringLiteral("Ficha"), QStringLiteral("CLIENTES"), QStringLiteral("Cliente [CLIENTES.NOME]"));
    catalogue(QStringLiteral("Ficha"), kTypeClientes);
    writeTemplate(QStringLiteral("Recibo"), kTypeRecibo, QStringLiteral("Recibo [RECIBO.NUMERO]"));
    catalogue(QStringLiteral("Recibo"), kTypeRecibo);
    const int ana = seedClient(QStringLiteral("ANA"));
    const int gone = seedClient(QStringLiteral("DESCARTADA"), QDate(), QStringLiteral("S"));
    const int parcela = seedInstalment(seedContract(ana, 7), QDate(2026, 3, 10), 50);
    const int openEntry = nextKey() + 1; // seedCash takes the next key
    seedCash(QStringLiteral("EM ABERTO"), 5, QStringLiteral("N"), QDate(2026, 5, 2));

    struct Case
    {
        PrintRequest request;
        QString expected;
    };
    PrintRequest client {kTypeClientes, QStringLiteral("Ficha"), {}, {}, {}, {}, {}};
    PrintRequest instalment {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    PrintRequest cash = instalment;
    std::vector<Case> cases;
    client.client = 99999;
    cases.push_back({client, QStringLiteral("O cliente 99999 não existe.")});
    client.client = gone;
    cases.push_back({client, QStringLiteral("O cliente %1 está descartado").arg(gone)});
    instalment.instalment = 99999;
    cases.push_back({instalment, QStringLiteral("A parcela 99999 não existe.")});
    instalment.instalment = parcela;
    cases.push_back({instalment, QStringLiteral("A parcela %1 não tem recebimento em vigor").arg(parcela)});
    cash.cashEntry = 99999;
    cases.push_back({cash, QStringLiteral("O lançamento de caixa 99999 não existe.")});
    cash.cashEntry = openEntry;
    cases.push_back({cash, QStringLiteral("O lançamento de caixa %1 não está recebido").arg(openEntry)});
    QFile::remove(pdf());
    for (const Case &c : cases)
        EXPECT_TRUE(refusal(c.request).contains(c.expected))
                << c.expected.toStdString() << " / " << refusal(c.request).toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf()));

    // The client that is there prints.
    client.client = ana;
    EXPECT_TRUE(print(client).contains(QStringLiteral("Cliente ANA")));
}

// The ready-made headers show what was asked for, also when nothing was found.
TEST_F(HeadlessPrint, TheReadyMadeHeadersShowTheChoices)
{
    for (const char *name : {"Caixa do Periodo", "Aniversariantes"})
        ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/%1.rtm").arg(QLatin1String(name)),
                                templatePath(QString::fromLatin1(name))));
    catalogue(QStringLiteral("Caixa do Periodo"), kTypeCaixa);
    catalogue(QStringLiteral("Aniversariantes"), kTypeAniversariantes);
    seedCash(QStringLiteral("TAXA"), 10, QStringLiteral("S"), QDate(2026, 11, 5));

    QString text = print(
            {kTypeCaixa, QStringLiteral("Caixa do Periodo"), QDate(2026, 11, 1), QDate(2026, 12, 31), {}, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/11/2026 a 31/12/2026"))) << text.toStdString();
    text = print({kTypeCaixa, QStringLiteral("Caixa do Periodo"), QDate(2025, 1, 1), QDate(2025, 1, 31), {}, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/01/2025 a 31/01/2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TAXA")));

    text = print({kTypeAniversariantes, QStringLiteral("Aniversariantes"), {}, {}, 2, 29, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Aniversariantes de Fevereiro, dia 29"))) << text.toStdString();
    text = print({kTypeAniversariantes, QStringLiteral("Aniversariantes"), {}, {}, 7, {}, {}});
    EXPECT_TRUE(text.contains(QStringLiteral("Aniversariantes de Julho"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(", dia"))) << text.toStdString();
}

// One numbering for receipts: an instalment's receipt and a cash entry with
// the same key get different numbers; each print is recorded; a reprint
// keeps the number and says which copy it is.
TEST_F(HeadlessPrint, ReceiptsHaveOneNumberingAndAReprintIsASecondCopy)
{
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Recibo.rtm"),
                            templatePath(QStringLiteral("Recibo"))));
    catalogue(QStringLiteral("Recibo"), kTypeRecibo);
    const int parcela =
            seedInstalment(seedContract(seedClient(QStringLiteral("ANA PAGADORA")), 42), QDate(2026, 3, 10), 80);
    // The receipt and the cash entry share their key, 7777.
    fdb.exec(QStringLiteral("INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO) VALUES "
                            "(7777, %1, '2026-03-11', 80)")
                     .arg(parcela));
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = 'S' WHERE CODPARCELACONTRATO = %1").arg(parcela));
    fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO, DATAPGTO) VALUES "
                            "(7777, '2026-03-11', 25, 'TAXA DE CADASTRO', '+', 'S', '2026-03-11')"));
    fdb.commit();
    PrintRequest instalment {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    instalment.instalment = parcela;
    PrintRequest cash {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    cash.cashEntry = 7777;

    static const QRegularExpression numberRe(QStringLiteral("Nº (\\d+)"));
    auto number = [](const QString &text) { return numberRe.match(text).captured(1); };
    const QString first = print(instalment).simplified();
    const QString other = print(cash).simplified();
    ASSERT_FALSE(number(first).isEmpty()) << first.toStdString();
    ASSERT_FALSE(number(other).isEmpty()) << other.toStdString();
    EXPECT_NE(number(first), number(other));
    EXPECT_FALSE(first.contains(QStringLiteral("ª via"))) << first.toStdString();
    EXPECT_FALSE(other.contains(QStringLiteral("ª via"))) << other.toStdString();

    // Reprints: the same number, "2ª via", then "3ª via".
    const QString second = print(instalment).simplified();
    EXPECT_EQ(number(second), number(first));
    EXPECT_TRUE(second.contains(QStringLiteral("2ª via"))) << second.toStdString();
    const QString third = print(instalment).simplified();
    EXPECT_EQ(number(third), number(first));
    EXPECT_TRUE(third.contains(QStringLiteral("3ª via"))) << third.toStdString();

    // The record: number, copy, what it is for, who and when.
    const QString rows =
            committed(QStringLiteral(
                              "SELECT LIST(NUMERO || '/' || VIA || '/' || ORIGEM || '/' || COALESCE(CODRECEBIMENTO, "
                              "CODMOVCX) || '/' || DESCRICAO, '|') FROM (SELECT * FROM RECIBOS_EMITIDOS ORDER "
                              "BY CODRECIBOEMITIDO)"))
                    .toString();
    EXPECT_EQ(rows,
              QStringLiteral("%1/1/P/7777/Parcela de X do contrato 42 - ANA PAGADORA|%2/1/C/7777/TAXA DE "
                             "CADASTRO|%1/2/P/7777/Parcela de X do contrato 42 - ANA PAGADORA|%1/3/P/7777/Parcela "
                             "de X do contrato 42 - ANA PAGADORA")
                      .arg(number(first), number(other)));
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("USUARIO IS NULL OR DATAHORA IS NULL")),
              0);

    // The cash entry reversed and paid again on another day is another receipt.
    fdb.exec(QStringLiteral("UPDATE MOVCAIXADIA SET PAGO = 'N' WHERE CODMOVCX = 7777"));
    fdb.exec(QStringLiteral("UPDATE MOVCAIXADIA SET PAGO = 'S', DATAPGTO = '2026-04-02' WHERE CODMOVCX = 7777"));
    fdb.commit();
    const QString again = print(cash).simplified();
    EXPECT_FALSE(again.contains(QStringLiteral("ª via"))) << again.toStdString();
    EXPECT_NE(number(again), number(other));
    EXPECT_NE(number(again), number(first));

    // Nobody changes or removes the record.
    EXPECT_ANY_THROW(fdb.exec(QStringLiteral("UPDATE RECIBOS_EMITIDOS SET VIA = 9")));
    fdb.commit();
    EXPECT_ANY_THROW(fdb.exec(QStringLiteral("DELETE FROM RECIBOS_EMITIDOS")));
    fdb.commit();
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("1 = 1")), 5);
}

// A database not yet upgraded prints receipts as before: numbered by their
// own keys, nothing recorded, no copy number.
TEST_F(HeadlessPrint, AnOlderDatabasePrintsReceiptsAsBefore)
{
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Recibo.rtm"),
                            templatePath(QStringLiteral("Recibo"))));
    catalogue(QStringLiteral("Recibo"), kTypeRecibo);
    const int parcela = seedInstalment(seedContract(seedClient(QStringLiteral("BIA")), 9), QDate(2026, 3, 10), 80);
    fdb.exec(QStringLiteral("INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO) VALUES "
                            "(6543, %1, '2026-03-11', 80)")
                     .arg(parcela));
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = 'S' WHERE CODPARCELACONTRATO = %1").arg(parcela));
    fdb.exec(QStringLiteral("UPDATE VERSAO_ESQUEMA SET VERSAO = %1").arg(schema::kReceiptRecordVersion - 1));
    fdb.commit();
    PrintRequest r {kTypeRecibo, QStringLiteral("Recibo"), {}, {}, {}, {}, {}};
    r.instalment = parcela;
    for (int i = 0; i < 2; ++i) {
        const QString text = print(r).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Nº 6543"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ª via"))) << text.toStdString();
    }
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("1 = 1")), 0);
}

} // namespace reports::test
