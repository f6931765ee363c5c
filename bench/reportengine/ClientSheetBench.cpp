// The client sheet of every client ("Ficha do Cliente", four detail queries
// per client re-run by the master's data source) against fetching the same
// rows with the same prepared queries and no layout; and in the preview, the
// time from the request to the first page painted while the rest is laid out.
//   reportengine_sheet_bench PATH.fdb [repetitions=3]
// PATH from: velmora-admin create PATH --sample 2000
#include "reportengine/Engine.h"
#include "reportengine/Preview.h"
#include "reportengine/Reporter.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/sql/QueryPipeline.h"

#include "sql/DataSource.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace report;

namespace {

// Holds the data the sheet reads: a master query of clients, four detail queries that follow it,
// and a company query. Each sits behind a pipeline under the name the template uses, and all share
// one database and one transaction.
struct Host
{
    sql::Query master, q1, q2, q3, q4, company;
    // ds wraps master. It is declared after the queries because members are built in declaration
    // order, so master already exists when ds is constructed.
    sql::DataSource ds {&master};
    QueryPipeline pm {QStringLiteral("CLIENTES"), &master}, p1 {QStringLiteral("Docs"), &q1},
            p2 {QStringLiteral("Beneficiarios"), &q2}, p3 {QStringLiteral("Carteirinha"), &q3},
            p4 {QStringLiteral("Parcelas"), &q4}, pe {QStringLiteral("Empresa"), &company};
    Host(sql::Database &db, sql::Transaction &tr)
        : master(db, tr), q1(db, tr), q2(db, tr), q3(db, tr), q4(db, tr), company(db, tr)
    {
        master.setSql(QStringList {
                QStringLiteral("SELECT P.*, RA.DESCRICAO AS RAMOPROFISSAO, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF "
                               "FROM PESSOAS P"),
                QStringLiteral("LEFT JOIN RAMOATIVIDADE RA ON (RA.CODRAMO=P.CODRAMO)"),
                QStringLiteral("LEFT JOIN CIDADES C  ON (C.CODCIDADE = P.CODCIDADE)"),
                QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF    = C.CODUF)"),
                QStringLiteral("WHERE (P.LIXEIRA = 'N' OR P.LIXEIRA IS NULL)")});
        q1.setSql(
                QStringList {QStringLiteral("SELECT PF.*, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF FROM PESSOAFISICA PF"),
                             QStringLiteral("LEFT JOIN CIDADES C ON (C.CODCIDADE=PF.CODCIDADE)"),
                             QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF  = C.CODUF)"),
                             QStringLiteral("WHERE PF.CODPESSOA=:CODPESSOA")});
        q2.setSql(QStringList {QStringLiteral("SELECT * FROM BENEFICIARIOS"),
                               QStringLiteral("WHERE CODPESSOA=:CODPESSOA")});
        q3.setSql(QStringLiteral("SELECT * FROM SPCARTEIRINHA(:CODPESSOA)"));
        q4.setSql(QStringList {QStringLiteral("SELECT C.*, PC.* FROM CONTRATOS C"),
                               QStringLiteral("JOIN PARCELASCONTRATO PC ON (PC.CODCONTRATO = C.CODCONTRATO)"),
                               QStringLiteral("WHERE C.CODPESSOA=:CODPESSOA")});
        company.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
        // The four detail queries take :CODPESSOA from the master through ds, so each new client
        // rows re-runs them.
        for (sql::Query *q : {&q1, &q2, &q3, &q4})
            q->setMasterSource(&ds);
        for (QueryPipeline *p : {&pm, &p1, &p2, &p3, &p4, &pe})
            p->setCloseAtEnd(true);
    }
    std::vector<Pipeline *> pipes() { return {&pm, &p1, &p2, &p3, &p4, &pe}; }
    // Closes every query so the fetch loop and each report start from closed queries rather than
    // from cursors the previous run left open.
    void closeAll()
    {
        for (sql::Query *q : {&master, &q1, &q2, &q3, &q4, &company})
            q->close();
    }
};

// This process's CPU time in ms: on a machine shared with other work the wall
// clock says more about the others than about this program.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Times
{
    // Both fields start at 1e300 so the first repetition always wins the min.
    double wall = 1e300, cpu = 1e300;
};

// Runs f reps times and keeps the smallest wall time and the smallest CPU time separately, both in
// milliseconds.
Times best(int reps, const std::function<void()> &f)
{
    Times b;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        f();
        b.cpu = std::min(b.cpu, cpuMs() - c0);
        b.wall = std::min(b.wall, t.nsecsElapsed() / 1e6);
    }
    return b;
}

// Notes when the preview's page view first paints a page.
class PaintWatch : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    double cpuStart = 0;
    double firstPaint = -1, firstPaintCpu = -1;
    // Once installed on the application, the filter sees every event. A Paint counts only the
    // first time, and only on a widget in a PreviewWindow that already has a page and whose
    // grandparent is a QScrollArea.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && firstPaint < 0 && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            auto *preview = qobject_cast<PreviewWindow *>(w->window());
            if (preview && preview->pageCount() > 0 && w->parentWidget() &&
                qobject_cast<QScrollArea *>(w->parentWidget()->parentWidget())) {
                firstPaint = clock->nsecsElapsed() / 1e6;
                firstPaintCpu = cpuMs() - cpuStart;
            }
        }
        // Returns false so every event passes through and watching does not change the painting it
        // times.
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: reportengine_sheet_bench BANCO.fdb [repeticoes]\n");
        return 2;
    }
    // Repetitions default to 3; zero, negative or non-numeric arguments become 1.
    const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // The template is read from the Relatorios folder next to the executable.
    const QString templateFile =
            QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios/Ficha do Cliente.rtm");
    sql::Database db;
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    db.params() << "user_name=SYSDBA";
    db.connect();
    sql::Transaction tr(db);
    // A single transaction is started for all runs, and every query in Host reads within it.
    tr.start();
    Host h(db, tr);
    const ReportTemplate sheet = loadTemplate(templateFile);

    long clients = 0, detailRows = 0;
    // Walks the master, and for each client every detail query, reading every field of every row
    // with no layout. This gives the floor that the report is compared against.
    auto fetchOnly = [&] {
        h.closeAll();
        clients = detailRows = 0;
        h.master.open();
        for (h.master.first(); !h.master.eof(); h.master.next()) {
            ++clients;
            for (sql::Query *q : {&h.q1, &h.q2, &h.q3, &h.q4}) {
                if (!q->isActive()) q->open();
                for (q->first(); !q->eof(); q->next()) {
                    ++detailRows;
                    // Reading each value forces the field conversion the report would also do, so
                    // the figure is more than bare cursor movement.
                    for (int i = 0; i < q->fieldCount(); ++i)
                        (void)q->field(i).value();
                }
            }
            for (int i = 0; i < h.master.fieldCount(); ++i)
                (void)h.master.field(i).value();
        }
        h.closeAll();
    };
    int pages = 0;
    auto report = [&] {
        h.closeAll();
        // Each run builds a fresh engine over the same pipelines and keeps the page count for the
        // printout.
        Engine e(sheet, h.pipes());
        pages = int(e.run()->pages.size());
    };
    // One untimed run first, so both measures start with the same warm database caches.
    fetchOnly(); // warm the caches of the database the same for both
    const Times fetch = best(reps, fetchOnly);
    const Times sheetRun = best(reps, report);
    std::printf("clients %ld, detail rows %ld, pages %d\n", clients, detailRows, pages);
    std::printf("fetch only (same prepared queries): %.0f ms wall, %.0f ms CPU\n", fetch.wall, fetch.cpu);
    std::printf("client sheet of every client (layout): %.0f ms wall, %.0f ms CPU\n", sheetRun.wall, sheetRun.cpu);
    std::printf("report/fetch = %.2fx wall, %.2fx CPU (limit 2x)\n", sheetRun.wall / fetch.wall,
                sheetRun.cpu / fetch.cpu);

    // The preview: from the request (template load, queries) to the first page painted.
    double firstMs = 1e300, firstCpu = 1e300, wholeMs = 1e300;
    // Each repetition installs its own watch, builds a Reporter, loads the template and prints to
    // the preview. Loading the template is inside the timing.
    for (int i = 0; i < reps; ++i) {
        h.closeAll();
        QElapsedTimer clock;
        PaintWatch watch;
        watch.clock = &clock;
        app.installEventFilter(&watch);
        clock.start();
        watch.cpuStart = cpuMs();
        Reporter host;
        host.setTemplateFileName(templateFile);
        host.loadTemplate();
        for (Pipeline *p : h.pipes())
            host.addPipeline(p);
        double whole = 0;
        // print hands the finished preview to showPreview. The elapsed time at that point is
        // recorded as all pages laid out.
        host.showPreview = [&](PreviewWindow &) { whole = clock.nsecsElapsed() / 1e6; };
        host.print();
        // The filter is removed before the watch goes out of scope at the end of the iteration.
        app.removeEventFilter(&watch);
        // Each figure keeps its own best across the repetitions.
        firstMs = std::min(firstMs, watch.firstPaint);
        firstCpu = std::min(firstCpu, watch.firstPaintCpu);
        wholeMs = std::min(wholeMs, whole);
    }
    std::printf(
            "preview: first page painted after %.0f ms wall, %.0f ms CPU (limit 300 ms); all %d pages after %.0f ms\n",
            firstMs, firstCpu, pages, wholeMs);
    return 0;
}
