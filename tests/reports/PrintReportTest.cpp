// The ready-made templates through velmora-admin, as a user who schedules
// reports runs it: every template prints from the sample database, and the
// text of its PDF shows the figures the database holds. Also: new databases
// get the templates catalogued, older ones through install-reports.

#include "FreshDatabase.h"

#include "money/InWords.h"
#include "money/Money.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Result of one velmora-admin run. The exit code and both output streams are kept, so a failed
// check can print what the tool wrote to stderr.
struct AdminRun
{
    // Holds -1 when the process did not exit normally. This keeps a crash or timeout from looking
    // like exit code 0.
    int code = -1;
    QString out, err;
};

// Starts the velmora-admin binary that the build names with `args`, then blocks until it ends.
// Each call is a separate process, so it never shares a database connection with the test.
AdminRun admin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_ADMIN_EXE), args);
    // Waits up to ten minutes, because printing from the sample database can be slow. On timeout
    // the exit status is not NormalExit, so the code becomes -1.
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Answers the plain text of a PDF using pdftotext. With "-layout", columns stay on one line, which
// lets showsTotal find a label and its value side by side. The "-" argument sends the text to
// stdout instead of a file.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The ready-made templates as the list beside the program names them.
QList<QPair<QString, QString>> readyList()
{
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
    // returning void. A missing file therefore gives an empty list and a recorded failure.
    QFile f(QStringLiteral(VELMORA_READY_LIST));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << VELMORA_READY_LIST;
    QList<QPair<QString, QString>> out;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Skips blank lines and lines starting with '#'. Every other line is read as "type;name",
        // split at the first ';'.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int sep = line.indexOf(QLatin1Char(';'));
        out.append({line.left(sep).trimmed(), line.mid(sep + 1).trimmed()});
    }
    return out;
}

// Rows of a query on a database file, each row's columns joined by '|'.
QStringList rows(const QString &path, const QString &sql)
{
    // Opens its own connection as SYSDBA for each call. This lets a test read a database file it
    // has just created or that the admin tool has just changed.
    sql::Database db;
    db.setDatabaseName(path);
    db.params() << QStringLiteral("user_name=SYSDBA");
    db.connect();
    QStringList out;
    {
        // The transaction and query live in this inner block, so both are finished and destroyed
        // before the connection is closed below.
        sql::Transaction tr(db);
        sql::Query q(db, tr);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList cols;
            for (int i = 0; i < q.fieldCount(); ++i)
                cols << q.field(i).asString();
            // Columns are joined with '|' so callers can compare whole rows as strings, or split
            // them back with '|'.
            out << cols.join(QLatin1Char('|'));
        }
        q.close();
        tr.commit();
    }
    db.disconnect();
    return out;
}

// The exact sum of money values as the reports show it.
QString shownSum(const QStringList &values)
{
    money::Held total = 0;
    for (const QString &v : values)
        total = money::add(total, money::heldOrZero(QVariant(v.toDouble())));
    return money::display(total);
}

// `label`, blanks, then `value` on one line of the text.
bool showsTotal(const QString &text, const QString &label, const QString &value)
{
    // Both parts are escaped, so a '.' or '$' in a figure matches only itself. After the value
    // there must be whitespace or the end of the whole text. This rejects a longer number: value
    // "1.234,5" does not match "1.234,56". The '$' means end of text because no multiline option
    // is set, but '\s' also accepts a newline.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s+") +
                                QRegularExpression::escape(value) + QStringLiteral("(\\s|$)"));
    return re.match(text).hasMatch();
}

} // namespace

class PrintReport : public ::testing::Test
{
protected:
    // Runs once for the whole suite. Every test shares one prepared database and one folder of
    // PDFs.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        // A stored birth date goes into each of the first four PESSOAFISICA rows, ordered by
        // CODPESSOA; "ROWS n TO n" picks the n-th one. Two births fall on 29 February, one on the
        // 28th and one on 29 March. This lets the birthday test check the day filter and the month
        // filter separately.
        s_fdb = std::make_unique<velmora::test::FreshDatabase>(300);
        // Births on 29 February and next to it, to tell them apart.
        const char *births[] = {"1984-02-29", "1960-02-29", "1976-02-28", "1992-03-29"};
        for (int i = 0; i < 4; ++i) {
            s_fdb->exec(QStringLiteral("UPDATE PESSOAFISICA SET DATANASC = '%1' WHERE CODPESSOA = (SELECT CODPESSOA "
                                       "FROM PESSOAFISICA ORDER BY CODPESSOA ROWS %2 TO %2)")
                                .arg(QLatin1String(births[i]))
                                .arg(i + 1));
            // Renames the same person after their birth date. The PDF text then shows which of the
            // four rows a report included.
            s_fdb->exec(QStringLiteral("UPDATE PESSOAS SET NOME = 'NASCIDO EM %1' WHERE CODPESSOA = (SELECT CODPESSOA "
                                       "FROM PESSOAFISICA ORDER BY CODPESSOA ROWS %2 TO %2)")
                                .arg(QLatin1String(births[i]))
                                .arg(i + 1));
        }
        s_fdb->commit();
        s_fdb->disconnect(); // the embedded engine lets one process at a time at the file
        // The result of install-reports is kept rather than asserted here. The first test checks
        // it, where a failure is reported against a test.
        s_install = admin({QStringLiteral("install-reports"), s_fdb->path()});
    }
    static void TearDownTestSuite()
    {
        // The database is released first, then the temporary folder, which deletes every PDF
        // written by the suite.
        s_fdb.reset();
        s_dir.reset();
    }

    static QString db() { return s_fdb->path(); }
    // Prints and answers the text of the PDF; a failed run fails the test.
    QString print(const QString &type, const QString &name, const QStringList &options = {})
    {
        // The PDF is named "type-name.pdf" in the shared folder. Printing the same template twice
        // overwrites the earlier file.
        const QString pdf = s_dir->filePath(QStringLiteral("%1-%2.pdf").arg(type, name));
        const AdminRun r = admin(QStringList {QStringLiteral("print-report"), db(), type, name, pdf} + options);
        // Only EXPECTs are used, so the text is still returned after a failure and the caller's
        // own checks still run.
        EXPECT_EQ(r.code, 0) << type.toStdString() << " " << name.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << r.out.toStdString();
        const QString text = pdfText(pdf);
        // The text must contain "Página 1 de ". This shows the page-count footer was rendered, not
        // just an empty document.
        EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de "))) << name.toStdString();
        return text;
    }
    // Runs SQL on the suite's database through rows, so each result row is a '|'-joined string.
    QStringList query(const QString &sql) { return rows(db(), sql); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<velmora::test::FreshDatabase> s_fdb;
    static AdminRun s_install;
};

// Out-of-class definitions of the static members shared by all tests in the suite.
std::unique_ptr<QTemporaryDir> PrintReport::s_dir;
std::unique_ptr<velmora::test::FreshDatabase> PrintReport::s_fdb;
AdminRun PrintReport::s_install;

TEST_F(PrintReport, InstallReportsCataloguesEveryReadyTemplateOnceAndCreateDoesItForNewDatabases)
{
    const auto ready = readyList();
    // Requires at least eight entries in the ready list. This fails early if the list file was
    // empty or unreadable.
    ASSERT_GE(ready.size(), 8);
    ASSERT_EQ(s_install.code, 0) << s_install.err.toStdString();
    QStringList expected;
    // Builds the expected rows as "TIPO|NOME", matching the '|' join that rows produces. Each
    // template must also be announced in the install output as "type: name".
    for (const auto &[type, name] : ready) {
        expected << type + QLatin1Char('|') + name;
        EXPECT_TRUE(s_install.out.contains(type + QStringLiteral(": ") + name)) << s_install.out.toStdString();
    }
    expected.sort();
    // Both lists are sorted before comparing, because the SELECT has no ORDER BY.
    QStringList catalogued = query(QStringLiteral("SELECT TIPO, NOME FROM RELATORIOS"));
    catalogued.sort();
    EXPECT_EQ(catalogued, expected);
    // The company of the sample is set on every row.
    EXPECT_TRUE(query(QStringLiteral("SELECT CODRELATORIO FROM RELATORIOS WHERE CODEMPRESA IS NULL")).isEmpty());

    // Again: nothing is missing.
    AdminRun again = admin({QStringLiteral("install-reports"), db()});
    // A second install on the same file must report nothing missing. The row count must stay equal
    // to the list size, which shows no duplicates were inserted.
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("Nenhum relatório pronto faltava"))) << again.out.toStdString();
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM RELATORIOS")), QStringList {QString::number(ready.size())});

    // A new database comes with them.
    const QString fresh = s_dir->filePath(QStringLiteral("novo.fdb"));
    // "create" on a new path must catalogue the same templates by itself, without install-reports.
    AdminRun created = admin({QStringLiteral("create"), fresh});
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    QStringList inFresh = rows(fresh, QStringLiteral("SELECT TIPO, NOME FROM RELATORIOS"));
    inFresh.sort();
    EXPECT_EQ(inFresh, expected);

    // One removed by hand comes back alone.
    sql::Database d;
    d.setDatabaseName(fresh);
    d.params() << QStringLiteral("user_name=SYSDBA");
    d.connect();
    {
        sql::Transaction tr(d);
        // Deletes only the FRelCx row, committed in its own transaction. The connection is closed
        // before the admin tool opens the file.
        d.executeImmediate(QStringLiteral("DELETE FROM RELATORIOS WHERE TIPO = 'FRelCx'"), tr);
        tr.commit();
    }
    d.disconnect();
    again = admin({QStringLiteral("install-reports"), fresh});
    EXPECT_EQ(again.code, 0);
    // Only FRelCx may be announced. The absence of "FRelClientes: " shows the remaining rows were
    // left alone, and the count shows the total is back to the list size.
    EXPECT_TRUE(again.out.contains(QStringLiteral("FRelCx: "))) << again.out.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("FRelClientes: "))) << again.out.toStdString();
    EXPECT_EQ(rows(fresh, QStringLiteral("SELECT COUNT(*) FROM RELATORIOS")),
              QStringList {QString::number(ready.size())});
}

TEST_F(PrintReport, CashGrandTotalIsTheSumOfThePeriod)
{
    // The SQL side uses ISO dates, while velmora-admin below takes the same period as DD/MM/YYYY.
    const QString from = QStringLiteral("2026-09-01"), to = QStringLiteral("2026-11-30");
    const QStringList received =
            query(QStringLiteral("SELECT VALORPAGO FROM SPCONTASRECEBIDAS('%1', '%2')").arg(from, to));
    const QStringList cash = query(QStringLiteral("SELECT VALOR FROM MOVCAIXADIA WHERE PAGO = 'S' AND DATAPGTO >= '%1' "
                                                  "AND DATAPGTO <= '%2'")
                                           .arg(from, to));
    ASSERT_FALSE(received.isEmpty());
    ASSERT_FALSE(cash.isEmpty());
    const QString text = print(QStringLiteral("FRelCx"), QStringLiteral("Caixa do Periodo"),
                               {QStringLiteral("--from"), QStringLiteral("01/09/2026"), QStringLiteral("--to"),
                                QStringLiteral("30/11/2026")});
    // The grand total must equal the received instalments plus the paid cash entries of the
    // period, summed together. Each part's own sum must also appear somewhere in the text.
    EXPECT_TRUE(showsTotal(text, QStringLiteral("Total geral do caixa"), shownSum(received + cash)))
            << shownSum(received + cash).toStdString() << "\n"
            << text.right(1500).toStdString();
    EXPECT_TRUE(text.contains(shownSum(received))) << shownSum(received).toStdString();
    EXPECT_TRUE(text.contains(shownSum(cash))) << shownSum(cash).toStdString();
    const QString company = query(QStringLiteral("SELECT RAZASOCIAL FROM EMPRESA")).value(0);
    EXPECT_TRUE(text.contains(company)) << company.toStdString();
}

TEST_F(PrintReport, BirthdaysOfTheTwentyNinthOfFebruary)
{
    // Holders and dependants born on a 29 February, as the database lists them.
    const QStringList born29 = query(QStringLiteral("SELECT NOME FROM SPANIVERSARIANTES WHERE EXTRACT(MONTH FROM "
                                                    "DATANASC) = 2 AND EXTRACT(DAY FROM DATANASC) = 29"));
    // Guards that the births set in SetUpTestSuite reached the stored procedure's output, before
    // judging the printed report.
    ASSERT_TRUE(born29.contains(QStringLiteral("NASCIDO EM 1984-02-29")));
    ASSERT_TRUE(born29.contains(QStringLiteral("NASCIDO EM 1960-02-29")));
    const QString text =
            print(QStringLiteral("FRelAniver"), QStringLiteral("Aniversariantes"),
                  {QStringLiteral("--month"), QStringLiteral("2"), QStringLiteral("--day"), QStringLiteral("29")});
    for (const QString &n : born29)
        EXPECT_TRUE(text.contains(n)) << n.toStdString() << "\n" << text.toStdString();
    // The count line must show exactly as many people as the database lists for that day.
    EXPECT_TRUE(showsTotal(text, QStringLiteral("Aniversariantes:"), QString::number(born29.size())))
            << text.toStdString();
    // The 28 February and 29 March births must be missing, showing that both the day and the month
    // are filtered.
    EXPECT_FALSE(text.contains(QStringLiteral("NASCIDO EM 1976-02-28")));
    EXPECT_FALSE(text.contains(QStringLiteral("NASCIDO EM 1992-03-29")));
    // By full birth date: 1960 before 1984.
    EXPECT_LT(text.indexOf(QStringLiteral("NASCIDO EM 1960")), text.indexOf(QStringLiteral("NASCIDO EM 1984")));
    // The date prints as DD/MM/YYYY.
    EXPECT_TRUE(text.contains(QStringLiteral("29/02/1984"))) << text.toStdString();
    // With only --month 2, the 28 February birth must appear, while the March one still must not.
    const QString all = print(QStringLiteral("FRelAniver"), QStringLiteral("Aniversariantes"),
                              {QStringLiteral("--month"), QStringLiteral("2")});
    EXPECT_TRUE(all.contains(QStringLiteral("NASCIDO EM 1976-02-28")));
    EXPECT_FALSE(all.contains(QStringLiteral("NASCIDO EM 1992-03-29")));
}

TEST_F(PrintReport, ReceivedListsOfThePeriodWithCountAndTotal)
{
    const QStringList received =
            query(QStringLiteral("SELECT VALORPAGO FROM SPCONTASRECEBIDAS('2026-10-01', '2026-10-31')"));
    ASSERT_FALSE(received.isEmpty());
    const QStringList period {QStringLiteral("--from"), QStringLiteral("01/10/2026"), QStringLiteral("--to"),
                              QStringLiteral("31/10/2026")};
    // Two templates of different types print the same period. Each must show the same total and
    // instalment count, computed from SPCONTASRECEBIDAS.
    for (const auto &[type, name] :
         {QPair<QString, QString> {QStringLiteral("FRelCTREC"), QStringLiteral("Recebimentos do Periodo")},
          QPair<QString, QString> {QStringLiteral("CONTAS_RECEBIDAS"), QStringLiteral("Contas Recebidas")}}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = print(type, name, period);
        EXPECT_TRUE(showsTotal(text, QStringLiteral("Total recebido:"), shownSum(received)))
                << shownSum(received).toStdString() << "\n"
                << text.right(1200).toStdString();
        EXPECT_TRUE(showsTotal(text, QStringLiteral("Parcelas recebidas:"), QString::number(received.size())))
                << text.right(1200).toStdString();
    }
    // The received list shows each client's phone from DADOS_PESSOA.
    const QStringList phones = query(QStringLiteral("SELECT FIRST 3 P.FONE FROM SPCONTASRECEBIDAS('2026-10-01', "
                                                    "'2026-10-31') R JOIN PESSOAS P ON P.CODPESSOA = R.CODPESSOA "
                                                    "WHERE P.FONE IS NOT NULL"));
    const QString text = print(QStringLiteral("CONTAS_RECEBIDAS"), QStringLiteral("Contas Recebidas"), period);
    for (const QString &fone : phones)
        EXPECT_TRUE(text.contains(fone)) << fone.toStdString();
}

TEST_F(PrintReport, OpenReceivablesWithTheClientsPhoneAndTheTotal)
{
    // The shared FROM/WHERE text has a %1 slot for an optional join. For the values query, %1
    // becomes an empty string. For the phones query, it becomes the join with PESSOAS, and "AND
    // P.FONE IS NOT NULL" is appended after the WHERE conditions.
    const QString open =
            QStringLiteral("FROM SPCONTASRECEBER CR %1 WHERE CR.STATUS = 'A' AND (CR.PAGO='N' OR CR.PAGO IS "
                           "NULL) AND CR.VENCIMENTO >= '2026-11-01' AND CR.VENCIMENTO <= '2026-11-30'");
    const QStringList values = query(QStringLiteral("SELECT CR.VALOR ") + open.arg(QString()));
    const QStringList phones = query(QStringLiteral("SELECT FIRST 3 P.FONE ") +
                                     open.arg(QStringLiteral("JOIN PESSOAS P ON P.CODPESSOA = CR.CODPESSOA")) +
                                     QStringLiteral(" AND P.FONE IS NOT NULL"));
    ASSERT_FALSE(values.isEmpty());
    const QString text = print(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("Contas a Receber"),
                               {QStringLiteral("--from"), QStringLiteral("01/11/2026"), QStringLiteral("--to"),
                                QStringLiteral("30/11/2026")});
    EXPECT_TRUE(showsTotal(text, QStringLiteral("Total a receber:"), shownSum(values)))
            << shownSum(values).toStdString() << "\n"
            << text.right(1200).toStdString();
    // Besides the total, the "Contas:" line must count every open instalment due in November.
    EXPECT_TRUE(showsTotal(text, QStringLiteral("Contas:"), QString::number(values.size())));
    for (const QString &fone : phones)
        EXPECT_TRUE(text.contains(fone)) << fone.toStdString();
}

TEST_F(PrintReport, TheClientSheetAndCardsOfOneClient)
{
    // A client with beneficiaries and instalments.
    const QStringList pick = query(QStringLiteral(
            "SELECT FIRST 1 P.CODPESSOA, P.NOME, PF.CPF FROM PESSOAS P JOIN PESSOAFISICA PF ON PF.CODPESSOA = "
            "P.CODPESSOA WHERE (P.LIXEIRA = 'N' OR P.LIXEIRA IS NULL) AND EXISTS (SELECT 1 FROM BENEFICIARIOS B "
            "WHERE B.CODPESSOA = P.CODPESSOA) AND EXISTS (SELECT 1 FROM CONTRATOS C WHERE C.CODPESSOA = "
            "P.CODPESSOA) ORDER BY P.CODPESSOA"));
    ASSERT_EQ(pick.size(), 1);
    // Splits the row into code, name and CPF, in the order of the SELECT.
    const QStringList client = pick.first().split(QLatin1Char('|'));
    const QString cod = client[0];
    const QStringList beneficiaries =
            query(QStringLiteral("SELECT NOME FROM BENEFICIARIOS WHERE CODPESSOA = %1").arg(cod));
    const QStringList instalments = query(QStringLiteral("SELECT PC.VALOR FROM CONTRATOS C JOIN PARCELASCONTRATO PC ON "
                                                         "PC.CODCONTRATO = C.CODCONTRATO WHERE C.CODPESSOA = %1")
                                                  .arg(cod));
    const QString sheet = print(QStringLiteral("FRelClientes"), QStringLiteral("Ficha do Cliente"),
                                {QStringLiteral("--client"), cod});
    EXPECT_TRUE(sheet.contains(client[1])) << client[1].toStdString();
    const QString cpf = client[2];
    ASSERT_EQ(cpf.size(), 11);
    // Formats the 11 digits as 3.3.3-2. For example, "12345678901" is expected as
    // "123.456.789-01".
    const QString shownCpf = QStringLiteral("%1.%2.%3-%4").arg(cpf.left(3), cpf.mid(3, 3), cpf.mid(6, 3), cpf.right(2));
    EXPECT_TRUE(sheet.contains(QStringLiteral("CPF: ") + shownCpf)) << shownCpf.toStdString();
    for (const QString &b : beneficiaries)
        EXPECT_TRUE(sheet.contains(b)) << b.toStdString();
    // The sheet must show the number of instalments in its total label and their exact sum.
    EXPECT_TRUE(sheet.contains(QStringLiteral("Total das parcelas (%1)").arg(instalments.size())))
            << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(shownSum(instalments))) << shownSum(instalments).toStdString();

    const QString cards =
            print(QStringLiteral("FRelClientes"), QStringLiteral("Carteirinhas"), {QStringLiteral("--client"), cod});
    // The cards print one "CARTEIRA DO ASSOCIADO" for the holder plus one for each beneficiary.
    // For example, two beneficiaries give three.
    EXPECT_EQ(cards.count(QStringLiteral("CARTEIRA DO ASSOCIADO")), 1 + beneficiaries.size()) << cards.toStdString();
    for (const QString &b : beneficiaries)
        EXPECT_TRUE(cards.contains(b)) << b.toStdString();
}

TEST_F(PrintReport, TheProvidersByName)
{
    const QStringList names = query(QStringLiteral("SELECT NOME FROM CONVENIADOS ORDER BY NOME"));
    ASSERT_GE(names.size(), 2);
    const QString text = print(QStringLiteral("CONVENIADOS"), QStringLiteral("Conveniados"));
    // The count must match CONVENIADOS. The first name in alphabetical order must be found and
    // must print before the last one.
    EXPECT_TRUE(showsTotal(text, QStringLiteral("Conveniados:"), QString::number(names.size())))
            << text.right(800).toStdString();
    EXPECT_LT(text.indexOf(names.first()), text.indexOf(names.last()));
    EXPECT_GE(text.indexOf(names.first()), 0);
}

TEST_F(PrintReport, TheReceiptOfAnInstalmentAndOfACashEntry)
{
    // The sample's latest receipt in force, and a paid cash entry.
    const QStringList receipt = query(QStringLiteral(
            "SELECT FIRST 1 R.CODPARCELACONTRATO, R.VALORPAGO, P.NOME FROM RECEBIMENTOS R "
            "JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = R.CODPARCELACONTRATO "
            "JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
            "WHERE R.DATAEXTORNO IS NULL ORDER BY R.CODRECEBIMENTO DESC"));
    const QStringList cash =
            query(QStringLiteral("SELECT FIRST 1 CODMOVCX, VALOR, DESCRICAO FROM MOVCAIXADIA WHERE PAGO = 'S'"));
    ASSERT_EQ(receipt.size(), 1);
    ASSERT_EQ(cash.size(), 1);
    const QString cnpj = query(QStringLiteral("SELECT CNPJ FROM EMPRESA")).value(0).trimmed();
    // The CNPJ is trimmed first and must be exactly 14 digits, otherwise the punctuation check
    // below would split it wrongly.
    ASSERT_EQ(cnpj.size(), 14) << cnpj.toStdString();
    // Prints the same RECIBO template twice, once per option, with the row's id as the option's
    // value. The file name includes the option, e.g. "recibo--instalment.pdf".
    for (const auto &[option, row] : {std::pair {QStringLiteral("--instalment"), receipt.first().split(u'|')},
                                      std::pair {QStringLiteral("--cash-entry"), cash.first().split(u'|')}}) {
        SCOPED_TRACE(option.toStdString());
        const QString pdf = s_dir->filePath(QStringLiteral("recibo%1.pdf").arg(option));
        const AdminRun r = admin({QStringLiteral("print-report"), db(), QStringLiteral("RECIBO"),
                                  QStringLiteral("Recibo"), pdf, option, row[0]});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // simplified() collapses the layout's line breaks and runs of blanks into single spaces,
        // so phrases that wrap still match as one sentence.
        const QString text = pdfText(pdf).simplified();
        const money::Held paid = money::heldOrZero(QVariant(row[1].toDouble()));
        // The amount must appear as "R$ <display> (<in words>)", both parts built from the same
        // money::Held as the stored value.
        EXPECT_TRUE(text.contains(QStringLiteral("R$ %1 (%2)").arg(money::display(paid), money::inWords(paid))))
                << text.toStdString();
        EXPECT_TRUE(text.contains(row[2])) << row[2].toStdString() << "\n" << text.toStdString();
        // The company's CNPJ with its punctuation; the date as a sentence writes it.
        EXPECT_TRUE(text.contains(
                QStringLiteral("CNPJ %1.%2.%3/%4-%5")
                        .arg(cnpj.left(2), cnpj.mid(2, 3), cnpj.mid(5, 3), cnpj.mid(8, 4), cnpj.right(2))))
                << text.toStdString();
        // Accepts any date written in long Portuguese form, such as "5 de março de 2026". The
        // check is on the form only, not on a particular day.
        static const QRegularExpression sentenceDate(
                QStringLiteral("\\b\\d{1,2} de (janeiro|fevereiro|março|abril|maio|junho|julho|agosto|setembro|"
                               "outubro|novembro|dezembro) de \\d{4}\\b"));
        EXPECT_TRUE(sentenceDate.match(text).hasMatch()) << text.toStdString();
    }
    // Which receipt: one of the two options, and only for RECIBO.
    const AdminRun none = admin({QStringLiteral("print-report"), db(), QStringLiteral("RECIBO"),
                                 QStringLiteral("Recibo"), s_dir->filePath(QStringLiteral("nenhum.pdf"))});
    EXPECT_NE(none.code, 0);
    EXPECT_TRUE(none.err.contains(QStringLiteral("--instalment"))) << none.err.toStdString();
}

// Every type the ready-made list catalogues prints headless, and the usage
// names it.
TEST_F(PrintReport, EveryCataloguedTypePrints)
{
    // Picks the first client not in the trash and the earliest receipt that has not been reversed.
    // These give the options for the templates that need a client or an instalment.
    const QString client = query(QStringLiteral("SELECT FIRST 1 CODPESSOA FROM PESSOAS WHERE LIXEIRA = 'N' OR LIXEIRA "
                                                "IS NULL ORDER BY CODPESSOA"))
                                   .value(0);
    const QString instalment = query(QStringLiteral("SELECT FIRST 1 CODPARCELACONTRATO FROM RECEBIMENTOS WHERE "
                                                    "DATAEXTORNO IS NULL ORDER BY CODRECEBIMENTO"))
                                       .value(0);
    // An open instalment with an amount, whose client has a CPF: it gets a slip.
    const QStringList open = query(QStringLiteral(
            "SELECT FIRST 1 PC.CODPARCELACONTRATO, C.CODPESSOA FROM PARCELASCONTRATO PC JOIN CONTRATOS C ON "
            "C.CODCONTRATO = PC.CODCONTRATO JOIN PESSOAFISICA F ON F.CODPESSOA = C.CODPESSOA WHERE PC.VALOR > 0 AND "
            "(PC.PAGO IS NULL OR PC.PAGO <> 'S') AND F.CPF IS NOT NULL ORDER BY PC.CODPARCELACONTRATO"));
    ASSERT_FALSE(client.isEmpty());
    ASSERT_FALSE(instalment.isEmpty());
    ASSERT_FALSE(open.isEmpty());
    // The row is "instalment|client". section takes one field each: the slip's instalment and the
    // client it belongs to.
    const QString openInstalment = open[0].section(QLatin1Char('|'), 0, 0);
    const QString slipClient = open[0].section(QLatin1Char('|'), 1, 1);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Period templates run from 01/01/2026 to the current day, formatted DD/MM/YYYY as the tool
    // expects.
    const QStringList period {QStringLiteral("--from"), QStringLiteral("01/01/2026"), QStringLiteral("--to"), today};
    // Runs the tool with no arguments once. Its stderr is the usage text, which must name every
    // catalogued type.
    const AdminRun help = admin({});
    for (const auto &[type, name] : readyList()) {
        SCOPED_TRACE((type + QLatin1Char(' ') + name).toStdString());
        QStringList options;
        // Chooses options by type: a client for FRelClientes and CARNE, an instalment for RECIBO
        // and BOLETO, nothing for FRelAniver and CONVENIADOS, and the period for every other type.
        if (type == QLatin1String("FRelClientes"))
            options = {QStringLiteral("--client"), client};
        else if (type == QLatin1String("RECIBO"))
            options = {QStringLiteral("--instalment"), instalment};
        else if (type == QLatin1String("CARNE"))
            options = {QStringLiteral("--client"), slipClient};
        else if (type == QLatin1String("BOLETO"))
            options = {QStringLiteral("--instalment"), openInstalment};
        else if (type != QLatin1String("FRelAniver") && type != QLatin1String("CONVENIADOS"))
            options = period;
        const QString pdf = s_dir->filePath(QStringLiteral("todos-%1.pdf").arg(type));
        const AdminRun r = admin(QStringList {QStringLiteral("print-report"), db(), type, name, pdf} + options);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Relatório gravado em"))) << r.out.toStdString();
        // The PDF must contain some text, not just exist.
        EXPECT_FALSE(pdfText(pdf).trimmed().isEmpty());
        EXPECT_TRUE(help.err.contains(type)) << help.err.toStdString();
    }
}

// A client, instalment or cash entry that is not there: a message naming it,
// a failed exit, and no file.
TEST_F(PrintReport, RefusesWhatDoesNotExist)
{
    const QString pdf = s_dir->filePath(QStringLiteral("inexistente.pdf"));
    // Each case pairs the arguments after the database path with the exact message expected on
    // stderr. The last two give impossible or wrongly formatted dates instead of missing ids.
    const struct
    {
        QStringList args;
        const char *expected;
    } cases[] = {
            {{QStringLiteral("FRelClientes"), QStringLiteral("Ficha do Cliente"), pdf, QStringLiteral("--client"),
              QStringLiteral("99999")},
             "O cliente 99999 não existe."},
            {{QStringLiteral("RECIBO"), QStringLiteral("Recibo"), pdf, QStringLiteral("--instalment"),
              QStringLiteral("99999")},
             "A parcela 99999 não existe."},
            {{QStringLiteral("RECIBO"), QStringLiteral("Recibo"), pdf, QStringLiteral("--cash-entry"),
              QStringLiteral("99999")},
             "O lançamento de caixa 99999 não existe."},
            {{QStringLiteral("CARNE"), QStringLiteral("Carne"), pdf, QStringLiteral("--client"),
              QStringLiteral("99999")},
             "O cliente 99999 não existe."},
            {{QStringLiteral("BOLETO"), QStringLiteral("Boleto"), pdf, QStringLiteral("--instalment"),
              QStringLiteral("99999")},
             "A parcela 99999 não existe."},
            {{QStringLiteral("CARNE"), QStringLiteral("Carne"), pdf, QStringLiteral("--client"), QStringLiteral("1"),
              QStringLiteral("--from"), QStringLiteral("31/02/2027"), QStringLiteral("--to"),
              QStringLiteral("31/03/2027")},
             "Data inválida: 31/02/2027 (use DD/MM/AAAA)"},
            {{QStringLiteral("CARNE"), QStringLiteral("Carne"), pdf, QStringLiteral("--client"), QStringLiteral("1"),
              QStringLiteral("--from"), QStringLiteral("2027-02-01")},
             "Data inválida: 2027-02-01"},
    };
    for (const auto &c : cases) {
        const AdminRun r = admin(QStringList {QStringLiteral("print-report"), db()} + c.args);
        EXPECT_NE(r.code, 0) << c.expected;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.expected))) << r.err.toStdString();
        // Every case writes to the same path, so this check also requires that no earlier case
        // left the file behind.
        EXPECT_FALSE(QFileInfo::exists(pdf)) << c.expected;
    }
}

// The bank's samples from the sample database: its demonstration bank, every
// general digit and every free-field digit, one slip a page.
TEST_F(PrintReport, BankSamplesListTheDigitsTheyCover)
{
    const QString pdf = s_dir->filePath(QStringLiteral("amostras.pdf"));
    // amostras-banco writes all samples to one PDF and reports on stdout the bank, the digits
    // covered and the page count.
    const AdminRun r = admin({QStringLiteral("amostras-banco"), db(), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Banco: 999-7 Demonstração"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Dígitos gerais cobertos: 1, 2, 3, 4, 5, 6, 7, 8, 9.")))
            << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Dígitos do campo livre cobertos: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9.")))
            << r.out.toStdString();
    // Reads N from "(N páginas)" in the output. The number of "Recibo do Pagador" in the PDF must
    // equal N, i.e. one slip per page, and N may not exceed 20.
    const QRegularExpression pages(QStringLiteral("\\((\\d+) páginas\\)"));
    const QRegularExpressionMatch m = pages.match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("Recibo do Pagador")), m.captured(1).toInt());
    EXPECT_LE(m.captured(1).toInt(), 20);

    // A path with no database file must fail with "Banco de dados não encontrado" instead of
    // creating one.
    const AdminRun missing =
            admin({QStringLiteral("amostras-banco"), s_dir->filePath(QStringLiteral("nada.fdb")), pdf});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Banco de dados não encontrado"))) << missing.err.toStdString();
}
