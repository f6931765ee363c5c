// velmora-load: several workstations on one Firebird server at once.
//
//   velmora-load [--processes N] [--operations M] [--clients C] [--seed S] [--keep]
//                [--server HOST] [--dir FOLDER]
//
// Makes a sample database in a folder the server can write, starts N
// processes (workstations), each with its own connection to the server,
// which share M operations of the program (receipts and reversals on a few
// contracts all of them work on, month valuations, cash entries recorded,
// received and removed, clients saved with beneficiaries, contract and
// instalments, clients changed). Then it checks the database against every
// workstation's journal and prints operations per second and the counts.
// Exit 0: no violation; 1: a violation; 77: no server to reach (skipped).
//
// The server and its SYSDBA password come from VELMORA_TEST_SERVER,
// VELMORA_TEST_SERVER_PASSWORD and VELMORA_TEST_SERVER_DIR, as
// scripts/lib/fbserver.sh exports them.

#include "LoadJournal.h"
#include "Workstation.h"

#include "DbAdmin.h"

#include "data/UDm.h"
#include "money/Money.h"
#include "receivables/ReceivedList.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "widgets/ErrorDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// Exit code for a run that could not reach a server. coordinate returns it when no server is
// named, or when the first connection fails with kIscNetworkError, so the run counts as skipped
// rather than failed.
constexpr int kSkipped = 77;
// Error code that coordinate matches with sql::Error::hasCode on the first connection. Only this
// code turns the failure into kSkipped; any other connection error is rethrown to main.
constexpr long kIscNetworkError = 335544721L;

// Prints one line and flushes at once, so the coordinator's lines come out in order even while the
// children write to the inherited error channel.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Settings of the coordinating process, filled by main from arguments and environment; each
// default stays when its option is absent.
struct Options
{
    int processes = 4;
    int operations = 2000;
    int clients = 60;
    quint32 seed = 20261213;
    bool keep = false;
    QString server, dir, password;
};

// Returns the argument after the first occurrence of name, or fallback when name is missing or is
// the last argument. For example {"--seed","5"} gives "5" for "--seed", while {"--seed"} alone
// gives fallback.
QString optionValue(const QStringList &args, const QString &name, const QString &fallback = QString())
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// Parses a comma list, skipping empty parts; a part that is not a number becomes 0 through toInt.
// "3,,7" gives {3,7}.
QList<int> intList(const QString &text)
{
    QList<int> out;
    for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << s.toInt();
    return out;
}

// Turns a list back into the form intList reads, for the children's command lines: {3,7} becomes
// "3,7", and an empty list becomes an empty string.
QString joined(const QList<int> &list)
{
    QStringList s;
    for (int i : list)
        s << QString::number(i);
    return s.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- the database read

struct ReceiptCount
{
    // rows counts receipt rows under one key; reversed counts how many of those rows have a
    // DATAEXTORNO.
    int rows = 0;
    int reversed = 0;
};
using ReceiptKey = std::pair<qint64, money::Held>; // instalment, amount

// Database state compared before and after the run: receipt rows grouped by (instalment, amount),
// the sum of the amounts not reversed, and how many NRCONTRATO values belong to more than one
// contract.
struct Snapshot
{
    std::map<ReceiptKey, ReceiptCount> receipts;
    money::Held currentSum = 0;
    int duplicateContractNumbers = 0;
};

// Access to the run's database over its own connection and a single transaction. The coordinator
// uses it before the workstations start and again after they end; the shown code only runs selects
// through it.
class Reader
{
public:
    // Connects at once, so a connection failure leaves the constructor as sql::Error; coordinate
    // relies on this to tell an unreachable server.
    Reader(const QString &name, const QStringList &params)
    {
        m_db.setDatabaseName(name);
        m_db.params() << params;
        m_db.connect();
    }
    // Commits any open transaction, which releases the view this reader has held since its first
    // select.
    ~Reader()
    {
        if (m_tr.inTransaction()) m_tr.commit();
    }

    // Every row of a statement, each as its list of values.
    QList<QVariantList> rows(const QString &select)
    {
        QList<QVariantList> out;
        sql::Query q(m_db, m_tr);
        q.setSql(select);
        q.open();
        // Walks the cursor to eof and copies each column by index, so every row keeps the order of
        // the select list; callers read r[0], r[1] and so on by that order.
        for (; !q.eof(); q.next()) {
            QVariantList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i).value();
            out << row;
        }
        q.close();
        return out;
    }
    // First column of the first row, or a null QVariant when the select returns no row; callers
    // then get 0 from toInt or toLongLong.
    QVariant scalar(const QString &select)
    {
        const QList<QVariantList> r = rows(select);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    // Commits so that the next select starts a new transaction and sees what other connections
    // committed since; snapshot calls this first for that reason.
    void fresh()
    {
        if (m_tr.inTransaction()) m_tr.commit();
    }

    // Builds a Snapshot from RECEBIMENTOS. For example, rows (10, 50, null), (10, 50, date) and
    // (11, 20, null) give {(10,50): 2 rows, 1 reversed; (11,20): 1 row, 0 reversed} and a
    // currentSum of 70.
    Snapshot snapshot()
    {
        fresh();
        Snapshot s;
        for (const QVariantList &r :
             rows(QStringLiteral("SELECT CODPARCELACONTRATO, VALORPAGO, DATAEXTORNO FROM RECEBIMENTOS"))) {
            const money::Held amount = money::heldOrZero(r[1]);
            ReceiptCount &c = s.receipts[{r[0].toLongLong(), amount}];
            ++c.rows;
            if (!r[2].isNull())
                ++c.reversed;
            else
                s.currentSum = money::add(s.currentSum, amount);
        }
        // Counts contract numbers used by more than one contract. The coordinator subtracts the
        // count before the run, so only duplicates made during the run become violations.
        s.duplicateContractNumbers = scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT NRCONTRATO FROM CONTRATOS "
                                                           "GROUP BY NRCONTRATO HAVING COUNT(*) > 1)"))
                                             .toInt();
        return s;
    }

private:
    sql::Database m_db;
    // Declared after m_db and bound to it, so it is built after the database member and destroyed
    // before it.
    sql::Transaction m_tr {m_db};
};

// The instalments without a value before the run, with the value the rule gives them.
struct Unvalued
{
    QDate month; // first day
    std::optional<money::Held> expected; // nullopt: the rule leaves it without a value
};

// Lists every instalment with VALOR <= 0, keyed by CODPARCELACONTRATO, with its due month and the
// value the rule should give it: the contract's PERCENTAGEM applied to CONF.SALARIOBASE.
std::map<qint64, Unvalued> unvaluedInstalments(Reader &db)
{
    std::map<qint64, Unvalued> out;
    // Only the first CONF row is read; when there is none, base is null and no instalment gets an
    // expected value.
    const QVariant base = db.scalar(QStringLiteral("SELECT FIRST 1 SALARIOBASE FROM CONF"));
    const std::optional<money::Decimal> baseDecimal = money::decimalOfVariant(base);
    // PERCENTAGEM is multiplied by 100 and cast to BIGINT in SQL, so two decimal places survive as
    // a whole number; for example 12.5 arrives as 1250 and is handed to decimalOfScaled with scale
    // 2.
    for (const QVariantList &r :
         db.rows(QStringLiteral("SELECT PC.CODPARCELACONTRATO, PC.VENCIMENTO, CAST(C.PERCENTAGEM * 100 AS BIGINT) "
                                "FROM PARCELASCONTRATO PC JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
                                "WHERE PC.VALOR <= 0"))) {
        Unvalued u;
        const QDate due = r[1].toDate();
        // Each month is keyed by its first day, so all due dates in the same month share one key
        // and coordinate collects each month once.
        u.month = QDate(due.year(), due.month(), 1);
        // The expected value stays empty when the percentage is null or not positive, or when the
        // base is missing or has no digits; such instalments must still have no value after the
        // run.
        if (!r[2].isNull() && r[2].toLongLong() > 0 && baseDecimal && baseDecimal->digits > 0)
            u.expected = money::percentOf(money::decimalOfScaled(r[2].toLongLong(), 2), *baseDecimal);
        out[r[0].toLongLong()] = u;
    }
    return out;
}

// ---------------------------------------------------------------- the checks

class Verdict
{
public:
    // Counts every violation but prints only the first 40. A run with many faults still reports
    // the full count in the RESULT line without flooding the output.
    void violation(const QString &what)
    {
        ++m_count;
        if (m_shown < 40) say(QStringLiteral("  VIOLAÇÃO: ") + what);
        ++m_shown;
    }
    // Prints the label padded to 62 columns with its count; any nonzero count is also a violation.
    // Each check is written so that 0 means consistent.
    void check(const QString &label, qint64 found)
    {
        say(QStringLiteral("  %1: %2").arg(label, -62).arg(found));
        if (found != 0) violation(QStringLiteral("%1 (%2)").arg(label).arg(found));
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
    int m_shown = 0;
};

// Outcome counts for one operation kind; coordinate keeps an array of them indexed by Op.
struct Tally
{
    int done = 0, refused = 0, nothing = 0, failed = 0;
};

// Creates the sample database and starts one child process per workstation with its share of the
// operations. It waits for all of them, reads their journals and checks the database against them.
// Returns kSkipped without a server, 2 when the sample is too small, otherwise 0 or 1 by the
// violation count.
int coordinate(const Options &o)
{
    using load::Entry;
    using load::Op;
    using load::Outcome;

    // With no server named there is nothing to test, so the run reports skipped rather than
    // failed.
    if (o.server.isEmpty()) {
        say(QStringLiteral("velmora-load: pulado: nenhum servidor Firebird (VELMORA_TEST_SERVER não está definido; "
                           "scripts/lib/fbserver.sh inicia um)."));
        return kSkipped;
    }
    const QStringList params {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + o.password};
    // The file name carries the coordinator's process id and the seed, so runs in the same folder
    // get separate files; the journals go to a folder named after the file.
    const QString file = QDir(o.dir).absoluteFilePath(
            QStringLiteral("load_%1_%2.fdb").arg(QCoreApplication::applicationPid()).arg(o.seed));
    const QString name = o.server + QLatin1Char(':') + file;
    const QString journals = file + QStringLiteral(".journal");

    QElapsedTimer phase;
    phase.start();
    // Removes a leftover file of the same name first. createDatabase gets the local path, while
    // every connection uses name, which is host:path.
    QFile::remove(file);
    dbadmin::CreateOptions create;
    create.sampleClients = o.clients;
    create.readyReports = false;
    create.forcedWrites = false;
    dbadmin::createDatabase(file, create);
    // The server opens the file as its own user.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                        QFile::ReadOther | QFile::WriteOther);
    // Each workstation writes estacao-N.txt into this folder.
    QDir().mkpath(journals);
    // Drops the database through the server, deletes the file if the drop throws, and removes the
    // journals; with --keep it only prints where both are. The failed-connection path below does
    // this cleanup by hand instead, since it never had a working connection.
    const auto cleanUp = [&] {
        if (o.keep) {
            say(QStringLiteral("banco mantido: %1; diários em %2").arg(name, journals));
            return;
        }
        try {
            sql::Database::dropDatabase(name, QStringLiteral("SYSDBA"), o.password);
        } catch (const sql::Error &) {
            QFile::remove(file);
        }
        QDir(journals).removeRecursively();
    };

    // Held by pointer so the reader can be closed before the workstations run and opened again
    // after they end.
    std::unique_ptr<Reader> db;
    try {
        db = std::make_unique<Reader>(name, params);
    } catch (const sql::Error &e) {
        QFile::remove(file);
        QDir(journals).removeRecursively();
        // Only a network error marks the server as unreachable and skips the run; any other
        // connection error goes to main, which prints it and exits with 2. The file and journals
        // are removed first in both cases.
        if (e.hasCode(kIscNetworkError)) {
            say(QStringLiteral("velmora-load: pulado: o servidor %1 não responde (%2)").arg(o.server, e.message()));
            return kSkipped;
        }
        throw;
    }

    // What every workstation works on.
    QList<int> hotContracts, hotClients;
    // Picks up to three contested contracts, lowest CODCONTRATO first. Each has an active client,
    // a contract number no other contract shares, and at least three instalments with PAGO 'N' or
    // null.
    for (const QVariantList &r : db->rows(QStringLiteral(
                 "SELECT FIRST 3 C.NRCONTRATO FROM CONTRATOS C JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
                 "WHERE P.STATUS = 'A' AND (SELECT COUNT(*) FROM CONTRATOS C2 WHERE C2.NRCONTRATO = C.NRCONTRATO) = 1 "
                 "AND (SELECT COUNT(*) FROM PARCELASCONTRATO PC WHERE PC.CODCONTRATO = C.CODCONTRATO "
                 "AND (PC.PAGO = 'N' OR PC.PAGO IS NULL)) >= 3 ORDER BY C.CODCONTRATO")))
        hotContracts << r[0].toInt();
    // The six active clients with the highest CODPESSOA; every workstation changes these.
    for (const QVariantList &r : db->rows(QStringLiteral("SELECT FIRST 6 CODPESSOA FROM PESSOAS WHERE STATUS = 'A' AND "
                                                         "TIPO = 'CLIENTE' ORDER BY CODPESSOA DESC")))
        hotClients << r[0].toInt();
    // Read before the run, because valuation sets VALOR and the same query would no longer find
    // these instalments afterwards.
    const std::map<qint64, Unvalued> unvalued = unvaluedInstalments(*db);
    QList<QDate> months;
    // months holds each month with an unvalued instalment once, sorted; these are the months the
    // workstations are given to value.
    for (const auto &[key, u] : unvalued)
        if (!months.contains(u.month)) months << u.month;
    std::sort(months.begin(), months.end());
    // An empty list on any side means the sample cannot exercise the contested operations, so the
    // run ends with 2 and asks for a larger --clients.
    if (hotContracts.isEmpty() || hotClients.isEmpty() || months.isEmpty()) {
        cleanUp();
        say(QStringLiteral("velmora-load: a amostra de %1 clientes é pequena demais: use --clients maior.")
                    .arg(o.clients));
        return 2;
    }
    // State before any workstation runs; the receipt checks add the journals to it.
    const Snapshot before = db->snapshot();
    // Closes the coordinator's connection and transaction before the children start.
    db.reset(); // the workstations start on their own
    say(QStringLiteral("velmora-load: banco %1 com %2 clientes de amostra pronto em %3 s; contratos disputados %4; "
                       "clientes disputados %5; %6 meses a gerar")
                .arg(name)
                .arg(o.clients)
                .arg(phase.elapsed() / 1000.0, 0, 'f', 1)
                .arg(joined(hotContracts), joined(hotClients))
                .arg(months.size()));

    // The workstations.
    QStringList monthTexts;
    // Months go out as yyyy-MM; workstation() turns each one back into its first day by appending
    // "-01".
    for (const QDate &m : months)
        monthTexts << m.toString(QStringLiteral("yyyy-MM"));
    QList<QProcess *> stations;
    // The password reaches the children through the environment, not the command line;
    // workstation() reads it back from VELMORA_TEST_SERVER_PASSWORD.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_TEST_SERVER_PASSWORD"), o.password);
    QElapsedTimer timer;
    timer.start();
    for (int w = 0; w < o.processes; ++w) {
        // Splits the operations evenly and gives the remainder to the first workers: 2000 over 3
        // gives 667, 667 and 666.
        const int share = o.operations / o.processes + (w < o.operations % o.processes ? 1 : 0);
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        // The children's error output goes to the coordinator's stderr, while their standard
        // output is discarded.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        // Starts this same executable in workstation mode. Each child's seed is o.seed + 7919 × (w
        // + 1): seed 20261213 gives 20269132 for worker 0 and 20277051 for worker 1, so each
        // worker gets its own seed derived from the run seed.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--workstation"), QString::number(w), QStringLiteral("--database"), name,
                  QStringLiteral("--operations"), QString::number(share), QStringLiteral("--seed"),
                  QString::number(o.seed + 7919u * quint32(w + 1)), QStringLiteral("--hot-contracts"),
                  joined(hotContracts), QStringLiteral("--hot-clients"), joined(hotClients), QStringLiteral("--months"),
                  monthTexts.join(QLatin1Char(',')), QStringLiteral("--journal"),
                  QDir(journals).filePath(QStringLiteral("estacao-%1.txt").arg(w))});
        stations << p;
    }
    Verdict verdict;
    QStringList stationFailures;
    for (int w = 0; w < stations.size(); ++w) {
        QProcess *p = stations[w];
        // Waits for each child in turn with no time limit. A crash or nonzero exit is noted and
        // becomes a violation later; it does not stop the run. The process object is deleted right
        // after.
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            stationFailures << QStringLiteral("a estação %1 terminou com %2 (%3)")
                                       .arg(w)
                                       .arg(p->exitCode())
                                       .arg(p->exitStatus() == QProcess::NormalExit ? QStringLiteral("saída")
                                                                                    : QStringLiteral("queda"));
        delete p;
    }
    // Measures from the first start to the end of the last child; the operations-per-second
    // figures use it.
    const double seconds = timer.elapsed() / 1000.0;

    // The journals.
    QList<Entry> entries;
    int unreadable = 0;
    for (int w = 0; w < o.processes; ++w) {
        QFile f(QDir(journals).filePath(QStringLiteral("estacao-%1.txt").arg(w)));
        // A journal that cannot be opened is skipped without a message; its missing operations
        // show up later as a shortfall of entries against o.operations.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            Entry e;
            // Lines Entry::fromLine cannot parse are counted, blank lines excepted, and reported
            // together as one violation.
            if (Entry::fromLine(line, &e))
                entries << e;
            else if (!line.isEmpty())
                ++unreadable;
        }
    }

    // Indexed by int(e.op), so every Op value in a journal must be below load::kOpCount.
    Tally tally[load::kOpCount];
    QMap<QString, int> refusalKinds;
    QStringList unclear, failures;
    for (const Entry &e : entries) {
        Tally &t = tally[int(e.op)];
        switch (e.outcome) {
        case Outcome::Done:
            ++t.done;
            break;
        case Outcome::Refused:
            ++t.refused;
            break;
        case Outcome::Nothing:
            ++t.nothing;
            break;
        case Outcome::Failed:
            ++t.failed;
            failures << e.message;
            break;
        }
        // Failed entries and entries without a message skip the message check. Failed messages are
        // already kept in failures, and a refusal with no message is still listed as unclear.
        if (e.outcome == Outcome::Failed || e.message.isEmpty()) {
            if (e.outcome == Outcome::Refused)
                unclear << load::opName(e.op) + QStringLiteral(": (recusa sem mensagem)");
            continue;
        }
        // Messages that refusalKind cannot classify become unclear and are later violations; the
        // rest are counted by kind for the report. Done and Nothing entries that carry a message
        // are classified too.
        const QString kind = load::refusalKind(e.message);
        if (kind.isEmpty())
            unclear << load::opName(e.op) + QStringLiteral(": ") + e.message;
        else
            ++refusalKinds[kind];
    }

    // qMax keeps the rate finite when the elapsed time rounds to zero.
    say(QStringLiteral("\n%1 estações, %2 operações em %3 s: %4 operações/s")
                .arg(o.processes)
                .arg(entries.size())
                .arg(seconds, 0, 'f', 1)
                .arg(entries.size() / qMax(seconds, 0.001), 0, 'f', 1));
    // The header and the rows use the same field widths, negative meaning left-aligned, so the
    // columns line up.
    say(QStringLiteral("%1 %2 %3 %4 %5")
                .arg(QStringLiteral("operação"), -26)
                .arg(QStringLiteral("feitas"), 8)
                .arg(QStringLiteral("recusadas"), 10)
                .arg(QStringLiteral("nada a fazer"), 13)
                .arg(QStringLiteral("falhas"), 7));
    for (int i = 0; i < load::kOpCount; ++i)
        say(QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(load::opName(Op(i)), -26)
                    .arg(tally[i].done, 8)
                    .arg(tally[i].refused, 10)
                    .arg(tally[i].nothing, 13)
                    .arg(tally[i].failed, 7));
    say(QStringLiteral("\nmensagens ao operador, por tipo:"));
    for (auto it = refusalKinds.cbegin(); it != refusalKinds.cend(); ++it)
        say(QStringLiteral("  %1: %2").arg(it.key(), -62).arg(it.value()));
    say(QStringLiteral("  %1: %2").arg(QStringLiteral("sem mensagem clara em português"), -62).arg(unclear.size()));

    // The database against the journals.
    say(QStringLiteral("\nverificações:"));
    // Child failures, escaped failures, unclear messages, unreadable lines and a wrong entry count
    // each become violations before the database is read.
    for (const QString &s : stationFailures)
        verdict.violation(s);
    for (const QString &s : failures)
        verdict.violation(QStringLiteral("falha que escapou da janela: ") + s);
    for (const QString &s : unclear)
        verdict.violation(QStringLiteral("mensagem que não é clara: ") + s);
    if (unreadable) verdict.violation(QStringLiteral("%1 linhas ilegíveis nos diários").arg(unreadable));
    // Any missing or extra journal line, such as one from a child that stopped early, makes the
    // entry count differ from the operations requested.
    if (entries.size() != o.operations)
        verdict.violation(QStringLiteral("%1 operações no diário, %2 pedidas").arg(entries.size()).arg(o.operations));

    // A fresh reader, so its first transaction sees everything the workstations committed.
    db = std::make_unique<Reader>(name, params);
    const Snapshot after = db->snapshot();
    // No instalment may have more than one receipt without DATAEXTORNO.
    verdict.check(QStringLiteral("parcelas com duas baixas correntes"),
                  db->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODPARCELACONTRATO FROM RECEBIMENTOS "
                                            "WHERE DATAEXTORNO IS NULL GROUP BY 1 HAVING COUNT(*) > 1)"))
                          .toLongLong());
    // An instalment marked PAGO = 'S' must have exactly one current receipt, no more and no fewer.
    verdict.check(QStringLiteral("parcelas recebidas sem exatamente uma baixa corrente"),
                  db->scalar(QStringLiteral("SELECT COUNT(*) FROM PARCELASCONTRATO PC WHERE PC.PAGO = 'S' AND "
                                            "(SELECT COUNT(*) FROM RECEBIMENTOS R WHERE R.CODPARCELACONTRATO = "
                                            "PC.CODPARCELACONTRATO AND R.DATAEXTORNO IS NULL) <> 1"))
                          .toLongLong());
    // Every current receipt needs its instalment marked 'S'. IS DISTINCT FROM also counts a null
    // PAGO as open, where <> would skip that row.
    verdict.check(QStringLiteral("baixas correntes de parcelas em aberto"),
                  db->scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS R JOIN PARCELASCONTRATO PC ON "
                                            "PC.CODPARCELACONTRATO = R.CODPARCELACONTRATO WHERE R.DATAEXTORNO IS "
                                            "NULL AND PC.PAGO IS DISTINCT FROM 'S'"))
                          .toLongLong());

    // The received list, as the window lists it, adds up to the current receipts.
    money::Held listed = 0;
    {
        // Opens the data module the windows use on its own connection and lists received receipts
        // from 1900 to 2999; a refusal from show counts as a violation. The block ends the
        // module's lifetime before the checks go on.
        TDm dm;
        dm.Connect(name, params);
        receivables::ReceivedList list(dm);
        if (const std::optional<QString> refusal =
                    list.show(QStringLiteral("01/01/1900"), QStringLiteral("31/12/2999")))
            verdict.violation(*refusal);
        sql::Query &q = list.QContasRecebidas;
        // The field index is looked up by name once, then VALORPAGO is summed over every row of
        // the list's query; the sum must equal the snapshot's sum of current receipts.
        const int valorPago = q.fieldByName(QStringLiteral("VALORPAGO")).index();
        for (int row = 0, n = q.recordCount(); row < n; ++row)
            listed = money::add(listed, money::heldOrZero(q.valueAt(row, valorPago)));
    }
    // One 0/1 check, since the two sums are compared as a whole; the next line prints both.
    verdict.check(QStringLiteral("baixas correntes menos a lista de recebidas (R$)"),
                  after.currentSum == listed ? 0 : 1);
    say(QStringLiteral("  soma das baixas correntes: %1; da lista de recebidas: %2")
                .arg(money::display(after.currentSum), money::display(listed)));

    // Every receipt and reversal of the journals, and nothing else.
    std::map<ReceiptKey, ReceiptCount> expected = before.receipts;
    money::Held expectedSum = before.currentSum;
    // Expected state is the before snapshot plus the journals. A done Receive adds a row under
    // (instalment, amount) and adds the amount to the sum; a done Reverse adds a reversal under
    // (instalment, extra) and subtracts extra. For example, a sum of 70 followed by receiving 1000
    // and reversing it is 70 again.
    for (const Entry &e : entries) {
        if (e.outcome != Outcome::Done) continue;
        if (e.op == Op::Receive) {
            ++expected[{e.key, e.amount}].rows;
            expectedSum = money::add(expectedSum, e.amount);
        } else if (e.op == Op::Reverse) {
            ++expected[{e.key, e.extra}].reversed;
            expectedSum = money::add(expectedSum, -e.extra);
        }
    }
    int receiptMismatch = 0;
    // all holds the keys of both maps, because all[k] inserts missing keys. A key found only in
    // the database, or only in the journals, is then compared against an empty count.
    std::map<ReceiptKey, ReceiptCount> all = expected;
    for (const auto &[k, c] : after.receipts)
        all[k];
    for (const auto &[k, c] : all) {
        const auto want = expected.find(k);
        const auto got = after.receipts.find(k);
        const ReceiptCount w = want == expected.end() ? ReceiptCount {} : want->second;
        const ReceiptCount g = got == after.receipts.end() ? ReceiptCount {} : got->second;
        if (w.rows != g.rows || w.reversed != g.reversed) {
            // Only the first five mismatches are described; all of them are counted.
            if (++receiptMismatch <= 5)
                verdict.violation(QStringLiteral("parcela %1, %2: %3 baixas (%4 extornadas) no banco, %5 (%6) "
                                                 "pelos diários")
                                          .arg(k.first)
                                          .arg(money::display(k.second))
                                          .arg(g.rows)
                                          .arg(g.reversed)
                                          .arg(w.rows)
                                          .arg(w.reversed));
        }
    }
    verdict.check(QStringLiteral("baixas que não batem com o que as estações gravaram"), receiptMismatch);
    verdict.check(QStringLiteral("baixas correntes menos (antes + recebido - extornado)"),
                  after.currentSum == expectedSum ? 0 : 1);

    // Cash entries.
    struct Cash
    {
        QString desc;
        money::Held valor = 0;
        QString pago;
    };
    // Cash rows from the workstations, recognized by the CAIXA CARGA description prefix and keyed
    // by CODMOVCX. cashByDesc counts rows per description so that a refused record that still
    // wrote a row can be found.
    std::map<qint64, Cash> cash;
    QMap<QString, int> cashByDesc;
    for (const QVariantList &r : db->rows(QStringLiteral("SELECT CODMOVCX, DESCRICAO, VALOR, PAGO FROM MOVCAIXADIA "
                                                         "WHERE DESCRICAO STARTING WITH 'CAIXA CARGA'"))) {
        cash[r[0].toLongLong()] = {r[1].toString(), money::heldOrZero(r[2]), r[3].toString().trimmed()};
        ++cashByDesc[r[1].toString()];
    }
    // recorded maps a cash key to its done CashRecord entry; settled collects the done receives
    // and removes for each key.
    std::map<qint64, const Entry *> recorded;
    std::map<qint64, QList<const Entry *>> settled;
    int cashWrong = 0;
    for (const Entry &e : entries) {
        if (e.op == Op::CashRecord) {
            if (e.outcome == Outcome::Done)
                recorded[e.key] = &e;
            else if (cashByDesc.value(e.text) != 0)
                ++cashWrong; // refused, yet written
        } else if ((e.op == Op::CashReceive || e.op == Op::CashRemove) && e.outcome == Outcome::Done) {
            settled[e.key] << &e;
        }
    }
    // For each recorded entry: settled twice is wrong. If never settled, the row must match its
    // description, amount, and PAGO from extra (nonzero gives 'S'). If removed, the row must be
    // gone. If received, the row must have PAGO 'S' and the receive's amount.
    for (const auto &[key, rec] : recorded) {
        const auto row = cash.find(key);
        // settled.count is checked first so operator[] never inserts an empty list for a key with
        // no settle.
        const QList<const Entry *> s = settled.count(key) ? settled[key] : QList<const Entry *>();
        if (s.size() > 1) {
            ++cashWrong; // received or removed twice
            continue;
        }
        if (s.isEmpty()) {
            if (row == cash.end() || row->second.desc != rec->text || row->second.valor != rec->amount ||
                row->second.pago != (rec->extra ? QLatin1String("S") : QLatin1String("N")))
                ++cashWrong;
        } else if (s.first()->op == Op::CashRemove) {
            if (row != cash.end()) ++cashWrong;
        } else if (row == cash.end() || row->second.pago != QLatin1String("S") ||
                   row->second.valor != s.first()->amount) {
            ++cashWrong;
        }
    }
    // Any CAIXA CARGA row whose key no done record names is also counted.
    for (const auto &[key, row] : cash)
        if (!recorded.count(key)) ++cashWrong; // a row no workstation says it saved
    verdict.check(QStringLiteral("lançamentos de caixa que não batem com os diários"), cashWrong);

    // Clients: whole or absent.
    QMap<QString, QList<int>> clientRows; // name -> beneficiaries, contracts, instalments
    // For every person named CLIENTE CARGA…, reads the counts of beneficiaries, contracts and
    // instalments, in that order, as the list the new-client check compares.
    for (const QVariantList &r : db->rows(QStringLiteral(
                 "SELECT P.NOME, (SELECT COUNT(*) FROM BENEFICIARIOS B WHERE B.CODPESSOA = P.CODPESSOA), "
                 "(SELECT COUNT(*) FROM CONTRATOS C WHERE C.CODPESSOA = P.CODPESSOA), "
                 "(SELECT COUNT(*) FROM PARCELASCONTRATO PC JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
                 "WHERE C.CODPESSOA = P.CODPESSOA) FROM PESSOAS P WHERE P.NOME STARTING WITH 'CLIENTE CARGA'")))
        clientRows[r[0].toString()] << r[1].toInt() << r[2].toInt() << r[3].toInt();
    QMap<QString, int> beneficiaries;
    QMap<QString, qint64> beneficiaryOwner;
    // Beneficiaries named BENEF …, counted by name with their CODPESSOA. When two rows share a
    // name, beneficiaryOwner keeps the last one read.
    for (const QVariantList &r :
         db->rows(QStringLiteral("SELECT NOME, CODPESSOA FROM BENEFICIARIOS WHERE NOME STARTING WITH 'BENEF '"))) {
        ++beneficiaries[r[0].toString()];
        beneficiaryOwner[r[0].toString()] = r[1].toLongLong();
    }
    int clientWrong = 0, changeWrong = 0, clientsSaved = 0;
    QSet<QString> journalNames;
    for (const Entry &e : entries) {
        if (e.op == Op::ClientNew) {
            journalNames << e.text;
            int benefs = 0;
            // A new client's beneficiaries are found by the names BENEF CARGA worker.seq.k for k
            // from 1 to 3; for worker 2 and seq 15 these are BENEF CARGA 2.15.1 through 2.15.3.
            for (int k = 1; k <= 3; ++k)
                benefs += beneficiaries.value(QStringLiteral("BENEF CARGA %1.%2.%3").arg(e.worker).arg(e.seq).arg(k));
            const QList<int> row = clientRows.value(e.text);
            if (e.outcome == Outcome::Done) {
                ++clientsSaved;
                // A saved client needs amount beneficiaries, one contract and extra instalments:
                // amount 2 and extra 12 require {2, 1, 12} and two of the named beneficiaries. A
                // client not saved must leave no person and none of those beneficiaries.
                if (row != QList<int> {int(e.amount), 1, int(e.extra)} || benefs != e.amount) ++clientWrong;
            } else if (!row.isEmpty() || benefs != 0) {
                ++clientWrong;
            }
        } else if (e.op == Op::ClientChange) {
            // A client change is checked through a beneficiary named e.text. When done, there must
            // be exactly one such row, owned by client e.key; otherwise there must be none.
            const int n = beneficiaries.value(e.text);
            if (e.outcome == Outcome::Done ? (n != 1 || beneficiaryOwner.value(e.text) != e.key) : n != 0)
                ++changeWrong;
        }
    }
    // A CLIENTE CARGA person that no ClientNew entry names, whether done or not, is also wrong.
    for (auto it = clientRows.cbegin(); it != clientRows.cend(); ++it)
        if (!journalNames.contains(it.key())) ++clientWrong;
    verdict.check(QStringLiteral("clientes novos que não estão inteiros ou ausentes"), clientWrong);
    verdict.check(QStringLiteral("alterações de cliente gravadas pela metade ou sem constar"), changeWrong);

    // Valuation: each month all or nothing, each value the rule's.
    QSet<QString> valuedMonths;
    // A month counts as valued only when a done Valuation entry reports extra > 0; the month is
    // keyed by its yyyy-MM text.
    for (const Entry &e : entries)
        if (e.op == Op::Valuation && e.outcome == Outcome::Done && e.extra > 0) valuedMonths << e.text;
    std::map<qint64, QVariant> valueNow;
    for (const QVariantList &r : db->rows(QStringLiteral("SELECT CODPARCELACONTRATO, VALOR FROM PARCELASCONTRATO")))
        valueNow[r[0].toLongLong()] = r[1];
    QMap<QString, QPair<int, int>> perMonth; // valued, still without a value (of those the rule values)
    int wrongValue = 0;
    // Walks the instalments that had no value before the run. Those the rule leaves empty must
    // still have no value. The others are counted per month as valued or not, and any value other
    // than the expected one is wrong.
    for (const auto &[key, u] : unvalued) {
        const auto now = valueNow.find(key);
        if (now == valueNow.end()) continue; // removed (not done by these operations)
        const money::Held v = money::heldOrZero(now->second);
        const QString month = u.month.toString(QStringLiteral("yyyy-MM"));
        if (!u.expected) {
            if (v > 0) ++wrongValue;
            continue;
        }
        if (v > 0) {
            ++perMonth[month].first;
            if (v != *u.expected) ++wrongValue;
        } else {
            ++perMonth[month].second;
        }
    }
    int partialMonths = 0;
    // A month some workstation valued must have no instalment left without a value, and a month
    // never valued must have none with a value. For example, 5 valued and 1 empty in one month is
    // partial either way.
    for (auto it = perMonth.cbegin(); it != perMonth.cend(); ++it) {
        const bool valued = valuedMonths.contains(it.key());
        if (valued ? it.value().second != 0 : it.value().first != 0) {
            ++partialMonths;
            verdict.violation(QStringLiteral("mês %1: %2 parcelas com valor, %3 sem (gerado com sucesso: %4)")
                                      .arg(it.key())
                                      .arg(it.value().first)
                                      .arg(it.value().second)
                                      .arg(valued ? QStringLiteral("sim") : QStringLiteral("não")));
        }
    }
    verdict.check(QStringLiteral("meses gerados pela metade"), partialMonths);
    verdict.check(QStringLiteral("valores que não são os da regra"), wrongValue);
    say(QStringLiteral("  meses gerados: %1 de %2").arg(valuedMonths.size()).arg(months.size()));
    say(QStringLiteral("  números de contrato repetidos: %1 antes, %2 depois (%3 clientes novos)")
                .arg(before.duplicateContractNumbers)
                .arg(after.duplicateContractNumbers)
                .arg(clientsSaved));
    // Only duplicates added during the run count; any the sample already had are subtracted out.
    verdict.check(QStringLiteral("números de contrato dados a dois contratos pelas estações"),
                  after.duplicateContractNumbers - before.duplicateContractNumbers);

    // Closes the reader's connection before cleanUp drops the database.
    db.reset();
    // Machine-readable summary line; its seconds and rate use the same elapsed time as the table
    // above.
    say(QStringLiteral("\nRESULT processes=%1 operations=%2 seconds=%3 ops_per_second=%4 violations=%5")
                .arg(o.processes)
                .arg(entries.size())
                .arg(seconds, 0, 'f', 2)
                .arg(entries.size() / qMax(seconds, 0.001), 0, 'f', 1)
                .arg(verdict.count()));
    cleanUp();
    // Any violation gives 1, including those only printed through violation.
    return verdict.count() == 0 ? 0 : 1;
}

// Child-process mode: rebuilds a WorkstationPlan from the arguments coordinate passed and runs it.
// A missing option gives 0, an empty string or an empty list, and the password comes from the
// environment.
int workstation(const QStringList &args)
{
    load::WorkstationPlan plan;
    plan.worker = optionValue(args, QStringLiteral("--workstation")).toInt();
    plan.operations = optionValue(args, QStringLiteral("--operations")).toInt();
    // A missing or malformed seed becomes 0 through toUInt.
    plan.seed = optionValue(args, QStringLiteral("--seed")).toUInt();
    plan.database = optionValue(args, QStringLiteral("--database"));
    plan.params = {QStringLiteral("user_name=SYSDBA"),
                   QStringLiteral("password=") + qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD")};
    plan.hotContracts = intList(optionValue(args, QStringLiteral("--hot-contracts")));
    plan.hotClients = intList(optionValue(args, QStringLiteral("--hot-clients")));
    // Each yyyy-MM text becomes the first day of its month; a malformed text gives an invalid
    // QDate.
    for (const QString &m : optionValue(args, QStringLiteral("--months")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        plan.months << QDate::fromString(m + QStringLiteral("-01"), Qt::ISODate);
    plan.journal = optionValue(args, QStringLiteral("--journal"));
    return load::runWorkstation(plan);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program path so optionValue only searches the real arguments.
    const QStringList args = app.arguments().mid(1);
    try {
        // --workstation anywhere in the arguments selects child mode before any coordinator option
        // is read.
        if (args.contains(QStringLiteral("--workstation"))) return workstation(args);
        Options o;
        bool ok = true;
        // Reads a positive int option, or the fallback when it is absent. A non-number or a value
        // below 1 clears ok, which leads to the usage text and exit 2.
        const auto number = [&](const QString &name, int fallback) {
            const QString v = optionValue(args, name);
            if (v.isEmpty()) return fallback;
            bool good = false;
            const int n = v.toInt(&good);
            if (!good || n < 1) ok = false;
            return n;
        };
        o.processes = number(QStringLiteral("--processes"), o.processes);
        o.operations = number(QStringLiteral("--operations"), o.operations);
        o.clients = number(QStringLiteral("--clients"), o.clients);
        // The seed goes through int, so on the command line it must be between 1 and the int
        // maximum; anything else fails the number check.
        o.seed = quint32(number(QStringLiteral("--seed"), int(o.seed)));
        o.keep = args.contains(QStringLiteral("--keep"));
        // Command-line values override the environment. With neither, server is empty and the run
        // is skipped, and dir falls back to /tmp.
        o.server = optionValue(args, QStringLiteral("--server"), qEnvironmentVariable("VELMORA_TEST_SERVER"));
        o.dir = optionValue(args, QStringLiteral("--dir"),
                            qEnvironmentVariable("VELMORA_TEST_SERVER_DIR", QStringLiteral("/tmp")));
        o.password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        if (!ok || args.contains(QStringLiteral("--help"))) {
            std::fprintf(stderr, "uso: velmora-load [--processes N] [--operations M] [--clients C] [--seed S] "
                                 "[--keep] [--server HOST] [--dir PASTA]\n");
            return 2;
        }
        // Passes on coordinate's code: 0, 1, 2 or 77.
        return coordinate(o);
    } catch (const dbadmin::AdminError &e) {
        std::fprintf(stderr, "velmora-load: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-load: %s\n", qPrintable(ExceptionText(e)));
    }
    return 2;
}
