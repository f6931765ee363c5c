// The report host and the data each report hands to its templates, without a screen.

#include "ReportsFixture.h"

#include "reports/ReportData.h"
#include "reports/SearchPrint.h"
#include "reports/UBuilder.h"

#include "platform/Ufuncoes.h"

#include <QFile>

namespace reports::test {

using ReportHost = ReportsFixture;

namespace {
// Reads one field from every row as text, starting at the first row. The query is left at eof
// afterwards, so a test that needs the master on a given row must locate it again. An empty query
// gives an empty list.
QStringList column(sql::Query &q, const QString &field)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(field).asString();
    return out;
}

// Prepares the report and joins the text of each page with newlines. Any error raised while
// preparing reaches the caller, which is what the search-print test relies on with
// EXPECT_ANY_THROW.
QString allText(report::Reporter &r)
{
    const auto pages = r.prepare();
    QStringList out;
    for (int i = 0; i < int(pages->pages.size()); ++i)
        out << pages->pageText(i);
    return out.join(QLatin1Char('\n'));
}
} // namespace

// A fresh host has fourteen detail pipelines numbered from 1, six independent ones, the company
// pipeline with its query open, two text pipelines and the default template RELPADRAO.rtm on the
// screen device.
TEST_F(ReportHost, StartsWithTheInitialPipelineNamesAndTheCompany)
{
    TFBuilder host(dm);
    EXPECT_EQ(host.PipeMaster().name(), QStringLiteral("Vazio"));
    const char *details[] = {"Vazio1", "Vazio2", "Vazio3", "Vazio4",  "Vazio5",  "Vazio6", "Pipe7",
                             "Pipe8",  "Pipe9",  "Pipe10", "Pipe101", "Pipe102", "PIPE13", "Pipe14"};
    // The slots are numbered 1 to 14 but the table is zero-based, hence details[i - 1]; streaming
    // i shows which slot failed.
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(host.Pipe(i).name(), QString::fromLatin1(details[i - 1])) << i;
    const char *independents[] = {"Vazio7", "Vazio8", "PipeId3", "PIPEID4", "PIPEID5", "PIPEID6"};
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(host.PipeId(i).name(), QString::fromLatin1(independents[i - 1])) << i;
    EXPECT_EQ(host.Empresa.pipe.name(), QStringLiteral("Empresa"));
    EXPECT_TRUE(host.QEmpresa().isActive());
    EXPECT_EQ(host.PipeTexto.name(), QStringLiteral("PipeText"));
    EXPECT_EQ(host.PipeTexto2.name(), QStringLiteral("PipeText1"));
    EXPECT_EQ(host.PipeTexto2.separator(), QLatin1Char(';'));
    EXPECT_EQ(host.PipeDataCheque.name(), QStringLiteral("PipeDataCheque"));
    EXPECT_EQ(host.Report.templateFileName(), reportsDir() + QStringLiteral("RELPADRAO.rtm"));
    EXPECT_EQ(host.Report.deviceType(), QStringLiteral("Screen"));
    // Q has no slot past the fourteen details.
    EXPECT_THROW(host.Q(15), std::out_of_range);
}

// Loading text a second time replaces the export file instead of adding to it, and renames the
// text pipeline.
TEST_F(ReportHost, LoadTextPipelineTwiceLeavesOneLineTheSecondText)
{
    TFBuilder host(dm);
    host.LoadTextPipeline(QStringLiteral("primeira, linha"), QStringLiteral("Um"));
    const QString text = LongDateText(QDate(2026, 12, 9));
    host.LoadTextPipeline(text, QStringLiteral("Data"));
    // Only the second text is in the file, ended by CRLF, so the first load's line is gone.
    EXPECT_EQ(readAll(Paths::exportFile()), (text + QStringLiteral("\r\n")).toUtf8());
    EXPECT_TRUE(Paths::exportFile().startsWith(scratch() + QStringLiteral("/cache/")));
    EXPECT_EQ(host.PipeTexto.name(), QStringLiteral("Data"));
    // The weekday lands in "Dados", the rest of the date in "Dados1".
    host.PipeTexto.first();
    // Asserted so that the field reads below never run on an empty pipeline.
    ASSERT_FALSE(host.PipeTexto.eof());
    EXPECT_EQ(host.PipeTexto.value(QStringLiteral("Dados")).toString(), QStringLiteral("Quarta-Feira"));
    EXPECT_EQ(host.PipeTexto.value(QStringLiteral("Dados1")).toString().trimmed(),
              QStringLiteral("9 de Dezembro de 2026"));
    // Exactly one record: the single line written.
    host.PipeTexto.next();
    EXPECT_TRUE(host.PipeTexto.eof());
}

TEST_F(ReportHost, LoadTextPipelineThatCannotWriteSaysSo)
{
    TFBuilder host(dm);
    // The cache folder is a file: nothing can be written under it.
    QFile blocker(scratch() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // XDG_CACHE_HOME points at a plain file, so no cache directory can be created under it. The
    // error that follows must name Exporta.txt.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName()));
    try {
        host.LoadTextPipeline(QStringLiteral("x"), QStringLiteral("Data"));
        // Reached only if LoadTextPipeline returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Exporta.txt"))) << e.what();
    }
}

TEST_F(ReportHost, ClientsAreEveryClientNotInTheBinOrOnlyTheSelectedOneWithTheirDetails)
{
    const int ana = seedClient(QStringLiteral("ANA"), QDate(1980, 3, 1));
    // An empty bin flag counts as not in the bin, just like "N".
    const int bia = seedClient(QStringLiteral("BIA"), QDate(1990, 5, 2), QString());
    seedClient(QStringLiteral("CAIO"), QDate(1970, 1, 1), QStringLiteral("S")); // in the bin
    const int contrato = seedContract(bia, 77);
    seedInstalment(contrato, QDate(2026, 1, 10), 50);
    seedInstalment(contrato, QDate(2026, 2, 10), 50);
    // A beneficiary for BIA only, so the detail pipelines can be told apart per client.
    fdb.exec(QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO) "
                            "VALUES (8001, %1, 'FILHA DA BIA', 'FILHA')")
                     .arg(bia));
    fdb.commit();

    TFBuilder host(dm);
    // With no client given, every client not in the bin is listed. Here that is ANA and BIA, not
    // CAIO.
    PrepareClientsData(host, std::nullopt, QDate(2026, 12, 9));
    EXPECT_EQ(host.PipeMaster().name(), QStringLiteral("CLIENTES"));
    QStringList names = column(host.QMaster(), QStringLiteral("NOME"));
    // Sorted because the test does not fix the master's order.
    names.sort();
    EXPECT_EQ(names, (QStringList {"ANA", "BIA"}));
    const char *pipes[] = {"Docs", "Beneficiarios", "Carteirinha", "Parcelas"};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(host.Pipe(i).name(), QString::fromLatin1(pipes[i - 1]));
    EXPECT_EQ(host.PipeTexto.name(), QStringLiteral("Data"));
    // The details follow the client the master is on.
    ASSERT_TRUE(host.QMaster().locate(QStringLiteral("CODPESSOA"), bia));
    EXPECT_EQ(column(host.Q(2), QStringLiteral("NOME")), QStringList {QStringLiteral("FILHA DA BIA")});
    // BIA's two instalments, both from the one contract.
    EXPECT_EQ(host.Q(4).recordCount(), 2);
    EXPECT_EQ(host.Q(1).fieldByName(QStringLiteral("CODPESSOA")).asInteger(), bia);
    ASSERT_TRUE(host.QMaster().locate(QStringLiteral("CODPESSOA"), ana));
    // ANA has no beneficiaries and no instalments, so her detail queries are empty.
    EXPECT_TRUE(host.Q(2).isEmpty());
    EXPECT_TRUE(host.Q(4).isEmpty());

    // Passing a client code narrows the same host's master to that one client.
    PrepareClientsData(host, bia, QDate(2026, 12, 9));
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("NOME")), QStringList {QStringLiteral("BIA")});
}

// Birthdays are matched on the month, and on the day only when a day is given. March 29 stays out
// of February even though it shares the day number.
TEST_F(ReportHost, BirthdaysOfAMonthOrOfOneDayByFullBirthDate)
{
    seedClient(QStringLiteral("BISSEXTO 1984"), QDate(1984, 2, 29));
    seedClient(QStringLiteral("BISSEXTO 1960"), QDate(1960, 2, 29));
    seedClient(QStringLiteral("FEVEREIRO 1"), QDate(1999, 2, 1));
    seedClient(QStringLiteral("MARCO 29"), QDate(1984, 3, 29));
    TFBuilder host(dm);
    PrepareBirthdayData(host, 2, std::nullopt);
    EXPECT_EQ(host.PipeMaster().name(), QStringLiteral("ANIVERSARIANTES"));
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("NOME")),
              (QStringList {"BISSEXTO 1960", "BISSEXTO 1984", "FEVEREIRO 1"}));
    // Day 29 of February keeps only the two leap-day births, whatever their year.
    PrepareBirthdayData(host, 2, 29);
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("NOME")), (QStringList {"BISSEXTO 1960", "BISSEXTO 1984"}));
    PrepareBirthdayData(host, 3, std::nullopt);
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("NOME")), QStringList {QStringLiteral("MARCO 29")});
}

// Receipts are limited to their payment date within the period. Cash movements are limited to paid
// ones ("S") dated within it.
TEST_F(ReportHost, CashIsTheReceiptsAndThePaidMovementsOfTheWholePeriod)
{
    const int c = seedContract(seedClient(QStringLiteral("ANA")), 1);
    seedReceipt(seedInstalment(c, QDate(2026, 3, 1), 40), QDate(2026, 3, 5), 40);
    // Paid 41 on a 40 instalment: the master lists VALORPAGO, the amount paid, not the instalment
    // value.
    seedReceipt(seedInstalment(c, QDate(2026, 4, 1), 40), QDate(2026, 4, 5), 41);
    // Paid on 5 May, outside the 1 March to 30 April period.
    seedReceipt(seedInstalment(c, QDate(2026, 5, 1), 40), QDate(2026, 5, 5), 42); // after the period
    seedCash(QStringLiteral("ALUGUEL"), 100, QStringLiteral("S"), QDate(2026, 3, 31));
    seedCash(QStringLiteral("LUZ"), 10, QStringLiteral("S"), QDate(2026, 3, 2));
    // Not paid ("N"), so excluded even though it is inside the period.
    seedCash(QStringLiteral("EM ABERTO"), 7, QStringLiteral("N"), QDate(2026, 3, 3));
    seedCash(QStringLiteral("DEPOIS"), 9, QStringLiteral("S"), QDate(2026, 6, 1));
    TFBuilder host(dm);
    PrepareCashData(host, QDate(2026, 3, 1), QDate(2026, 4, 30));
    EXPECT_EQ(host.PipeMaster().name(), QStringLiteral("CONTASRECEBIDAS"));
    EXPECT_EQ(host.Pipe(1).name(), QStringLiteral("MOVCX"));
    // Values compare as text, so 40 comes back as "40".
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("VALORPAGO")), (QStringList {"40", "41"}));
    // Whatever row the master is on, the movements are those of the period.
    for (host.QMaster().first(); !host.QMaster().eof(); host.QMaster().next())
        EXPECT_EQ(column(host.Q(1), QStringLiteral("DESCRICAO")), (QStringList {"LUZ", "ALUGUEL"}));

    // Reusing the host for April to May drops the March receipt and adds the May one.
    PrepareReceivedData(host, QDate(2026, 4, 1), QDate(2026, 5, 31));
    EXPECT_EQ(column(host.QMaster(), QStringLiteral("VALORPAGO")), (QStringList {"41", "42"}));
}

// Accepts a real dd/MM/yyyy date. Blank masks, an empty string and impossible dates throw
// invalid_argument with the field's label in the message.
TEST(PeriodDate, ReadsTheTypedDateOrNamesTheField)
{
    EXPECT_EQ(PeriodDate(QStringLiteral("29/02/2024"), QStringLiteral("data inicial")), QDate(2024, 2, 29));
    for (const char *bad : {"  /  /    ", "__/__/____", "", "31/02/2026", "99/99/9999"}) {
        try {
            PeriodDate(QString::fromLatin1(bad), QStringLiteral("data final"));
            ADD_FAILURE() << bad << ": accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("data final"))) << e.what();
        }
    }
}

TEST_F(ReportHost, SearchPrintReadsTheCallersRowsAndLeavesThemWhereTheyWere)
{
    const int ana = seedClient(QStringLiteral("ANA"), QDate(), QStringLiteral("N"), QStringLiteral("1111-1111"));
    const int bia = seedClient(QStringLiteral("BIA"), QDate(), QStringLiteral("N"), QStringLiteral("2222-2222"));
    seedInstalment(seedContract(ana, 1), QDate(2026, 1, 10), 10);
    seedInstalment(seedContract(bia, 2), QDate(2026, 1, 11), 20);
    writeTemplate(QStringLiteral("Lista"), QStringLiteral("CONTAS_RECEBER"),
                  QStringLiteral("[CONTAS_RECEBER.NOME] fone [DADOS_PESSOA.FONE] empresa [Empresa1.FILIAL]"));
    // Receivables are ordered by name and the cursor is left on the last row, BIA, so the test can
    // check it is restored after printing.
    dm.PrepareOpenReceivables(QString(), QStringLiteral("ORDER BY NOME"));
    dm.QContasReceber.open();
    dm.QContasReceber.last();

    SearchPrintReport print(dm);
    // Before any source is set, the form's person pipeline is named Empresa1.
    EXPECT_EQ(print.Pipe1.name(), QStringLiteral("Empresa1"));
    print.SetReportSource(&dm.DsContasReceber, QStringLiteral("CONTAS_RECEBER"));
    EXPECT_EQ(print.reportType(), QStringLiteral("CONTAS_RECEBER"));
    EXPECT_EQ(print.PipeMaster.name(), QStringLiteral("CONTAS_RECEBER"));
    // Setting the source opens QRelatorios.
    EXPECT_TRUE(dm.QRelatorios.isActive());
    // Linking a person pipeline renames Pipe1 to the given name, so Empresa1 disappears.
    print.LinkPersonPipeline(&dm.DsContasReceber, QStringLiteral("DADOS_PESSOA"));
    EXPECT_EQ(print.Pipe1.name(), QStringLiteral("DADOS_PESSOA"));
    print.Report.setTemplateFileName(templatePath(QStringLiteral("Lista")));
    print.Report.loadTemplate();
    // "Empresa1" is no longer there once renamed: the template names a pipeline that is not offered.
    EXPECT_ANY_THROW(allText(print.Report));

    // The same template without the Empresa1 field, reloaded, now prints.
    writeTemplate(QStringLiteral("Lista"), QStringLiteral("CONTAS_RECEBER"),
                  QStringLiteral("[CONTAS_RECEBER.NOME] fone [DADOS_PESSOA.FONE]"));
    print.Report.loadTemplate();
    const QString text = allText(print.Report);
    EXPECT_TRUE(text.contains(QStringLiteral("ANA fone 1111-1111"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BIA fone 2222-2222"))) << text.toStdString();
    EXPECT_TRUE(dm.QContasReceber.isActive());
    // After printing, the caller's query is still open and back on BIA, the row it was on.
    EXPECT_EQ(dm.QContasReceber.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("BIA"));
}

TEST_F(ReportHost, TheProvidersListGetsTheCompanyAsItsBranch)
{
    // A state, a city in it and a company in that city, so the company's branch can show city and
    // state.
    fdb.exec(QStringLiteral("INSERT INTO UF (CODUF, SIGLA, DESCRICAO) VALUES (8001, 'MG', 'Minas')"));
    fdb.exec(QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) VALUES (8002, 8001, 'Uberaba')"));
    fdb.exec(QStringLiteral("INSERT INTO EMPRESA (CODEMPRESA, CODCIDADE, RAZASOCIAL, NOMEFANTAZIA) "
                            "VALUES (8003, 8002, 'Plano Saude Ltda', 'Plano Vida')"));
    // A provider to list.
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE) VALUES (8004, 'Dra. Lia', "
                            "'Pediatria')"));
    fdb.commit();
    writeTemplate(
            QStringLiteral("Conveniados"), QStringLiteral("CONVENIADOS"),
            QStringLiteral("[CONVENIADOS.NOME] - [Empresa1.FILIAL] - [Empresa1.CIDADE_UF] - [Empresa.RAZASOCIAL]"));
    dm.QConveniados.open();
    SearchPrintReport print(dm);
    print.SetReportSource(&dm.DsConveniados, QStringLiteral("CONVENIADOS"));
    print.Report.setTemplateFileName(templatePath(QStringLiteral("Conveniados")));
    print.Report.loadTemplate();
    const QString text = allText(print.Report);
    // FILIAL comes out as the trade name (NOMEFANTAZIA), and CIDADE_UF as city, hyphen, state
    // code.
    EXPECT_TRUE(text.contains(QStringLiteral("Dra. Lia - Plano Vida - Uberaba-MG - Plano Saude Ltda")))
            << text.toStdString();
    EXPECT_FALSE(print.Q1.isActive()); // the form's own queries close after a report
    EXPECT_TRUE(dm.QConveniados.isActive());
}

} // namespace reports::test
