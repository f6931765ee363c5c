// Measures of the receivables (best of N):
//   console   : the console as the main menu opens it (due up to today): the
//               time to its first screen of rows (the grid's first batch) and
//               to its total (summed in the database); then every row fetched
//               into the dataset, and a bare fbclient loop fetching the same SQL;
//               the first rows again in the console's sort order;
//   received  : the received accounts over the last month and the last year of
//               receipts: the time to their first screen of rows;
//   valuation : MonthValuation::run on the month with most instalments
//               without a value, against one set-based UPDATE of the same rows
//               (the valuation's own selection, EXTRACT on the due date), and against
//               the same UPDATE over a due-date range.
// Work happens on a copy of the database: valued rows are set back to 0
// (untimed) between runs.
#include "receivables/ConsoleRules.h"
#include "receivables/ReceivablesList.h"
#include "receivables/ReceivedList.h"
#include "receivables/Valuation.h"

#include "data/UDm.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Holds one measurement: the process CPU seconds and the wall seconds of a single call.
struct Times
{
    double cpu, wall;
};

// Returns seconds as a double on the given POSIX clock, with nanoseconds scaled by 1e-9. For
// example, 3 s and 250,000,000 ns read as 3.25.
double now(clockid_t c)
{
    timespec ts;
    clock_gettime(c, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Times measure(const std::function<void()> &f)
{
    // CPU time counts only this process, across all its threads. Wall time on CLOCK_MONOTONIC also
    // includes time spent waiting, for instance on the database, and does not jump if the system
    // clock is changed.
    const double c0 = now(CLOCK_PROCESS_CPUTIME_ID), w0 = now(CLOCK_MONOTONIC);
    f();
    return {now(CLOCK_PROCESS_CPUTIME_ID) - c0, now(CLOCK_MONOTONIC) - w0};
}

// Takes the fastest CPU time and the fastest wall time independently, so the two may come from
// different runs. The vector must not be empty, which holds because every caller pushes at least
// one run.
Times best(const std::vector<Times> &v)
{
    Times b = v.front();
    for (const Times &t : v) {
        b.cpu = std::min(b.cpu, t.cpu);
        b.wall = std::min(b.wall, t.wall);
    }
    return b;
}

// fbclient alone: prepare, open, fetch every row into one buffer.
struct Bare
{
    // Members are initialized in declaration order, so master exists before st takes its status.
    // ThrowStatusWrapper turns an error in any call below into an exception instead of a code to
    // check.
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st {master->getStatus()};
    Firebird::IAttachment *att = nullptr;
    // Holds the row count of the last run(), which main compares with the console dataset's record
    // count.
    long rows = 0;

    explicit Bare(const QByteArray &path)
    {
        Firebird::IUtil *util = master->getUtilInterface();
        Firebird::IXpbBuilder *dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        // The attachment uses the UTF8 connection charset and user SYSDBA, the same user the TDm
        // connection uses.
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        att = master->getDispatcher()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
        // The DPB buffer has already been handed to attachDatabase, so the builder can be disposed
        // of right away.
        dpb->dispose();
    }
    // Detaches the single attachment and disposes of the status wrapper. One object serves all the
    // bare repetitions, so attaching stays outside their timing.
    ~Bare()
    {
        att->detach(&st);
        st.dispose();
    }
    // Each run starts and commits its own transaction, so repetitions do not share a snapshot.
    void run(const QByteArray &sqlText)
    {
        Firebird::IUtil *util = master->getUtilInterface();
        Firebird::IXpbBuilder *tpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        // The transaction is read-committed with record versions, does not wait on locks, and is
        // read-write.
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        Firebird::ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        Firebird::IStatement *stmt = att->prepare(&st, tra, 0, sqlText.constData(), SQL_DIALECT_V6,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        // A single buffer is sized from the output message length. Every fetched row overwrites
        // it, so memory stays flat and no field is ever converted.
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        rows = 0;
        // fetchNext returns RESULT_OK while it reads a row, and anything else ends the loop. Only
        // the rows are counted.
        while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK)
            ++rows;
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        // The cursor, metadata and statement are released before the commit that ends this run's
        // transaction.
        tra->commit(&st);
    }
};

// Prints one report line: the label left-aligned in 44 columns, then both times and a row count.
void line(const char *what, const Times &t, long rows)
{
    std::printf("%-44s cpu %8.3f s   wall %8.3f s   %ld linhas\n", what, t.cpu, t.wall, rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s BANCO.fdb [repeticoes]\n", argv[0]);
        return 2;
    }
    // Repetitions default to 3. A zero, negative or non-numeric argument becomes 1, since atoi
    // returns 0 for text.
    const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    // All work happens on a copy inside a temporary folder that is removed on exit, so the valued
    // instalments never reach the database that was passed in.
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), path)) {
        std::fprintf(stderr, "não foi possível copiar %s\n", argv[1]);
        return 1;
    }
    // Owner read and write are set on the copy so the database file is writable whatever
    // permissions the source had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    try {
        TDm dm;
        dm.Connect(path, {QStringLiteral("user_name=SYSDBA")});

        // ---- console: as the menu opens it, first rows and total; then every row
        const receivables::Condition menu = receivables::open::dueUpToToday();
        constexpr int kFirstScreen = 200; // the grid's first batch
        std::vector<Times> firstRows, totals, all, sorted, bare;
        long consoleRows = 0;
        money::Held total = 0;
        QByteArray sqlText;
        for (int r = 0; r < reps; ++r) {
            firstRows.push_back(measure([&] {
                // Opens with an empty order clause; the sorted case below passes
                // OrderKeys().clause() instead. fetchMore(199) plus the opened row makes up the
                // 200-row first screen.
                receivables::ReceivablesList::open(dm, menu, QString());
                dm.QContasReceber.fetchMore(kFirstScreen - 1);
            }));
            // The total is timed as a separate step, taken while the dataset is still open after
            // its first screen.
            totals.push_back(measure([&] { total = receivables::ReceivablesList(dm).total(); }));
            // recordCount comes after the 200 rows already fetched, so this step times fetching
            // the rest, as if scrolling to the end.
            all.push_back(measure([&] { consoleRows = dm.QContasReceber.recordCount(); }));
            // The SQL is captured while the dataset is open, joined with newlines and encoded as
            // UTF-8, so the bare fbclient loop runs exactly the same statement.
            sqlText = dm.QContasReceber.sql().join(QLatin1Char('\n')).toUtf8();
            dm.QContasReceber.close();
            sorted.push_back(measure([&] {
                receivables::ReceivablesList::open(dm, menu, receivables::OrderKeys().clause());
                dm.QContasReceber.fetchMore(kFirstScreen - 1);
            }));
            dm.QContasReceber.close();
            // TsCadastros is committed at the end of each repetition, so every round starts from a
            // committed state.
            dm.TsCadastros.commit();
        }
        {
            // The bare loop uses a separate attachment opened once after the dataset rounds, and
            // it runs the SQL text from the last round.
            Bare b(path.toLocal8Bit());
            for (int r = 0; r < reps; ++r)
                bare.push_back(measure([&] { b.run(sqlText); }));
            // A row mismatch is only reported on stderr; the timings are printed regardless.
            if (b.rows != consoleRows) std::fprintf(stderr, "linhas diferentes: %ld e %ld\n", b.rows, consoleRows);
        }
        const Times f = best(firstRows), t = best(totals), a = best(all), s = best(sorted), bt = best(bare);
        std::printf("Console de contas a receber (vencidas até hoje: %ld linhas, total %s)\n", consoleRows,
                    money::display(total).toUtf8().constData());
        // When the list is shorter than the first screen, the real count is shown; for example,
        // 120 rows print 120, not 200.
        line("  primeiras linhas (abrir, 1º lote da grade)", f, std::min<long>(kFirstScreen, consoleRows));
        line("  total (somado no banco)", t, consoleRows);
        line("  buscar o resto (rolando até o fim)", a, consoleRows);
        line("  fbclient puro (mesmo SQL, tudo)", bt, consoleRows);
        line("  primeiras linhas na ordem da lista", s, std::min<long>(kFirstScreen, consoleRows));
        // Adds the best wall times of the first screen and of the total, standing for the time
        // until the console shows both.
        std::printf("  até as primeiras linhas e o total: wall %.3f s (antes: abrir e buscar tudo)\n\n",
                    f.wall + t.wall);
        // For bench/run-all: wall seconds against the goals of 0,2 s and 1 s.
        std::printf("RESULT what=console_primeiras_linhas_(wall) seconds=%.4f reference=0.2 goal=1\n", f.wall);
        // RESULT lines hold one key=value record per measure for bench/run-all, with the reference
        // and goal in seconds.
        std::printf("RESULT what=console_total_(wall) seconds=%.4f reference=1 goal=1\n", t.wall);

        // ---- received accounts: the first screen of the last month and of the last year
        {
            // The latest receipt date anchors both ranges, so the ranges follow whatever period
            // the copied database covers.
            QDate last;
            {
                sql::Query q(dm.Db, dm.Ts);
                q.setSql(QStringLiteral("SELECT MAX(DATA) FROM RECEBIMENTOS"));
                q.open();
                last = q.field(0).asDate();
                q.close();
                dm.Ts.commit();
            }
            std::printf("Contas recebidas (último recebimento em %s)\n",
                        last.toString(QStringLiteral("dd/MM/yyyy")).toUtf8().constData());
            for (const int months : {1, 12}) {
                // Both ends are inclusive, and the start is the day after the date the given
                // number of months back. For a last receipt on the 15th, one month runs from the
                // 16th of the month before to the 15th.
                const QString from = last.addMonths(-months).addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
                const QString to = last.toString(QStringLiteral("dd/MM/yyyy"));
                std::vector<Times> shown;
                long rows = 0;
                for (int r = 0; r < reps; ++r) {
                    // A new ReceivedList is built for each repetition. Only show plus
                    // fetchMore(199) on its QContasRecebidas is timed.
                    receivables::ReceivedList list(dm);
                    shown.push_back(measure([&] {
                        list.show(from, to);
                        list.QContasRecebidas.fetchMore(kFirstScreen - 1);
                    }));
                    // The rows are counted after the timing, so fetching the remainder of the list
                    // is not measured.
                    rows = list.QContasRecebidas.recordCount();
                }
                const QString what = QStringLiteral("  primeiras linhas (%1 a %2)").arg(from, to);
                line(what.toUtf8().constData(), best(shown), rows);
                std::printf(
                        "RESULT what=recebidas_%d_meses_primeiras_linhas_(wall) seconds=%.4f reference=0.2 goal=1\n",
                        months, best(shown).wall);
            }
            std::printf("\n");
        }

        // ---- valuation: the month with most instalments without a value
        int month = 0, year = 0, toValue = 0;
        {
            sql::Query q(dm.Db, dm.Ts);
            // FIRST 1 with ORDER BY 3 DESC picks the year and month with the most instalments
            // whose VALOR is 0 or less. The fields come back in the order year, month, count.
            q.setSql(QStringLiteral("SELECT FIRST 1 EXTRACT(YEAR FROM VENCIMENTO), EXTRACT(MONTH FROM VENCIMENTO), "
                                    "COUNT(*) FROM PARCELASCONTRATO WHERE VALOR <= 0 GROUP BY 1, 2 "
                                    "ORDER BY 3 DESC"));
            q.open();
            year = q.field(0).asInteger();
            month = q.field(1).asInteger();
            toValue = q.field(2).asInteger();
            q.close();
        }
        // Collects the primary keys of exactly the rows the valuation will touch, so putBack
        // resets those rows and no others.
        std::vector<int> keys;
        {
            sql::Query q(dm.Db, dm.Ts);
            q.setSql(QStringLiteral("SELECT CODPARCELACONTRATO FROM PARCELASCONTRATO WHERE VALOR <= 0 AND "
                                    "EXTRACT(MONTH FROM VENCIMENTO) = %1 AND EXTRACT(YEAR FROM VENCIMENTO) = %2")
                             .arg(month)
                             .arg(year));
            for (q.open(); !q.eof(); q.next())
                keys.push_back(q.field(0).asInteger());
            q.close();
            dm.Ts.commit();
        }
        // The resets run in a transaction of their own, committed after each put-back and never
        // inside a timing.
        sql::Transaction resetTr(dm.Db);
        sql::Query reset(dm.Db, resetTr);
        reset.setSql(QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = 0 WHERE CODPARCELACONTRATO = :K"));
        // Sets VALOR back to 0 on every collected key, with one parameterized UPDATE per row. This
        // way each timed measure starts with the same toValue rows still unvalued.
        auto putBack = [&] {
            for (int k : keys) {
                reset.paramByName(QStringLiteral("K")).setValue(k);
                reset.execSql();
            }
            resetTr.commit();
        };
        // The base salary from QConf is written into the UPDATE text, and each instalment gets its
        // contract's PERCENTAGEM of it. For example, 20 percent of a base of 1500 gives 300.
        const double base = dm.QConf.fieldByName(QStringLiteral("SALARIOBASE")).asDouble();
        const QDate first(year, month, 1);
        // Runs one set-based UPDATE with the given WHERE fragment in a fresh transaction. setSql
        // happens before the timing; the execution and the commit are what is measured.
        auto setBased = [&](const QString &where, std::vector<Times> &out) {
            sql::Transaction tr(dm.Db);
            sql::Query upd(dm.Db, tr);
            upd.setSql(QStringLiteral("UPDATE PARCELASCONTRATO PC SET VALOR = (SELECT C.PERCENTAGEM FROM CONTRATOS C "
                                      "WHERE C.CODCONTRATO = PC.CODCONTRATO) * %1 / 100 WHERE %2 AND PC.VALOR <= 0")
                               .arg(base)
                               .arg(where));
            int rows = 0;
            out.push_back(measure([&] {
                upd.execSql();
                rows = upd.rowsAffected();
                tr.commit();
            }));
            // The changed row count should equal the count found for the month. A difference is
            // reported but does not stop the bench.
            if (rows != toValue) std::fprintf(stderr, "UPDATE alterou %d de %d\n", rows, toValue);
            // The same rows go back to 0 before the next measure.
            putBack();
        };
        std::vector<Times> valuation, baseline, baselineRange;
        int valued = 0;
        for (int r = 0; r < reps; ++r) {
            // Each round times the valuation first, then the two UPDATE forms. putBack between
            // them gives every measure the same starting rows.
            valuation.push_back(measure([&] { valued = receivables::MonthValuation(dm).run(month, year).valued; }));
            putBack();
            // This UPDATE selects by EXTRACT on month and year, the same selection the valuation
            // uses.
            setBased(QStringLiteral("EXTRACT(MONTH FROM PC.VENCIMENTO) = %1 AND EXTRACT(YEAR FROM PC.VENCIMENTO) = %2")
                             .arg(month)
                             .arg(year),
                     baseline);
            // This UPDATE bounds the due date from the 1st to the last day of the month as ISO
            // literals. For month 2, the range ends on the 28th or the 29th.
            setBased(QStringLiteral("PC.VENCIMENTO BETWEEN '%1' AND '%2'")
                             .arg(first.toString(Qt::ISODate), first.addMonths(1).addDays(-1).toString(Qt::ISODate)),
                     baselineRange);
        }
        const Times v = best(valuation), b1 = best(baseline), b2 = best(baselineRange);
        std::printf("Geração de contas a receber de %02d/%d (%d parcelas sem valor, %d valorizadas)\n", month, year,
                    toValue, valued);
        line("  MonthValuation::run", v, valued);
        line("  UPDATE único (EXTRACT, como a seleção)", b1, toValue);
        line("  UPDATE único (faixa de vencimento)", b2, toValue);
        // Ratios above 1 mean the valuation costs more than a single UPDATE of the same rows. The
        // RESULT line below reports the CPU figures with a goal of 3.
        std::printf("  razão geração/UPDATE (EXTRACT): cpu %.2fx   wall %.2fx\n", v.cpu / b1.cpu, v.wall / b1.wall);
        std::printf("  razão geração/UPDATE (faixa):   cpu %.2fx   wall %.2fx\n", v.cpu / b2.cpu, v.wall / b2.wall);
        std::printf("RESULT what=valorizacao_do_mes/um_UPDATE_(cpu) seconds=%.4f reference=%.4f goal=3\n", v.cpu,
                    b1.cpu);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
