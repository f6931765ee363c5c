// velmora-crash: the program killed (kill -9) at random moments of real
// work, then the database opened again and checked.
//
//   velmora-crash [--kills K] [--seconds S] [--clients C] [--seed N] [--keep]
//                 [--tolerate-engine-damage] [--recover [--damage-every N]]
//                 [--server-mode Super|SuperClassic|Classic] [--cache-threshold PAGES]
//
// Makes a sample database (embedded engine, as one workstation uses it) and
// kills K times (default 100) a process of its own that does, through the
// classes the windows use and in a loop so that any moment is a moment of
// work: a month's valuation (and putting the month back without values),
// client saves with beneficiaries, contract and instalments, receipts and
// reversals of instalments, and backups. After every kill: gfix -v -full
// (read only) must report nothing but orphan pages or back versions; the
// month is valued whole or not at all, with the rule's values; every client
// of the run is whole or absent; no instalment has a receipt half recorded;
// the backup file is absent or restores; and the validation the program runs
// at start after an abnormal end sees any damage gfix saw. Damage of the
// engine's pages is a violation, or with --tolerate-engine-damage only when
// that check misses it; either way the database then goes back to its first
// copy, as the office would restore a backup. With --recover, each damaged
// database first goes through the salvage (its result must hold the same
// rules as a sound database) and, failing that, the restore of the newest
// backup; --damage-every N overwrites a data page of the instalments after
// every N-th kill so that there is damage to recover from. Stops at S seconds
// (default 900).
// The receipt child also makes cash-book entries; the children write to a
// journal (fsync'd) each receipt, reversal and cash entry only after its
// commit returned, and the backup child a mark after each finished backup.
// With --recover, a salvage counts only when it passes the checks of a sound
// database and, with the rows of the backup that it lost put back when it
// lacks some, holds every row of the journal; a copy only when it holds every
// row the journal names before its mark.
// The run's engine has its own lock folder (FIREBIRD_LOCK), so that a kill
// that leaves the engine's shared memory held stops only this run; with
// --server-mode (Super, SuperClassic, Classic) or --cache-threshold PAGES
// (FileSystemCacheThreshold) it also gets its own firebird.conf (FIREBIRD).
// Exit 0: no violation (and nothing lost); 1: a violation; 2: could not run.

#include "DbAdmin.h"

#include "clients/ClientRecord.h"
#include "clients/ClientSearch.h"
#include "data/RunMark.h"
#include "data/UDm.h"
#include "money/Money.h"
#include "receivables/CashBook.h"
#include "receivables/ConsoleRules.h"
#include "receivables/ReceivablesList.h"
#include "receivables/ReceivedList.h"
#include "receivables/Valuation.h"
#include "safety/LostRows.h"
#include "safety/Salvage.h"
#include "sql/BackupJob.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The child tells the coordinator what it is about to do.
void mark(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

QString optionValue(const QStringList &args, const QString &name, const QString &fallback = QString())
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

const QStringList kParams {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};

enum class Scenario { Valuation, Client, Receipt, Backup };
const char *const kScenarioTags[] = {"valuation", "client", "receipt", "backup"};

// What the coordinator set up and every child works on.
struct Setup
{
    QString path; // the database
    QString backup; // the backup file
    QDate month; // first day of the month valued and put back
    int contract = 0; // NRCONTRATO whose instalments are received and reversed
    int run = 0; // tells the clients of one child from another's
    QString journal; // what the children committed, appended after each commit returns
};

// One line appended to the journal and forced to the disk before the child
// goes on: a line there means its commit had returned.
void journal(const Setup &s, const QByteArray &line)
{
    if (s.journal.isEmpty()) return;
    const int fd = ::open(QFile::encodeName(s.journal).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0) return;
    const QByteArray text = line + '\n';
    const bool whole = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::fsync(fd);
    ::close(fd);
    if (!whole) std::fprintf(stderr, "velmora-crash: diário incompleto\n");
}

// ------------------------------------------------------------------ children

int childValuation(TDm &dm, const Setup &s)
{
    const QDate last = s.month.addMonths(1).addDays(-1);
    sql::Transaction reset(dm.Db);
    for (;;) {
        mark("valuation");
        receivables::MonthValuation(dm).run(s.month.month(), s.month.year());
        mark("valuation-reset");
        // The month without values again, in one statement of its own.
        sql::Query q(dm.Db, reset);
        q.setSql(QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = 0 WHERE VENCIMENTO BETWEEN :A AND :B"));
        q.paramByName(QStringLiteral("A")).setValue(s.month);
        q.paramByName(QStringLiteral("B")).setValue(last);
        q.execSql();
        reset.commit();
    }
}

int childClient(TDm &dm, const Setup &s, QRandomGenerator &rng)
{
    for (int k = 0;; ++k) {
        const int benefs = 1 + int(rng.bounded(3));
        const int instalments = 1 + int(rng.bounded(12));
        const QString name =
                QStringLiteral("CRASH CLIENTE %1.%2 B%3 P%4").arg(s.run).arg(k).arg(benefs).arg(instalments);
        mark("client");
        clients::ClientSearch(dm).prepareNew();
        clients::ClientRecord record(dm);
        record.open();
        dm.QPessoas.fieldByName(QStringLiteral("NOME")).setValue(name);
        record.storeClientEarly();
        sql::Query &b = dm.QBeneficiarios;
        if (!b.isActive()) b.open();
        for (int j = 1; j <= benefs; ++j) {
            b.append();
            b.fieldByName(QStringLiteral("NOME"))
                    .setValue(QStringLiteral("CRASH BENEF %1.%2.%3").arg(s.run).arg(k).arg(j));
            b.post();
        }
        record.enterContractPanel();
        dm.QContrato.fieldByName(QStringLiteral("PERCENTAGEM")).setValue(7.5);
        dm.QContrato.fieldByName(QStringLiteral("VALORBASE")).setValue(1000.0);
        dm.QContrato.fieldByName(QStringLiteral("NRPACELAS")).setValue(instalments);
        record.generateInstalments({});
        record.save();
        record.close();
    }
}

// The current receipt of an instalment, read by the child after its commit.
int currentReceipt(TDm &dm, int instalment)
{
    sql::Query q(dm.Db, dm.TsCadastros);
    q.setSql(QStringLiteral("SELECT MAX(CODRECEBIMENTO) FROM RECEBIMENTOS WHERE CODPARCELACONTRATO = :K AND "
                            "DATAEXTORNO IS NULL"));
    q.paramByName(QStringLiteral("K")).setValue(instalment);
    q.open();
    const int key = q.field(0).isNull() ? 0 : q.field(0).asInteger();
    q.close();
    return key;
}

int childReceipt(TDm &dm, const Setup &s, QRandomGenerator &rng)
{
    using receivables::ReceivablesList;
    for (int k = 0;; ++k) {
        // Receive an open instalment of the contract from the console's list.
        ReceivablesList::open(dm, receivables::open::ofContractNumber(s.contract), QString());
        const int rows = dm.QContasReceber.recordCount();
        if (rows > 0) {
            dm.QContasReceber.setRecNo(int(rng.bounded(quint32(rows))));
            const ReceivablesList::Row row = ReceivablesList(dm).current();
            mark("receipt");
            if (ReceivablesList(dm).receive(row, money::Held(100000 + rng.bounded(900000)) * 100) ==
                        ReceivablesList::Outcome::Done &&
                row.key && !row.isCashEntry())
                if (const int key = currentReceipt(dm, *row.key)) journal(s, "R " + QByteArray::number(key));
        }
        // Reverse a receipt of the contract from the received list.
        receivables::ReceivedList list(dm);
        list.show(QStringLiteral("01/01/2000"), QStringLiteral("31/12/2100"),
                  receivables::received::ofContractNumber(QString::number(s.contract)));
        const int received = list.QContasRecebidas.recordCount();
        // Keep about half of the instalments received.
        if (received > 0 && (rows == 0 || rng.bounded(100) < 55)) {
            list.QContasRecebidas.setRecNo(int(rng.bounded(quint32(received))));
            const int instalment = list.QContasRecebidas.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger();
            const int key = currentReceipt(dm, instalment);
            mark("reversal");
            if (list.reverse() == receivables::ReceivedList::Outcome::Done && key)
                journal(s, "X " + QByteArray::number(key));
        }
        // An entry of the cash book, as the cash form makes it.
        receivables::CashBook cash(dm);
        cash.begin(receivables::CashKind::Entry);
        dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(double(1 + rng.bounded(500)));
        dm.QMovCx.fieldByName(QStringLiteral("DESCRICAO"))
                .setValue(QStringLiteral("CRASH CAIXA %1.%2").arg(s.run).arg(k));
        mark("cash");
        if (!cash.save())
            journal(s, "C " + QByteArray::number(dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger()));
    }
}

int childBackup(const Setup &s)
{
    for (;;) {
        mark("backup");
        sql::BackupJob job(s.path, s.backup, sql::ServiceLogin {});
        job.setReplaceExisting(true);
        job.run({});
        // The copy holds every row the journal names above this line.
        journal(s, "B");
    }
}

int child(const QStringList &args)
{
    Setup s;
    s.path = optionValue(args, QStringLiteral("--database"));
    s.backup = optionValue(args, QStringLiteral("--backup"));
    s.month = QDate::fromString(optionValue(args, QStringLiteral("--month")), Qt::ISODate);
    s.contract = optionValue(args, QStringLiteral("--contract")).toInt();
    s.run = optionValue(args, QStringLiteral("--run")).toInt();
    s.journal = optionValue(args, QStringLiteral("--journal"));
    QRandomGenerator rng(optionValue(args, QStringLiteral("--seed")).toUInt());
    const QString scenario = optionValue(args, QStringLiteral("--child"));
    ScriptedDialogs dlg;
    try {
        if (scenario == QLatin1String("backup")) {
            mark("ready");
            return childBackup(s);
        }
        if (scenario == QLatin1String("probe")) {
            sql::Database db;
            db.setDatabaseName(s.path);
            db.params() << kParams;
            try {
                db.connect();
            } catch (const sql::Error &) {
                return 4;
            }
            db.disconnect();
            return 0;
        }
        TDm dm;
        dm.Connect(s.path, kParams);
        mark("ready");
        if (scenario == QLatin1String("valuation")) return childValuation(dm, s);
        if (scenario == QLatin1String("client")) return childClient(dm, s, rng);
        if (scenario == QLatin1String("receipt")) return childReceipt(dm, s, rng);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-crash (%s): %s\n", qPrintable(scenario), qPrintable(ExceptionText(e)));
        return 3;
    }
    return 2;
}

// ------------------------------------------------------------------ checks

class Checker
{
public:
    explicit Checker(const Setup &setup) : m_s(setup) { }

    // gfix -v -full -n (read only). The engine writes what it found to its
    // log, one block per finding: warnings (page bits a hard kill leaves
    // behind, harmless), errors that a hard kill leaves harmlessly (orphan
    // pages, back versions) and the others, which are violations.
    // "Data page N is not in PP" (a page of back versions its pointer page
    // does not list) stays a violation: kills have also left a broken
    // back-version chain that the engine could not open.
    QStringList validate()
    {
        QStringList problems;
        QFile log(QStringLiteral("/var/log/firebird/firebird3.0.log"));
        const qint64 from = log.exists() ? log.size() : 0;
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"),
                                            QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_s.path});
        if (!gfix.waitForFinished(120000)) {
            gfix.kill();
            return {QStringLiteral("gfix não terminou")};
        }
        ++validations;
        const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
        static const QRegularExpression harmless(QStringLiteral("orphan|back version"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression numbers(QStringLiteral("\\d+"));
        int errors = 0, harmlessErrors = 0, warnings = 0;
        if (log.open(QIODevice::ReadOnly)) {
            log.seek(from);
            bool ours = false;
            for (const QString &line : QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'))) {
                const QString t = line.trimmed();
                if (t.startsWith(QLatin1String("Database:"))) {
                    ours = t.endsWith(m_s.path);
                    continue;
                }
                // A line of its own starts the next entry (host and time): another
                // program's, such as a server starting, until it names our database.
                if (!line.startsWith(QLatin1Char('\t'))) {
                    ours = false;
                    continue;
                }
                if (!ours || t.isEmpty()) continue;
                if (t.startsWith(QLatin1String("Validation "))) continue;
                if (t.startsWith(QLatin1String("Warning:"))) {
                    ++warnings;
                    ++warningKinds[QString(t).replace(numbers, QStringLiteral("N"))];
                } else if (harmless.match(t).hasMatch()) {
                    ++harmlessErrors;
                    ++harmlessKinds[QString(t).replace(numbers, QStringLiteral("N"))];
                } else {
                    ++errors;
                    problems << QStringLiteral("validação: ") + t;
                }
            }
        }
        // Its summary: "Number of record level errors : 1", "Number of pointer page warnings : 16".
        static const QRegularExpression count(QStringLiteral("^Number of (.*) (errors|warnings)\\s*:\\s*(\\d+)$"));
        int summaryErrors = 0;
        for (const QString &l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString t = l.trimmed();
            if (t.startsWith(QLatin1String("Summary of validation errors"))) continue;
            const QRegularExpressionMatch m = count.match(t);
            if (!m.hasMatch()) {
                problems << QStringLiteral("gfix: ") + t;
                continue;
            }
            if (m.captured(2) == QLatin1String("errors")) summaryErrors += m.captured(3).toInt();
        }
        // Errors the summary counts and the log does not name as harmless.
        if (summaryErrors > harmlessErrors && errors == 0)
            problems << QStringLiteral("gfix: %1 erros, %2 deles páginas órfãs ou versões antigas")
                                .arg(summaryErrors)
                                .arg(harmlessErrors);
        if (harmlessErrors) ++validationsWithHarmlessErrors;
        if (warnings) ++validationsWithWarnings;
        maxWarnings = qMax(maxWarnings, warnings);
        return problems;
    }

    QStringList database()
    {
        QStringList problems;
        sql::Database db;
        db.setDatabaseName(m_s.path);
        db.params() << kParams;
        db.connect();
        sql::Transaction tr(db);
        const auto rows = [&](const QString &select) {
            QList<QVariantList> out;
            sql::Query q(db, tr);
            q.setSql(select);
            q.open();
            for (; !q.eof(); q.next()) {
                QVariantList r;
                for (int i = 0; i < q.fieldCount(); ++i)
                    r << q.field(i).value();
                out << r;
            }
            return out;
        };
        const auto count = [&](const QString &select) { return rows(select).value(0).value(0).toLongLong(); };

        // The month: valued whole, or not at all; every value the rule's.
        const QVariant base = rows(QStringLiteral("SELECT FIRST 1 SALARIOBASE FROM CONF")).value(0).value(0);
        const std::optional<money::Decimal> baseDecimal = money::decimalOfVariant(base);
        int valued = 0, unvalued = 0, wrong = 0;
        for (const QVariantList &r : rows(QStringLiteral("SELECT PC.VALOR, CAST(C.PERCENTAGEM * 100 AS BIGINT) "
                                                         "FROM PARCELASCONTRATO PC JOIN CONTRATOS C ON "
                                                         "C.CODCONTRATO = PC.CODCONTRATO WHERE PC.VENCIMENTO "
                                                         "BETWEEN '%1' AND '%2' AND C.PERCENTAGEM > 0")
                                                  .arg(m_s.month.toString(Qt::ISODate),
                                                       m_s.month.addMonths(1).addDays(-1).toString(Qt::ISODate)))) {
            const money::Held v = money::heldOrZero(r[0]);
            if (v <= 0) {
                ++unvalued;
                continue;
            }
            ++valued;
            const std::optional<money::Held> rule =
                    money::percentOf(money::decimalOfScaled(r[1].toLongLong(), 2), *baseDecimal);
            if (!rule || *rule != v) ++wrong;
        }
        if (valued && unvalued)
            problems << QStringLiteral("mês %1 gerado pela metade: %2 parcelas com valor, %3 sem")
                                .arg(m_s.month.toString(QStringLiteral("MM/yyyy")))
                                .arg(valued)
                                .arg(unvalued);
        if (wrong) problems << QStringLiteral("%1 valores do mês fora da regra").arg(wrong);
        if (valued) ++monthsWhole;

        // Clients: whole or absent.
        static const QRegularExpression shape(QStringLiteral("B(\\d+) P(\\d+)$"));
        for (const QVariantList &r : rows(QStringLiteral(
                     "SELECT P.NOME, (SELECT COUNT(*) FROM BENEFICIARIOS B WHERE B.CODPESSOA = P.CODPESSOA), "
                     "(SELECT COUNT(*) FROM CONTRATOS C WHERE C.CODPESSOA = P.CODPESSOA), "
                     "(SELECT COUNT(*) FROM PARCELASCONTRATO PC JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
                     "WHERE C.CODPESSOA = P.CODPESSOA) FROM PESSOAS P WHERE P.NOME STARTING WITH 'CRASH CLIENTE'"))) {
            const QRegularExpressionMatch m = shape.match(r[0].toString());
            if (!m.hasMatch() || r[1].toInt() != m.captured(1).toInt() || r[2].toInt() != 1 ||
                r[3].toInt() != m.captured(2).toInt())
                problems << QStringLiteral("cliente pela metade: %1 com %2 beneficiários, %3 contratos, %4 parcelas")
                                    .arg(r[0].toString())
                                    .arg(r[1].toInt())
                                    .arg(r[2].toInt())
                                    .arg(r[3].toInt());
        }
        clients = int(count(QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE NOME STARTING WITH 'CRASH CLIENTE'")));

        // Receipts: none half recorded.
        const qint64 doubled = count(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODPARCELACONTRATO FROM "
                                                    "RECEBIMENTOS WHERE DATAEXTORNO IS NULL GROUP BY 1 HAVING "
                                                    "COUNT(*) > 1)"));
        const qint64 paidWithout = count(QStringLiteral(
                "SELECT COUNT(*) FROM PARCELASCONTRATO PC WHERE PC.PAGO = 'S' AND (SELECT COUNT(*) FROM "
                "RECEBIMENTOS R WHERE R.CODPARCELACONTRATO = PC.CODPARCELACONTRATO AND R.DATAEXTORNO IS NULL) <> 1"));
        const qint64 openWith = count(QStringLiteral(
                "SELECT COUNT(*) FROM RECEBIMENTOS R JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = "
                "R.CODPARCELACONTRATO WHERE R.DATAEXTORNO IS NULL AND PC.PAGO IS DISTINCT FROM 'S'"));
        if (doubled) problems << QStringLiteral("%1 parcelas com duas baixas correntes").arg(doubled);
        if (paidWithout) problems << QStringLiteral("%1 parcelas pagas sem exatamente uma baixa").arg(paidWithout);
        if (openWith) problems << QStringLiteral("%1 baixas correntes de parcelas em aberto").arg(openWith);
        receipts = int(count(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS")));
        tr.commit();
        db.disconnect();
        return problems;
    }

    // The backup file, when there is one, restores.
    // The check the program makes at start after an abnormal end (the
    // engine's online validation) must see the damage gfix saw.
    QStringList programCheck(bool gfixSawDamage)
    {
        const runmark::CheckResult own = runmark::validateDatabase(m_s.path, QStringLiteral("SYSDBA"), QString());
        lastCheckDamaged = own.damaged();
        lastCheckLines = own.lines.filter(QStringLiteral("Error"));
        if (!own.failure.isEmpty()) lastCheckLines << own.failure;
        if (own.damaged()) ++programCheckDamaged;
        if (gfixSawDamage && !own.damaged())
            return {QStringLiteral("a verificação que o programa faz ao iniciar não viu o dano")};
        return {};
    }

    QStringList backup(const QString &scratch)
    {
        if (!QFile::exists(m_s.backup)) return {};
        QFile::remove(scratch);
        QProcess gbak;
        gbak.setProcessChannelMode(QProcess::MergedChannels);
        gbak.start(QStringLiteral("gbak"),
                   {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_s.backup, scratch});
        const bool ok =
                gbak.waitForFinished(120000) && gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
        const QString out = QString::fromLocal8Bit(gbak.readAll()).trimmed();
        QFile::remove(scratch);
        if (!ok) return {QStringLiteral("o backup %1 não restaura: %2").arg(m_s.backup, out)};
        ++backupsRestored;
        return {};
    }

    int validations = 0;
    int validationsWithHarmlessErrors = 0;
    QMap<QString, int> harmlessKinds;
    int validationsWithWarnings = 0;
    int programCheckDamaged = 0;
    bool lastCheckDamaged = false;
    QStringList lastCheckLines;
    int maxWarnings = 0;
    QMap<QString, int> warningKinds;
    int monthsWhole = 0;
    int clients = 0;
    int receipts = 0;
    int backupsRestored = 0;

private:
    const Setup &m_s;
};

// ------------------------------------------------------------------ coordinator

struct Options
{
    int kills = 100;
    int seconds = 900;
    int clients = 400;
    quint32 seed = 20261213;
    bool keep = false;
    // Engine damage that the program's start-up check sees is reported, not a violation.
    bool tolerateEngineDamage = false;
    // After each damaged database: the salvage, then the restore of the newest copy.
    bool recover = false;
    // Damage the database on purpose (a data page of the instalments
    // overwritten) after every N-th kill, so that the recovery is exercised.
    int damageEvery = 0;
    // The engine's settings for this run (empty / -1: the machine's).
    QString serverMode;
    int cacheThreshold = -1;
};

// The run's engine: its own lock folder always (a process killed while it
// holds the engine's shared memory, such as the trace mutex, then stops only
// this run's processes, never the machine's), and with a server mode or a
// cache threshold its own configuration: the embedded engine reads
// firebird.conf from the folder FIREBIRD names, which must also hold the
// plugins, the messages and a real intl folder. Set before this process
// first touches the engine; the children and gfix inherit it. Answers the
// configuration folder (empty: the machine's).
QString privateEngine(const Options &o, const QString &dir)
{
    const QString lock = QDir(dir).filePath(QStringLiteral("travas"));
    if (!QDir().mkpath(lock)) throw sql::Error(QStringLiteral("não foi possível criar ") + lock);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    if (o.serverMode.isEmpty() && o.cacheThreshold < 0) return {};
    const QString root = QDir(dir).filePath(QStringLiteral("motor"));
    const QString system = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    QDir().mkpath(root + QStringLiteral("/intl"));
    bool ok = true;
    for (const char *name : {"lib", "plugins", "firebird.msg", "plugins.conf", "databases.conf"})
        ok = ok && QFile::link(QFileInfo(system + QLatin1Char('/') + QLatin1String(name)).canonicalFilePath(),
                               root + QLatin1Char('/') + QLatin1String(name));
    for (const char *name : {"intl/libfbintl.so", "intl/fbintl.conf"})
        ok = ok && QFile::copy(QFileInfo(system + QLatin1Char('/') + QLatin1String(name)).canonicalFilePath(),
                               root + QLatin1Char('/') + QLatin1String(name));
    // The machine's settings, but the two this run chooses.
    QFile conf(system + QStringLiteral("/firebird.conf"));
    QByteArray text;
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray &line : conf.readAll().split('\n')) {
            const QByteArray t = line.trimmed();
            if (!t.startsWith("ServerMode") && !t.startsWith("FileSystemCacheThreshold")) text += line + '\n';
        }
    if (!o.serverMode.isEmpty()) text += "ServerMode = " + o.serverMode.toLatin1() + '\n';
    if (o.cacheThreshold >= 0) text += "FileSystemCacheThreshold = " + QByteArray::number(o.cacheThreshold) + '\n';
    QFile out(root + QStringLiteral("/firebird.conf"));
    ok = ok && out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    out.close();
    if (!ok) throw sql::Error(QStringLiteral("não foi possível preparar a configuração do motor em ") + root);
    qputenv("FIREBIRD", QFile::encodeName(root));
    return root;
}

// Whether a second process attaches while this one holds the database: only
// Super keeps the file to one process. Proves the configuration was read.
bool secondProcessAttaches(const QString &path)
{
    sql::Database db;
    db.setDatabaseName(path);
    db.params() << kParams;
    db.connect();
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), QStringLiteral("probe"), QStringLiteral("--database"), path});
    p.waitForFinished(60000);
    db.disconnect();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Overwrites the records of one data page of a table (not its first), as a torn write would.
bool overwriteOnePage(const QString &path, const QString &table, int which)
{
    int relationId = -1;
    {
        sql::Database db;
        db.setDatabaseName(path);
        db.params() << kParams;
        db.connect();
        sql::Transaction tr(db);
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table));
        q.open();
        if (!q.eof()) relationId = q.field(0).asInteger();
        q.close();
        tr.commit();
        db.disconnect();
    }
    QFile f(path);
    if (relationId < 0 || !f.open(QIODevice::ReadWrite)) return false;
    const auto u16 = [](const QByteArray &b, int at) { return int(quint8(b[at]) | (quint8(b[at + 1]) << 8)); };
    const QByteArray header = f.read(18);
    const int pageSize = header.size() == 18 ? u16(header, 16) : 0;
    if (pageSize < 1024) return false;
    int seen = 0;
    for (qint64 page = 0; page * pageSize < f.size(); ++page) {
        f.seek(page * pageSize);
        const QByteArray p = f.read(pageSize);
        if (p.size() < pageSize || p[0] != 5 || u16(p, 20) != relationId || u16(p, 22) == 0) continue;
        if (seen++ < 1 + which) continue;
        int lowest = pageSize;
        for (int slot = 0; slot < u16(p, 22); ++slot)
            if (u16(p, 24 + 4 * slot) > 0) lowest = qMin(lowest, u16(p, 24 + 4 * slot));
        QByteArray garbage(pageSize - lowest, char(0xA5));
        f.seek(page * pageSize + lowest);
        return f.write(garbage) == garbage.size() && f.flush();
    }
    return false;
}

// What the journal says was committed: receipts (R), their reversals (X),
// cash-book entries (C); and the same up to the last finished backup (B).
struct Committed
{
    QSet<int> receipts, reversals, cash;
    int size() const { return int(receipts.size() + reversals.size() + cash.size()); }
};

struct Journal
{
    Committed beforeKill, beforeCopy;
    static Journal read(const QString &file)
    {
        Journal j;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return j;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.value(0) == "B") {
                j.beforeCopy = j.beforeKill;
                continue;
            }
            bool ok = false;
            const int key = parts.value(1).toInt(&ok);
            if (parts.size() != 2 || !ok) continue; // a line the kill cut short
            if (parts[0] == "R")
                j.beforeKill.receipts.insert(key);
            else if (parts[0] == "X")
                j.beforeKill.reversals.insert(key);
            else if (parts[0] == "C")
                j.beforeKill.cash.insert(key);
        }
        return j;
    }
};

// The committed rows a database does not hold: "3 recebimentos, 1 extorno".
QString missingFrom(const QString &path, const Committed &c, int *missing)
{
    *missing = 0;
    if (c.size() == 0) return {};
    sql::Database db;
    db.setDatabaseName(path);
    db.params() << kParams;
    db.connect();
    sql::Transaction tr(db);
    const auto keys = [&](const QString &select) {
        QSet<int> out;
        sql::Query q(db, tr);
        q.setSql(select);
        q.open();
        for (; !q.eof(); q.next())
            out.insert(q.field(0).asInteger());
        q.close();
        return out;
    };
    const QSet<int> receipts = keys(QStringLiteral("SELECT CODRECEBIMENTO FROM RECEBIMENTOS"));
    const QSet<int> reversed =
            keys(QStringLiteral("SELECT CODRECEBIMENTO FROM RECEBIMENTOS WHERE DATAEXTORNO IS NOT NULL"));
    const QSet<int> cash = keys(QStringLiteral("SELECT CODMOVCX FROM MOVCAIXADIA"));
    tr.commit();
    db.disconnect();
    const int r = int((c.receipts - receipts).size());
    const int x = int((c.reversals - reversed).size());
    const int m = int((c.cash - cash).size());
    *missing = r + x + m;
    if (*missing == 0) return {};
    return QStringLiteral("faltam %1 recebimento(s), %2 extorno(s), %3 lançamento(s) de caixa de %4 gravados")
            .arg(r)
            .arg(x)
            .arg(m)
            .arg(c.size());
}

enum class Recovery { Salvage, Copy, Lost };

// What the office gets back from a damaged database: the salvage, checked by
// the same invariants as a sound database; else the newest copy restored.
Recovery recoverDamaged(const Setup &s, Checker &checker, const QString &dir, QStringList *notes,
                        int *staleAfterPutBack)
{
    const QString salvaged = QDir(dir).filePath(QStringLiteral("salvo.fdb"));
    QFile::remove(salvaged);
    const Journal journal = Journal::read(s.journal);
    try {
        const safety::SalvageOutcome out = safety::salvage(s.path, salvaged, sql::ServiceLogin {});
        if (out.validationErrors == 0 && out.indexes.failed.isEmpty()) {
            Setup onSalvaged = s;
            onSalvaged.path = salvaged;
            Checker check(onSalvaged);
            // The salvage itself must pass the checks of a sound database.
            const QStringList problems = check.database();
            int missing = 0;
            QString lacks = missingFrom(salvaged, journal.beforeKill, &missing);
            // As the start-up does: what the copy holds and the salvage lost, put
            // back, for the committed rows the salvage alone lacks. The rows come
            // back as the copy has them: a later change of them is not there
            // (told apart, not a failure of the salvage).
            if (problems.isEmpty() && missing > 0 && QFile::exists(s.backup)) {
                try {
                    const safety::RestoredCopy copy(s.backup, salvaged, sql::ServiceLogin {});
                    safety::LostRows lostRows(salvaged, copy.database(), QFileInfo(s.backup).lastModified(),
                                              sql::ServiceLogin {});
                    lostRows.find();
                    const int back = lostRows.putBack(QStringLiteral("velmora-crash"), QString());
                    *notes << QStringLiteral("%1 registro(s) repostos da cópia").arg(back);
                    lacks = missingFrom(salvaged, journal.beforeKill, &missing);
                    Checker after(onSalvaged);
                    const QStringList stale = after.database();
                    if (!stale.isEmpty()) {
                        ++*staleAfterPutBack;
                        *notes << QStringLiteral("depois da reposição, como a cópia os tinha: ") +
                                          stale.join(QStringLiteral("; "));
                    }
                } catch (const std::exception &e) {
                    *notes << QStringLiteral("nada reposto da cópia: ") + ExceptionText(e);
                }
            }
            if (problems.isEmpty() && missing == 0) {
                *notes << QStringLiteral("salvamento: %1 registros separados; os %2 registros do diário presentes")
                                  .arg(out.indexes.rowsSetAside())
                                  .arg(journal.beforeKill.size());
                QFile::remove(salvaged);
                QFile::remove(QDir(dir).filePath(QStringLiteral("salvo-registros-separados.txt")));
                return Recovery::Salvage;
            }
            if (!problems.isEmpty())
                *notes << QStringLiteral("salvamento sem as regras: ") + problems.join(QStringLiteral("; "));
            else
                *notes << QStringLiteral("salvamento sem tudo o que foi gravado: ") + lacks;
        } else {
            *notes << QStringLiteral("salvamento incompleto: %1 erros, %2 índices sem ativar")
                              .arg(out.validationErrors)
                              .arg(out.indexes.failed.size());
        }
    } catch (const std::exception &e) {
        *notes << QStringLiteral("salvamento falhou: ") + ExceptionText(e);
    }
    QFile::remove(salvaged);
    QFile::remove(QDir(dir).filePath(QStringLiteral("salvo-registros-separados.txt")));
    Q_UNUSED(checker);
    if (!QFile::exists(s.backup)) return Recovery::Lost;
    const QString restored = QDir(dir).filePath(QStringLiteral("da-copia.fdb"));
    QFile::remove(restored);
    try {
        sql::RestoreJob(s.backup, restored, sql::ServiceLogin {}).run({});
        // Every row committed before the copy must be in it.
        int missing = 0;
        const QString lacks = missingFrom(restored, journal.beforeCopy, &missing);
        QFile::remove(restored);
        if (missing == 0) {
            *notes << QStringLiteral("a cópia tem os %1 registros do diário anteriores a ela")
                              .arg(journal.beforeCopy.size());
            return Recovery::Copy;
        }
        *notes << QStringLiteral("a cópia não tem tudo o que foi gravado antes dela: ") + lacks;
    } catch (const std::exception &e) {
        *notes << QStringLiteral("a cópia não restaura: ") + ExceptionText(e);
    }
    QFile::remove(restored);
    return Recovery::Lost;
}

int coordinate(const Options &o)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("velmora-crash-XXXXXX")));
    if (o.keep) dir.setAutoRemove(false);
    Setup s;
    s.path = dir.filePath(QStringLiteral("crash.fdb"));
    s.backup = dir.filePath(QStringLiteral("crash.fbk"));
    s.journal = dir.filePath(QStringLiteral("diario.txt"));
    const QString engine = privateEngine(o, dir.path());
    const QString scratch = dir.filePath(QStringLiteral("restaurado.fdb"));

    QElapsedTimer total;
    total.start();
    dbadmin::CreateOptions create;
    create.sampleClients = o.clients;
    create.readyReports = false;
    dbadmin::createDatabase(s.path, create); // forced writes on, as the program's databases
    say(QStringLiteral("velmora-crash: motor com a pasta de travas própria %1; %2")
                .arg(qEnvironmentVariable("FIREBIRD_LOCK"),
                     engine.isEmpty()
                             ? QStringLiteral("configuração da máquina")
                             : QStringLiteral("configuração própria %1/firebird.conf (ServerMode %2, "
                                              "FileSystemCacheThreshold %3)")
                                       .arg(engine,
                                            o.serverMode.isEmpty() ? QStringLiteral("da máquina") : o.serverMode,
                                            o.cacheThreshold < 0 ? QStringLiteral("da máquina")
                                                                 : QString::number(o.cacheThreshold))));
    if (!o.serverMode.isEmpty()) {
        const bool shared = secondProcessAttaches(s.path);
        if (shared == (o.serverMode == QLatin1String("Super")))
            throw sql::Error(QStringLiteral("o motor não seguiu ServerMode = %1 da configuração própria (um segundo "
                                            "processo %2 abrir o banco)")
                                     .arg(o.serverMode, shared ? QStringLiteral("pôde") : QStringLiteral("não pôde")));
        say(QStringLiteral("velmora-crash: ServerMode %1 conferido: um segundo processo %2 abrir o banco")
                    .arg(o.serverMode, shared ? QStringLiteral("pode") : QStringLiteral("não pode")));
    }
    // What the office would restore after damage: the database as it was made.
    const QString pristine = s.path + QStringLiteral(".inicial");
    const QString pristineCopy = s.backup + QStringLiteral(".inicial");
    const auto startJournal = [&] {
        QFile::remove(s.backup);
        QFile::remove(s.journal);
        if (!QFile::copy(pristineCopy, s.backup)) throw sql::Error(QStringLiteral("não foi possível copiar o backup"));
        journal(s, "B");
    };
    {
        sql::Database db;
        db.setDatabaseName(s.path);
        db.params() << kParams;
        db.connect();
        sql::Transaction tr(db);
        sql::Query q(db, tr);
        // The month with the most instalments, and a contract with many open ones.
        q.setSql(QStringLiteral("SELECT FIRST 1 EXTRACT(YEAR FROM VENCIMENTO), EXTRACT(MONTH FROM VENCIMENTO), "
                                "COUNT(*) FROM PARCELASCONTRATO GROUP BY 1, 2 ORDER BY 3 DESC, 1, 2"));
        q.open();
        s.month = QDate(q.field(0).asInteger(), q.field(1).asInteger(), 1);
        const int monthRows = q.field(2).asInteger();
        q.close();
        q.setSql(QStringLiteral("SELECT FIRST 1 C.NRCONTRATO FROM CONTRATOS C JOIN PESSOAS P ON P.CODPESSOA = "
                                "C.CODPESSOA WHERE P.STATUS = 'A' AND (SELECT COUNT(*) FROM CONTRATOS C2 WHERE "
                                "C2.NRCONTRATO = C.NRCONTRATO) = 1 ORDER BY (SELECT COUNT(*) FROM PARCELASCONTRATO "
                                "PC WHERE PC.CODCONTRATO = C.CODCONTRATO AND PC.PAGO = 'N') DESC, C.CODCONTRATO"));
        q.open();
        s.contract = q.field(0).asInteger();
        q.close();
        // The month starts without values; the valuation child values it and puts it back, over and over.
        db.executeImmediate(
                QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = 0 WHERE VENCIMENTO BETWEEN '%1' AND '%2'")
                        .arg(s.month.toString(Qt::ISODate), s.month.addMonths(1).addDays(-1).toString(Qt::ISODate)),
                tr);
        tr.commit();
        db.disconnect();
        if (!QFile::copy(s.path, pristine)) throw sql::Error(QStringLiteral("não foi possível copiar o banco"));
        // Its copy, as the program makes one at start: the journal begins with it.
        sql::BackupJob(s.path, pristineCopy, sql::ServiceLogin {}).run({});
        say(QStringLiteral("velmora-crash: banco %1 com %2 clientes; mês %3 (%4 parcelas); contrato %5; %6 mortes "
                           "pedidas, no máximo %7 s")
                    .arg(s.path)
                    .arg(o.clients)
                    .arg(s.month.toString(QStringLiteral("MM/yyyy")))
                    .arg(monthRows)
                    .arg(s.contract)
                    .arg(o.kills)
                    .arg(o.seconds));
    }

    startJournal();
    QRandomGenerator rng(o.seed);
    Checker checker(s);
    // How long a kill waits after the child is ready: up to about two of its cycles.
    const int windowMs[] = {600, 900, 500, 2000};
    QMap<QString, int> killsAt; // what the child was doing when killed
    int kills[4] = {}, violations = 0, shown = 0, childDied = 0;
    int engineDamage = 0, engineDamageSeen = 0, planted = 0;
    int bySalvage = 0, byCopy = 0, lost = 0, notStarted = 0;
    int killDamage = 0; // damage found after a kill without a page overwritten on purpose
    int stale = 0; // salvages whose rows put back from the copy left a rule broken
    bool wedged = false;
    const auto violation = [&](const QString &what) {
        ++violations;
        if (shown++ < 40) say(QStringLiteral("  VIOLAÇÃO: ") + what);
    };
    int done = 0;
    for (; done < o.kills; ++done) {
        if (total.elapsed() > qint64(o.seconds) * 1000) {
            say(QStringLiteral("velmora-crash: tempo esgotado depois de %1 mortes").arg(done));
            break;
        }
        const int which = done % 4;
        const Scenario scenario = Scenario(which);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QLatin1String(kScenarioTags[which]), QStringLiteral("--database"), s.path,
                 QStringLiteral("--backup"), s.backup, QStringLiteral("--month"), s.month.toString(Qt::ISODate),
                 QStringLiteral("--contract"), QString::number(s.contract), QStringLiteral("--run"),
                 QString::number(done), QStringLiteral("--seed"), QString::number(rng.generate()),
                 QStringLiteral("--journal"), s.journal});
        QByteArray output;
        QElapsedTimer wait;
        wait.start();
        while (!output.contains("ready\n") && p.state() != QProcess::NotRunning && wait.elapsed() < 60000) {
            p.waitForReadyRead(100);
            output += p.readAllStandardOutput();
        }
        if (!output.contains("ready\n")) {
            p.kill();
            p.waitForFinished();
            violation(QStringLiteral("o processo de %1 não começou").arg(QLatin1String(kScenarioTags[which])));
            // Twice in a row: the engine's shared memory of this run is held by a
            // killed process (the run's own lock folder: nothing else on the machine waits).
            if (++notStarted >= 2) {
                say(QStringLiteral("velmora-crash: o motor desta execução ficou travado por um processo morto; fim"));
                wedged = true;
                break;
            }
            continue;
        }
        notStarted = 0;
        // Let it work, then kill it wherever it is.
        const int delay = 20 + int(rng.bounded(quint32(windowMs[which])));
        QElapsedTimer working;
        working.start();
        while (working.elapsed() < delay && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(qMax<qint64>(1, delay - working.elapsed()));
            output += p.readAllStandardOutput();
        }
        if (p.state() == QProcess::NotRunning) {
            ++childDied;
            violation(QStringLiteral("o processo de %1 parou sozinho antes da morte (saída %2)")
                              .arg(QLatin1String(kScenarioTags[which]))
                              .arg(p.exitCode()));
            continue;
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        output += p.readAllStandardOutput();
        const QList<QByteArray> marks = output.trimmed().split('\n');
        ++killsAt[QString::fromLatin1(marks.isEmpty() ? QByteArray("?") : marks.last())];
        ++kills[which];

        // A torn page on purpose, so that the recovery has damage to work on.
        const bool plantedNow = o.damageEvery > 0 && (done + 1) % o.damageEvery == 0 &&
                                overwriteOnePage(s.path, QStringLiteral("PARCELASCONTRATO"), int(rng.bounded(4U)));
        if (plantedNow) ++planted;
        QStringList problems = checker.validate();
        QStringList missed = checker.programCheck(!problems.isEmpty());
        // Damage gfix does not see (a row without a value its column requires:
        // no backup restores) counts when the program's check saw it.
        if (problems.isEmpty() && checker.lastCheckDamaged) {
            problems << QStringLiteral("a verificação do programa achou dano que o gfix não acusa: ") +
                                checker.lastCheckLines.join(QStringLiteral("; "));
            missed.clear();
        }
        if (!problems.isEmpty()) {
            // The engine left the database damaged. Reading it further could stop
            // the engine of this process too; the office would restore it.
            ++engineDamage;
            if (!plantedNow) ++killDamage;
            if (missed.isEmpty()) ++engineDamageSeen;
            say(QStringLiteral("  dano do motor na morte %1 (%2): %3; visto pela verificação do programa: %4")
                        .arg(done + 1)
                        .arg(QLatin1String(kScenarioTags[which]),
                             problems.mid(0, 3).join(QStringLiteral("; ")) +
                                     (problems.size() > 3 ? QStringLiteral("; e mais %1").arg(problems.size() - 3)
                                                          : QString()),
                             missed.isEmpty() ? QStringLiteral("sim") : QStringLiteral("NÃO")));
            if (o.recover) {
                QStringList notes;
                const Recovery r = recoverDamaged(s, checker, dir.path(), &notes, &stale);
                (r == Recovery::Salvage ? bySalvage : r == Recovery::Copy ? byCopy : lost) += 1;
                say(QStringLiteral("    recuperação: %1%2")
                            .arg(r == Recovery::Salvage ? QStringLiteral("pelo salvamento")
                                 : r == Recovery::Copy  ? QStringLiteral("só pela cópia")
                                                        : QStringLiteral("PERDIDO"),
                                 notes.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + QLatin1Char(')')));
            }
            if (o.tolerateEngineDamage && missed.isEmpty()) problems.clear();
            problems << missed;
            if (!QFile::remove(s.path) || !QFile::copy(pristine, s.path))
                throw sql::Error(QStringLiteral("não foi possível restaurar a cópia inicial do banco"));
            startJournal(); // the backup made from the damaged database goes too
            QFile(s.path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            try {
                problems << checker.database();
            } catch (const std::exception &e) {
                problems << QStringLiteral("o banco não abre: ") + ExceptionText(e);
            }
            if (scenario == Scenario::Backup) problems << checker.backup(scratch);
        }
        for (const QString &pr : problems)
            violation(QStringLiteral("morte %1 (%2): %3").arg(done + 1).arg(QLatin1String(kScenarioTags[which]), pr));
        if ((done + 1) % 20 == 0)
            say(QStringLiteral("  %1 mortes, %2 s, %3 violações")
                        .arg(done + 1)
                        .arg(total.elapsed() / 1000)
                        .arg(violations));
    }

    int leftovers = 0;
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (f.fileName().contains(QLatin1String(sql::BackupJob::kPartInfix))) ++leftovers;

    say(QStringLiteral("\n%1 mortes (kill -9) em %2 s").arg(done).arg(total.elapsed() / 1000.0, 0, 'f', 1));
    say(QStringLiteral("  por trabalho: geração do mês %1, cliente com beneficiários e parcelas %2, recebimento e "
                       "extorno %3, backup %4")
                .arg(kills[0])
                .arg(kills[1])
                .arg(kills[2])
                .arg(kills[3]));
    QStringList at;
    for (auto it = killsAt.cbegin(); it != killsAt.cend(); ++it)
        at << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    say(QStringLiteral("  no meio de: ") + at.join(QStringLiteral(", ")));
    say(QStringLiteral("  validações (gfix -v -full -n): %1; com páginas órfãs ou versões antigas: %2; com avisos: %3 "
                       "(no máximo %4 numa validação)")
                .arg(checker.validations)
                .arg(checker.validationsWithHarmlessErrors)
                .arg(checker.validationsWithWarnings)
                .arg(checker.maxWarnings));
    say(QStringLiteral("  danos do motor (erros de validação além de páginas órfãs e versões antigas): %1, vistos "
                       "pela verificação que o programa faz ao iniciar: %2 (%3); o banco voltou à cópia inicial "
                       "depois de cada um")
                .arg(engineDamage)
                .arg(engineDamageSeen)
                .arg(o.tolerateEngineDamage ? QStringLiteral("tolerados quando vistos")
                                            : QStringLiteral("contados como violações")));
    if (o.recover)
        say(QStringLiteral(
                    "  bancos danificados: %1 (%2 danificados de propósito); recuperados pelo salvamento: %3; só "
                    "pela cópia: %4; perdidos: %5; salvamentos em que o que voltou da cópia, como ela o tinha, "
                    "deixou uma regra quebrada: %6")
                    .arg(engineDamage)
                    .arg(planted)
                    .arg(bySalvage)
                    .arg(byCopy)
                    .arg(lost)
                    .arg(stale));
    say(QStringLiteral("  a verificação do programa viu dano em %1 das %2 validações")
                .arg(checker.programCheckDamaged)
                .arg(checker.validations));
    for (auto it = checker.harmlessKinds.cbegin(); it != checker.harmlessKinds.cend(); ++it)
        say(QStringLiteral("    órfã ou versão antiga (%1 vezes): %2").arg(it.value()).arg(it.key()));
    for (auto it = checker.warningKinds.cbegin(); it != checker.warningKinds.cend(); ++it)
        say(QStringLiteral("    aviso (%1 vezes): %2").arg(it.value()).arg(it.key()));
    say(QStringLiteral("  verificações em que o mês estava gerado inteiro: %1 (nas outras, inteiro sem valores)")
                .arg(checker.monthsWhole));
    say(QStringLiteral("  clientes inteiros no fim: %1; recebimentos no banco: %2; backups restaurados: %3; pastas "
                       "parciais de backup deixadas pelas mortes: %4")
                .arg(checker.clients)
                .arg(checker.receipts)
                .arg(checker.backupsRestored)
                .arg(leftovers));
    say(QStringLiteral("\nRESULT kills=%1 seconds=%2 violations=%3 engine-damage=%4 per1000=%5 mode=%6 "
                       "cache-threshold=%7%8")
                .arg(done)
                .arg(total.elapsed() / 1000.0, 0, 'f', 1)
                .arg(violations)
                .arg(killDamage)
                .arg(done - planted > 0 ? 1000.0 * killDamage / (done - planted) : 0.0, 0, 'f', 2)
                .arg(o.serverMode.isEmpty() ? QStringLiteral("default") : o.serverMode)
                .arg(o.cacheThreshold < 0 ? QStringLiteral("default") : QString::number(o.cacheThreshold))
                .arg(wedged ? QStringLiteral(" WEDGED") : QString()));
    if (o.recover)
        say(QStringLiteral("RECOVERY damaged=%1 planted=%2 salvage=%3 copy=%4 lost=%5 stale-after-put-back=%6")
                    .arg(engineDamage)
                    .arg(planted)
                    .arg(bySalvage)
                    .arg(byCopy)
                    .arg(lost)
                    .arg(stale));
    if (o.keep) say(QStringLiteral("pasta mantida: ") + dir.path());
    Q_UNUSED(engine);
    return violations == 0 && lost == 0 && done > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--child"))) return child(args);
    Options o;
    bool ok = true;
    const auto number = [&](const QString &name, int fallback) {
        const QString v = optionValue(args, name);
        if (v.isEmpty()) return fallback;
        bool good = false;
        const int n = v.toInt(&good);
        if (!good || n < 1) ok = false;
        return n;
    };
    o.kills = number(QStringLiteral("--kills"), o.kills);
    o.seconds = number(QStringLiteral("--seconds"), o.seconds);
    o.clients = number(QStringLiteral("--clients"), o.clients);
    o.seed = quint32(number(QStringLiteral("--seed"), int(o.seed)));
    o.keep = args.contains(QStringLiteral("--keep"));
    o.tolerateEngineDamage = args.contains(QStringLiteral("--tolerate-engine-damage"));
    o.recover = args.contains(QStringLiteral("--recover"));
    if (args.contains(QStringLiteral("--damage-every"))) o.damageEvery = number(QStringLiteral("--damage-every"), 0);
    o.serverMode = optionValue(args, QStringLiteral("--server-mode"));
    if (!o.serverMode.isEmpty() &&
        !QStringList {QStringLiteral("Super"), QStringLiteral("SuperClassic"), QStringLiteral("Classic")}.contains(
                o.serverMode))
        ok = false;
    if (args.contains(QStringLiteral("--cache-threshold"))) {
        bool good = false;
        o.cacheThreshold = optionValue(args, QStringLiteral("--cache-threshold")).toInt(&good);
        if (!good || o.cacheThreshold < 0) ok = false;
    }
    if (!ok || args.contains(QStringLiteral("--help"))) {
        std::fprintf(stderr, "uso: velmora-crash [--kills K] [--seconds S] [--clients C] [--seed N] [--keep] "
                             "[--tolerate-engine-damage] [--recover [--damage-every N]] "
                             "[--server-mode Super|SuperClassic|Classic] [--cache-threshold PAGINAS]\n");
        return 2;
    }
    try {
        return coordinate(o);
    } catch (const dbadmin::AdminError &e) {
        std::fprintf(stderr, "velmora-crash: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-crash: %s\n", qPrintable(ExceptionText(e)));
    }
    return 2;
}
