// Opens and fetches every row of SELECT * FROM SPCONTASRECEBER three ways:
//   layer : sql::Query (rows converted into its row cache)
//   bare  : fbclient prepare/openCursor/fetchNext into one buffer, nothing else (the limit)
//   qt    : Qt's QIBASE driver, forward-only QSqlQuery reading every value
// and reports CPU and wall time (best of N) and the memory of the cached rows.
// With a third argument (layer, bare or qt) only that way runs, and one line
//   RESULT way=W rows=N cpu=S wall=S peak_kb=K
// is printed: bench/run-all runs each way in a process of its own so that
// the peak memory is that way's.
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The query every way runs, kept in one constant so layer, bare and Qt all fetch the same rows.
const char *kSql = "SELECT * FROM SPCONTASRECEBER";

struct Times
{
    double cpu, wall;
};

// Reads the given POSIX clock and folds seconds and nanoseconds into one double; e.g. tv_sec 3 and
// tv_nsec 500000000 give 3.5.
double now(clockid_t c)
{
    timespec ts;
    clock_gettime(c, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs f once between two readings of each clock. CLOCK_PROCESS_CPUTIME_ID counts every thread of
// the process, so work done by client-library threads shows in cpu as well.
Times measure(const std::function<void()> &f)
{
    const double c0 = now(CLOCK_PROCESS_CPUTIME_ID), w0 = now(CLOCK_MONOTONIC);
    f();
    return {now(CLOCK_PROCESS_CPUTIME_ID) - c0, now(CLOCK_MONOTONIC) - w0};
}

// Takes the minimum of cpu and of wall separately, so the pair returned may come from two
// different runs; e.g. {1.0, 2.0} and {1.2, 1.8} give {1.0, 1.8}. front() is read first, so v must
// not be empty; main keeps reps at 1 or more.
Times best(const std::vector<Times> &v)
{
    Times b = v.front();
    for (const Times &t : v) {
        b.cpu = std::min(b.cpu, t.cpu);
        b.wall = std::min(b.wall, t.wall);
    }
    return b;
}

// One attachment lives as long as the object, and each run starts its own transaction, prepares,
// fetches and commits. rows and messageLength hold the latest run's figures. payloadBytes is never
// reset, so it sums over every run made with countPayload set; main makes only one such run.
struct Bare
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    // Every failed call through this status throws Firebird::FbException, which main catches and
    // formats; the destructor disposes it last.
    Firebird::ThrowStatusWrapper st {master->getStatus()};
    Firebird::IAttachment *att = nullptr;
    long rows = 0;
    unsigned messageLength = 0;
    qint64 payloadBytes = 0; // the values themselves: numbers at their width, text at its length

    // Attaches with UTF8 as the connection character set and SYSDBA as user. The parameter builder
    // is disposed once attachDatabase has used its buffer.
    explicit Bare(const QByteArray &path)
    {
        Firebird::IUtil *util = master->getUtilInterface();
        Firebird::IXpbBuilder *dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        att = master->getDispatcher()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
        dpb->dispose();
    }
    // Detaches before disposing the status, since detach still reports into it.
    ~Bare()
    {
        att->detach(&st);
        st.dispose();
    }

    // With countPayload false, this is the timed path: fetch into one reused buffer and count
    // rows. With true, it also walks every column of every row to add up value sizes; main runs
    // that once, untimed.
    void run(bool countPayload)
    {
        Firebird::IUtil *util = master->getUtilInterface();
        Firebird::IXpbBuilder *tpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        // The transaction is read committed with record versions, read-write, and does not wait on
        // locks.
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        Firebird::ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        Firebird::IStatement *stmt =
                att->prepare(&st, tra, 0, kSql, SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        // The message is one whole row: each value at its offset plus a short null indicator per
        // column. Its length is the per-row figure printed as "message buffer".
        messageLength = meta->getMessageLength(&st);
        std::vector<unsigned char> buf(messageLength);
        // The cursor is opened with the same metadata as its output format, so the offsets read
        // below match the buffer's layout.
        Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        rows = 0;
        const unsigned n = meta->getCount(&st);
        // Each fetchNext overwrites buf with the next row and nothing is kept, which makes this
        // loop the floor the other ways are compared with.
        while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            ++rows;
            if (!countPayload) continue;
            for (unsigned i = 0; i < n; ++i) {
                // A non-zero null indicator means NULL, and that column adds no bytes.
                if (*reinterpret_cast<short *>(buf.data() + meta->getNullOffset(&st, i))) continue;
                // The low bit of a type code marks a nullable column; clearing it lets one
                // comparison cover both forms.
                const unsigned t = meta->getType(&st, i) & ~1u;
                const unsigned char *p = buf.data() + meta->getOffset(&st, i);
                // A VARCHAR value starts with a two-byte length, and that length is what gets
                // counted. CHAR is counted at its declared byte length divided by 4. Any other
                // type counts at its fixed width.
                if (t == SQL_VARYING)
                    payloadBytes += *reinterpret_cast<const unsigned short *>(p);
                else if (t == SQL_TEXT)
                    payloadBytes += meta->getLength(&st, i) / 4; // CHAR(n) in UTF8: n characters
                else
                    payloadBytes += meta->getLength(&st, i);
            }
        }
        // Releases in reverse order of acquisition (cursor, metadata, statement), then commits.
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
    }
};

// ru_maxrss is the highest resident set this process has reached so far, not its current use.
long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Prints the single RESULT line. peak_kb is read here, after the way's runs, so it covers them.
void result(const char *way, long rows, const Times &t)
{
    std::printf("RESULT way=%s rows=%ld cpu=%.4f wall=%.4f peak_kb=%ld\n", way, rows, t.cpu, t.wall, peakKb());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s BANCO.fdb [repeticoes]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Defaults to 3 runs. atoi of non-numeric text gives 0, which std::max lifts to 1, so best
    // never sees an empty vector.
    const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    try {
        // Returns before any layer or Qt object exists, so neither one adds to this process's peak
        // memory.
        if (only == "bare") {
            Bare b(path.toLocal8Bit());
            std::vector<Times> bare;
            for (int r = 0; r < reps; ++r)
                bare.push_back(measure([&] { b.run(false); }));
            result("bare", b.rows, best(bare));
            return 0;
        }
        // layerRead times reading every cached value back, kept apart from the open that fills the
        // cache.
        std::vector<Times> layer, layerRead, bare, qt;
        int layerRows = 0;
        qint64 cacheBytes = 0;
        if (only.empty() || only == "layer") {
            // Layer
            sql::Database db;
            db.setDatabaseName(path);
            db.params() << "user_name=SYSDBA";
            db.connect();
            // One transaction serves every rep; each rep closes its query and then commits tr.
            sql::Transaction tr(db);
            for (int r = 0; r < reps; ++r) {
                // A fresh query each rep, so each timed open fills an empty cache.
                sql::Query q(db, tr);
                q.setSql(QString::fromLatin1(kSql));
                layer.push_back(measure([&] {
                    q.open();
                    layerRows = q.recordCount();
                }));
                // Taken after open while the rows are still cached; the value from the last rep is
                // the one reported.
                cacheBytes = q.cacheBytes();
                const int cols = q.fieldCount();
                layerRead.push_back(measure([&] {
                    // sink counts non-null values. The test on sink < 0 never prints, but it makes
                    // the reads' result used, so the loop is not dropped by the optimiser.
                    qint64 sink = 0;
                    for (int row = 0; row < layerRows; ++row)
                        for (int c = 0; c < cols; ++c)
                            sink += q.valueAt(row, c).isNull() ? 0 : 1;
                    if (sink < 0) std::puts("");
                }));
                q.close();
                tr.commit();
            }
        }
        if (only == "layer") {
            result("layer", layerRows, best(layer));
            return 0;
        }
        // Bare fbclient
        std::optional<Bare> b;
        if (only.empty()) {
            b.emplace(path.toLocal8Bit());
            for (int r = 0; r < reps; ++r)
                bare.push_back(measure([&] { b->run(false); }));
            // One untimed pass fills payloadBytes for the memory ratios printed at the end.
            b->run(true);
        }

        // Qt's driver
        long qtRows = 0;
        {
            // A named connection lets removeDatabase drop it after the block has destroyed qdb.
            QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
            qdb.setDatabaseName(path);
            qdb.setUserName(QStringLiteral("SYSDBA"));
            qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!qdb.open()) {
                std::fprintf(stderr, "QIBASE: %s\n", qdb.lastError().text().toUtf8().constData());
                return 1;
            }
            for (int r = 0; r < reps; ++r) {
                qt.push_back(measure([&] {
                    QSqlQuery q(qdb);
                    // Forward-only, so the driver need not keep rows already read, like bare's
                    // single buffer.
                    q.setForwardOnly(true);
                    // A failed exec is only reported; next() then gives no rows and qtRows stays
                    // 0.
                    if (!q.exec(QString::fromLatin1(kSql)))
                        std::fprintf(stderr, "QIBASE: %s\n", q.lastError().text().toUtf8().constData());
                    const int cols = q.record().count();
                    qtRows = 0;
                    qint64 sink = 0;
                    while (q.next()) {
                        ++qtRows;
                        for (int c = 0; c < cols; ++c)
                            sink += q.value(c).isNull() ? 0 : 1;
                    }
                    if (sink < 0) std::puts("");
                }));
            }
            qdb.close();
        }
        // Called outside the block so that no QSqlDatabase copy still refers to the connection.
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        if (only == "qt") {
            result("qt", qtRows, best(qt));
            return 0;
        }

        // Each "vs bare" figure divides by bare's best cpu; e.g. a layer cpu of 0.30 s over a bare
        // cpu of 0.10 s prints 3.00x.
        const Times L = best(layer), LR = best(layerRead), B = best(bare), Q = best(qt);
        std::printf("SELECT * FROM SPCONTASRECEBER, embedded, best of %d runs\n", reps);
        std::printf("%-34s %9s %9s %9s %14s\n", "way", "rows", "cpu s", "wall s", "vs bare (cpu)");
        std::printf("%-34s %9d %9.3f %9.3f %13.2fx\n", "sql::Query open+fetch into cache", layerRows, L.cpu, L.wall,
                    L.cpu / B.cpu);
        std::printf("%-34s %9d %9.3f %9.3f %13.2fx\n", "  then read every value (valueAt)", layerRows, LR.cpu, LR.wall,
                    LR.cpu / B.cpu);
        std::printf("%-34s %9ld %9.3f %9.3f %13.2fx\n", "bare fbclient fetch loop", b->rows, B.cpu, B.wall, 1.0);
        std::printf("%-34s %9ld %9.3f %9.3f %13.2fx\n", "Qt QIBASE (reads every value)", qtRows, Q.cpu, Q.wall,
                    Q.cpu / B.cpu);
        // Per-row figures divide by layerRows; e.g. 12000000 bytes over 40000 rows prints 300.0.
        std::printf("memory of cached rows: %lld bytes (%.1f per row)\n", static_cast<long long>(cacheBytes),
                    static_cast<double>(cacheBytes) / layerRows);
        std::printf("raw row bytes: message buffer %u per row = %lld; values alone %lld (%.1f per row)\n",
                    b->messageLength, static_cast<long long>(b->messageLength) * b->rows,
                    static_cast<long long>(b->payloadBytes),
                    static_cast<double>(b->payloadBytes) / static_cast<double>(b->rows));
        // Compares the layer's cache with bare's full message bytes and with the value bytes
        // alone.
        std::printf("cache / message bytes = %.2f; cache / value bytes = %.2f\n",
                    static_cast<double>(cacheBytes) /
                            (static_cast<double>(b->messageLength) * static_cast<double>(b->rows)),
                    static_cast<double>(cacheBytes) / static_cast<double>(b->payloadBytes));
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const Firebird::FbException &e) {
        char text[1024];
        // formatStatus turns the exception's status vector into text, cut to fit the 1024-byte
        // buffer.
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    return 0;
}
