// A working day of one workstation through the data module and the classes
// the windows use: searches by name, a client opened, changed and saved, the
// status toggled, the receivables of a month listed; each group of operations
// inside a window that is shown and closed. The program ends its idle
// transactions when a window closes; --keep-transactions leaves that out (the
// behaviour before), for comparison.
//
// Every 500 operations it prints the transaction counters of the database
// (MON$DATABASE, read on a second attachment). The record versions left
// behind are read by bench/working-day with fbstat -r once the day is over.
#include "clients/ClientRecord.h"
#include "clients/ClientSearch.h"
#include "data/TransactionRest.h"
#include "data/UDm.h"
#include "sql/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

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
        std::printf("RESULT mode=%s operations=%d windows=%d saves=%d refusals=%d seconds=%.1f next=%lld "
                    "oldest_active=%lld gap=%lld max_gap=%lld\n",
                    keep ? "keep" : "end-idle", done, windows, saves, refusals, timer.elapsed() / 1000.0,
                    static_cast<long long>(end.next), static_cast<long long>(end.oldestActive),
                    static_cast<long long>(end.next - end.oldestActive), static_cast<long long>(maxGap));
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
