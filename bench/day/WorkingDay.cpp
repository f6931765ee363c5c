// A working day of one workstation through the data module and the classes
// the windows use: searches by name, a client opened, changed and saved, the
// status toggled, the receivables of a month listed; each group of operations
// inside a window that is shown and closed. The program ends its idle
// transactions when a window closes; --keep-transactions leaves that out (the
// behaviour before), for comparison.
//
// Every 500 operations it prints the transaction counters of the database
// (MON$DATABASE, read on a second attachment), and at the start and the end
// the record versions of the busiest tables (the engine's statistics service,
// as fbstat -r reports them).
#include "clients/ClientRecord.h"
#include "clients/ClientSearch.h"
#include "data/TransactionRest.h"
#include "data/UDm.h"
#include "sql/Error.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const QStringList kTables {"PESSOAS", "PESSOAFISICA", "CONTRATOS", "PARCELASCONTRATO", "BENEFICIARIOS"};

struct Counters
{
    qint64 next = 0, oldestActive = 0, oldestSnapshot = 0, oldestInteresting = 0;
};

Counters counters(const QString &path)
{
    sql::Database db;
    db.setDatabaseName(path);
    db.params() << QStringLiteral("user_name=SYSDBA");
    db.connect();
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT MON$NEXT_TRANSACTION, MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, "
                            "MON$OLDEST_TRANSACTION FROM MON$DATABASE"));
    q.open();
    Counters c {q.field(0).asLargeInt(), q.field(1).asLargeInt(), q.field(2).asLargeInt(), q.field(3).asLargeInt()};
    q.close();
    tr.commit();
    db.disconnect();
    return c;
}

// Record versions per table from the statistics service (in this process).
std::map<QString, qint64> recordVersions(const QString &path)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IUtil *util = master->getUtilInterface();
    std::map<QString, qint64> out;
    try {
        IXpbBuilder *spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&st, isc_spb_user_name, "SYSDBA");
        IService *svc = master->getDispatcher()->attachServiceManager(&st, "service_mgr", spb->getBufferLength(&st),
                                                                      spb->getBuffer(&st));
        spb->dispose();
        IXpbBuilder *start = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&st, isc_action_svc_db_stats);
        start->insertString(&st, isc_spb_dbname, path.toLocal8Bit().constData());
        start->insertInt(&st, isc_spb_options, isc_spb_sts_data_pages | isc_spb_sts_record_versions);
        for (const QString &t : kTables)
            start->insertString(&st, isc_spb_sts_table, t.toLatin1().constData());
        svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
        start->dispose();
        QString text;
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(64 * 1024);
        for (;;) {
            svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
            if (buf[0] != isc_info_svc_line) break;
            const int len = isc_vax_integer(reinterpret_cast<const char *>(buf.data() + 1), 2);
            if (len == 0) break;
            text += QString::fromUtf8(reinterpret_cast<const char *>(buf.data() + 3), len) + QLatin1Char('\n');
        }
        svc->detach(&st);
        static const QRegularExpression header(QStringLiteral("^(\\w+) \\(\\d+\\)$"));
        static const QRegularExpression versions(QStringLiteral("total versions: (\\d+)"));
        QString table;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const auto h = header.match(line.trimmed());
            if (h.hasMatch()) table = h.captured(1);
            const auto v = versions.match(line);
            if (v.hasMatch() && !table.isEmpty()) out[table] = v.captured(1).toLongLong();
        }
    } catch (const FbException &e) {
        char text[1024];
        util->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "statistics: %s\n", text);
    }
    st.dispose();
    return out;
}

void printVersions(const char *when, const std::map<QString, qint64> &v)
{
    std::printf("record versions %s:", when);
    qint64 total = 0;
    for (const auto &[table, n] : v) {
        std::printf(" %s=%lld", qPrintable(table), static_cast<long long>(n));
        total += n;
    }
    std::printf(" (total %lld)\n", static_cast<long long>(total));
}

qint64 total(const std::map<QString, qint64> &v)
{
    qint64 t = 0;
    for (const auto &[table, n] : v)
        t += n;
    return t;
}

const char *kPrefixes[] = {"MARIA", "JOS", "ANA", "JO", "PAULO", "FRANC", "CARLOS", "LU", "PEDRO", "AN", "M", "RA"};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: working_day BANCO.fdb [operacoes=5000] [--keep-transactions]\n");
        return 2;
    }
    const QString path = args[1];
    const int operations = args.size() > 2 && args[2].toInt() > 0 ? args[2].toInt() : 5000;
    const bool keep = args.contains(QStringLiteral("--keep-transactions"));
    QRandomGenerator rng(20260312);

    try {
        const std::map<QString, qint64> versionsBefore = recordVersions(path);
        printVersions("before", versionsBefore);
        TDm dm;
        dm.Connect(path, {QStringLiteral("user_name=SYSDBA")});
        if (!keep) EndIdleTransactionsWhenWindowsClose(dm);

        int done = 0, saves = 0, windows = 0, refusals = 0;
        qint64 maxGap = 0;
        QElapsedTimer timer;
        timer.start();
        std::printf("%8s %10s %10s %6s\n", "ops", "next", "oldest act", "gap");
        while (done < operations) {
            // One window: shown, a few operations, closed.
            auto window = std::make_unique<QWidget>();
            window->show();
            ++windows;
            const int inWindow = 1 + int(rng.bounded(8));
            clients::ClientSearch search(dm);
            search.start();
            for (int i = 0; i < inWindow && done < operations; ++i, ++done) {
                const int kind = int(rng.bounded(100));
                try {
                    if (kind < 45) { // a search by name and a look at the client
                        if (search.searchByName(QLatin1String(kPrefixes[rng.bounded(12)]))) {
                            dm.QPesqClientes.setRecNo(int(rng.bounded(quint32(dm.QPesqClientes.fetchedCount()))));
                            search.openSelected();
                        }
                    } else if (kind < 75) { // a client changed and saved
                        if (search.searchByName(QLatin1String(kPrefixes[rng.bounded(12)])) && search.prepareChange()) {
                            clients::ClientRecord record(dm);
                            record.open();
                            dm.QPessoas.fieldByName(QStringLiteral("FONE"))
                                    .setValue(QStringLiteral("(11) 9%1").arg(rng.bounded(10000000, 99999999)));
                            record.save();
                            record.close();
                            ++saves;
                        }
                    } else if (kind < 85) { // active <-> inactive
                        if (search.searchByName(QLatin1String(kPrefixes[rng.bounded(12)]))) {
                            search.toggleStatus();
                            ++saves;
                        }
                    } else { // the receivables of a month
                        const QDate from = QDate(2026, 1, 1).addMonths(int(rng.bounded(12)));
                        dm.PrepareOpenReceivables(QStringLiteral("AND VENCIMENTO BETWEEN :DATAI AND :DATAF"),
                                                  QStringLiteral("ORDER BY VENCIMENTO"));
                        dm.QContasReceber.paramByName(QStringLiteral("DATAI")).setValue(from);
                        dm.QContasReceber.paramByName(QStringLiteral("DATAF")).setValue(from.addMonths(1).addDays(-1));
                        dm.QContasReceber.open();
                        dm.QContasReceber.recordCount();
                        dm.QContasReceber.close();
                    }
                } catch (const sql::Error &e) {
                    ++refusals;
                    std::fprintf(stderr, "refused: %s\n", qPrintable(e.message()));
                }
                if ((done + 1) % 500 == 0) {
                    const Counters c = counters(path);
                    maxGap = std::max(maxGap, c.next - c.oldestActive);
                    std::printf("%8d %10lld %10lld %6lld\n", done + 1, static_cast<long long>(c.next),
                                static_cast<long long>(c.oldestActive),
                                static_cast<long long>(c.next - c.oldestActive));
                    std::fflush(stdout);
                }
            }
            search.finish();
            window->close();
            QApplication::processEvents(); // the close's follow-up runs here
        }
        const Counters end = counters(path);
        maxGap = std::max(maxGap, end.next - end.oldestActive);
        const std::map<QString, qint64> versionsAfter = recordVersions(path);
        printVersions("after ", versionsAfter);
        std::printf("RESULT mode=%s operations=%d windows=%d saves=%d refusals=%d seconds=%.1f next=%lld "
                    "oldest_active=%lld gap=%lld max_gap=%lld versions_before=%lld versions_after=%lld\n",
                    keep ? "keep" : "end-idle", done, windows, saves, refusals, timer.elapsed() / 1000.0,
                    static_cast<long long>(end.next), static_cast<long long>(end.oldestActive),
                    static_cast<long long>(end.next - end.oldestActive), static_cast<long long>(maxGap),
                    static_cast<long long>(total(versionsBefore)), static_cast<long long>(total(versionsAfter)));
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
