// The carnê of many clients, as velmora-admin print-report CARNE prints it:
//   data  : each instalment's current slip issued (SlipBook) and its row made
//           (payer, contract, settings, PIX payload), first issue and again;
//   pdf   : the ready-made "Carne" template laid out and written to PDF, with
//           its barcode and QR Code, and the same pages without them; slips
//           per second (CPU and wall) and bytes per slip of the PDF.
// The copy of the database gets a year of open instalments on every contract
// and the carnê takes `clients` clients with `instalments` of them; the rows are
// laid out a carnê of 200 clients at a time, as a clerk prints them.
// PATH from: velmora-admin create PATH --sample 2300 (2,000 of its clients
// have a contract and a CPF; fewer are taken when fewer have, and said).
#include "reports/SlipData.h"

#include "reportengine/Engine.h"
#include "reportengine/Pipeline.h"
#include "reportengine/Render.h"
#include "reportengine/TemplateFile.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Times
{
    double wall = 0, cpu = 0;
};

template<typename F>
Times timed(F f)
{
    QElapsedTimer t;
    t.start();
    const double c0 = cpuMs();
    f();
    return {t.nsecsElapsed() / 1e6, cpuMs() - c0};
}

void exec(sql::Database &db, sql::Transaction &tr, const QString &sql)
{
    sql::Query q(db, tr);
    q.setSql(sql);
    q.execSql();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: slips_bench BANCO.fdb [clientes=2000] [parcelas=12]\n");
        return 2;
    }
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    const int perClient = argc > 3 ? std::max(1, atoi(argv[3])) : 12;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("bench.fdb"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copy)) {
        std::fprintf(stderr, "não foi possível copiar %s\n", argv[1]);
        return 1;
    }
    sql::Database db;
    db.setDatabaseName(copy);
    db.params() << "user_name=SYSDBA";
    db.connect();

    // The instalments of the carnê: the first `perClient` of each of the first
    // `clients` clients with a contract and a CPF, made open and valued.
    QList<QList<int>> carnes;
    {
        sql::Transaction tr(db);
        tr.start();
        // A new year of open instalments on every contract, valued (received
        // instalments cannot be reopened but through their reversal).
        exec(db, tr,
             QStringLiteral("EXECUTE BLOCK AS DECLARE C INTEGER; DECLARE M INTEGER; BEGIN FOR SELECT "
                            "CODCONTRATO FROM CONTRATOS INTO :C DO BEGIN M = 1; WHILE (M <= %1) DO BEGIN "
                            "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                            "MES, PAGO) VALUES (GEN_ID(GEN_PARCELASCONTRATO, 1) + 1000000, :C, "
                            "DATEADD(:M - 1 MONTH TO DATE '2027-01-10'), 100 + MOD(:C * 7 + :M, 97) + MOD(:C, "
                            "13) / 10.0, 'Bench', 'N'); M = M + 1; END END END")
                     .arg(perClient));
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT C.CODPESSOA, PC.CODPARCELACONTRATO FROM PARCELASCONTRATO PC JOIN CONTRATOS C "
                                "ON C.CODCONTRATO = PC.CODCONTRATO JOIN PESSOAFISICA F ON F.CODPESSOA = C.CODPESSOA "
                                "WHERE F.CPF IS NOT NULL AND PC.MES = 'Bench' ORDER BY C.CODPESSOA, PC.VENCIMENTO"));
        q.open();
        int last = -1;
        for (; !q.eof(); q.next()) {
            const int who = q.field(0).asInteger();
            if (who != last) {
                if (carnes.size() == clients) break;
                carnes.append(QList<int> {});
                last = who;
            }
            if (carnes.last().size() < perClient) carnes.last() << q.field(1).asInteger();
        }
        q.close();
        tr.commit();
    }
    QList<int> all;
    for (const QList<int> &c : carnes)
        all << c;
    std::printf("clients %lld, slips %lld\n", qlonglong(carnes.size()), qlonglong(all.size()));
    if (carnes.size() < clients)
        std::printf("only %lld clients have a contract and a CPF (asked for %d)\n", qlonglong(carnes.size()), clients);

    // The data: issuing every slip, then the same print again (slips found).
    reports::SlipRows rows;
    const Times first = timed([&] { rows = reports::IssueSlipRows(db, all); });
    const Times again = timed([&] { rows = reports::IssueSlipRows(db, all); });
    const double n = double(rows.rows.size());
    std::printf("data, first issue : %.0f ms wall, %.0f ms CPU, %.0f slips/s (wall)\n", first.wall, first.cpu,
                n / first.wall * 1000);
    std::printf("data, printed again: %.0f ms wall, %.0f ms CPU, %.0f slips/s (wall)\n", again.wall, again.cpu,
                n / again.wall * 1000);
    if (!rows.skipped.isEmpty()) std::printf("skipped %lld\n", qlonglong(rows.skipped.size()));

    // The layout and the PDF, 200 clients a carnê.
    const report::ReportTemplate withCodes =
            report::loadTemplate(QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios/Carne.rtm"));
    report::ReportTemplate plain = withCodes;
    auto &elements = plain.data.detail.elements;
    elements.erase(std::remove_if(elements.begin(), elements.end(),
                                  [](const report::Element &e) {
                                      return e.kind == report::ElementKind::Itf ||
                                             e.kind == report::ElementKind::QrCode;
                                  }),
                   elements.end());
    const qsizetype removed = qsizetype(withCodes.data.detail.elements.size() - elements.size());
    std::printf("barcode and QR elements of the template: %lld\n", qlonglong(removed));

    const int batchClients = 200;
    auto render = [&](const report::ReportTemplate &t, const QString &name, qint64 *bytes, int *pages) {
        *bytes = 0;
        *pages = 0;
        int row = 0;
        int batch = 0;
        for (int c = 0; c < carnes.size(); c += batchClients, ++batch) {
            int count = 0;
            for (int k = c; k < std::min<int>(c + batchClients, int(carnes.size())); ++k)
                count += int(carnes[k].size());
            report::MemoryPipeline pipe(QStringLiteral("CARNE"), reports::SlipFields(), rows.rows.mid(row, count));
            row += count;
            report::Engine e(t, {&pipe});
            const auto prepared = e.run();
            *pages += int(prepared->pages.size());
            const QString file = dir.filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(batch));
            report::writePdf(*prepared, file);
            *bytes += QFileInfo(file).size();
            QFile::remove(file);
        }
    };
    qint64 bytesCodes = 0, bytesPlain = 0;
    int pagesCodes = 0, pagesPlain = 0;
    render(plain, QStringLiteral("aquece"), &bytesPlain, &pagesPlain); // fonts and caches warm for both
    const Times plainRun = timed([&] { render(plain, QStringLiteral("simples"), &bytesPlain, &pagesPlain); });
    const Times codesRun = timed([&] { render(withCodes, QStringLiteral("codigos"), &bytesCodes, &pagesCodes); });
    std::printf("pdf without barcode and QR: %d pages, %.0f ms wall, %.0f ms CPU, %.0f slips/s (CPU), %.1f KB/slip\n",
                pagesPlain, plainRun.wall, plainRun.cpu, n / plainRun.cpu * 1000, bytesPlain / n / 1024);
    std::printf("pdf with barcode and QR   : %d pages, %.0f ms wall, %.0f ms CPU, %.0f slips/s (CPU), %.1f KB/slip\n",
                pagesCodes, codesRun.wall, codesRun.cpu, n / codesRun.cpu * 1000, bytesCodes / n / 1024);
    std::printf("with/without = %.2fx CPU, %.2fx wall (goal at most 1.5x); goals: 300 slips/s, < 15 KB/slip\n",
                codesRun.cpu / plainRun.cpu, codesRun.wall / plainRun.wall);
    db.disconnect();
    return 0;
}
