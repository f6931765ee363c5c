// Schema versions: velmora-admin upgrade takes a database made before the
// history of money to the newest schema with its data intact, is harmless on
// a current one, and refuses what it cannot upgrade; a failing migration
// leaves nothing of itself behind.

#include "DbTestHelpers.h"

#include <DbAdmin.h>
#include "data/SchemaVersion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dbtest;
using velmora::test::scratchPath;

namespace {

// The outcome of one velmora-admin run: its exit code and both output streams, decoded as UTF-8.
struct AdminRun
{
    // The process's exit code, or -1 when QProcess reports a crash exit. A crash therefore fails
    // both the checks for 0 and the checks for the usage code 2.
    int code;
    QString out;
    QString err;
};
// Runs the admin executable whose path is fixed at build time, with the given arguments, and waits
// up to 300000 ms (five minutes). When dbDir is given, only the child's environment gets
// VELMORA_DB_DIR set to it. The failing-migration test uses this to point the tool at a doctored
// copy of db/.
AdminRun runAdmin(const QStringList &args, const QString &dbDir = {})
{
    QProcess p;
    if (!dbDir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DB_DIR"), dbDir);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(VELMORA_ADMIN_EXE), args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A database as velmora-admin made them before schema versions: db/ only.
QString oldDatabase(int sampleClients)
{
    // Builds the database at the base schema version, which is what upgrade must start from.
    // forcedWrites is off because the file is thrown away at the end of each test.
    const QString path = scratchPath();
    dbadmin::CreateOptions options;
    options.sampleClients = sampleClients;
    options.forcedWrites = false;
    options.schemaVersion = schema::kBaseSchemaVersion;
    dbadmin::createDatabase(path, options);
    return path;
}

// One embedded connection and one transaction over it, living for a block of checks. The
// destructor commits whatever is still open and then disconnects. Tests scope it in a block so the
// file is released before velmora-admin opens it.
struct Attached
{
    explicit Attached(const QString &path) { dbadmin::connectEmbedded(db, path); }
    ~Attached()
    {
        if (tr.inTransaction()) tr.commit();
        db.disconnect();
    }
    // Returns the first column of the first row, or a null QVariant when the query returns no
    // rows. count() turns that null into 0 through toInt().
    QVariant scalar(const QString &sql)
    {
        const auto r = rows(db, tr, sql);
        return r.isEmpty() ? QVariant() : r.first().first();
    }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // Commits right after the statement, so the change is visible to the following queries and to
    // the admin process started later.
    void exec(const QString &sql)
    {
        db.executeImmediate(sql, tr);
        tr.commit();
    }
    int version() { return schema::readSchemaVersion(db, tr); }
    sql::Database db;
    // tr is declared after db because members are built in declaration order. The transaction is
    // therefore made over a database object that already exists.
    sql::Transaction tr {db};
};

// Every row of every table the program keeps data in, and the generators,
// but for those left out.
QByteArray everything(const QString &path, const QStringList &leftOut = {})
{
    // Hashes, for each table in name order, the table name and every non-null column as
    // name=value;, then each generator's value. Equal data gives an equal hash. The tables and
    // generators named in the queries are never hashed, whatever leftOut says. Views and system
    // tables are skipped by the RDB$ filters.
    Attached a(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto tables =
            rows(a.db, a.tr,
                 "SELECT TRIM(RDB$RELATION_NAME) AS T FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                 "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME NOT IN ('VERSAO_ESQUEMA', "
                 "'HISTORICO_FINANCEIRO', 'RECIBOS_EMITIDOS', 'COBRANCA', 'BOLETOS', 'ESTATISTICAS_INDICES', "
                 "'FERIADOS') ORDER BY 1");
    // Guards the comparison: if the query found no tables, every hash would be equal and the data
    // checks would pass on nothing.
    EXPECT_GE(tables.size(), 18);
    for (const auto &t : tables) {
        const QString table = t.first().toString();
        if (leftOut.contains(table)) continue;
        hash.addData(table.toUtf8());
        // ORDER BY 1 fixes the row order, so the same rows read before and after the upgrade feed
        // the hash in the same sequence.
        for (const auto &r : rows(a.db, a.tr, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
            for (auto it = r.begin(); it != r.end(); ++it)
                if (!it.value().isNull()) // a column the upgrade adds is null in every old row
                    hash.addData((it.key() + '=' + it.value().toString() + ';').toUtf8());
    }
    // Generators enter the hash by value, read with a step of 0. A migration that draws keys from
    // an existing generator changes the hash.
    for (const auto &g : rows(a.db, a.tr,
                              "SELECT TRIM(RDB$GENERATOR_NAME) AS G FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                              "AND RDB$GENERATOR_NAME NOT IN ('GEN_HISTORICO_FINANCEIRO', 'GEN_NUMERO_RECIBO', "
                              "'GEN_RECIBOS_EMITIDOS', 'GEN_BOLETOS', 'GEN_NOSSO_NUMERO') ORDER BY 1"))
        if (!leftOut.contains(g.first().toString()))
            hash.addData(QByteArray::number(a.db.genId(g.first().toString(), 0, a.tr)));
    // Hex text, so a failing EXPECT_EQ prints two readable digests.
    return hash.result().toHex();
}

// The nine triggers of the money history. historyObjects counts them only while active.
const QStringList kHistoryTriggers = {"HISTORICO_FINANCEIRO_BI", "HISTORICO_FINANCEIRO_BU", "HISTORICO_FINANCEIRO_BD",
                                      "RECEBIMENTOS_HIST_AI",    "RECEBIMENTOS_HIST_AU",    "PARCELASCONTRATO_HIST_AD",
                                      "MOVCAIXADIA_HIST_AI",     "MOVCAIXADIA_HIST_AU",     "MOVCAIXADIA_HIST_AD"};

// Counts which history objects exist: the two tables, the generator, the exception, the procedure
// and each active trigger. The result is 0 on a database from before schema versions and
// kAllHistoryObjects after a full upgrade.
int historyObjects(Attached &a)
{
    int n = a.count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('HISTORICO_FINANCEIRO', "
                    "'VERSAO_ESQUEMA')");
    n += a.count("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_HISTORICO_FINANCEIRO'");
    n += a.count("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'EX_HISTORICO_IMUTAVEL'");
    n += a.count("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SPHISTORICO_PARCELA'");
    for (const QString &t : kHistoryTriggers)
        n += a.count(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1' "
                                    "AND RDB$TRIGGER_INACTIVE = 0")
                             .arg(t));
    return n;
}
// 2 tables + 1 generator + 1 exception + 1 procedure + 9 triggers = 14.
const int kAllHistoryObjects = 2 + 1 + 1 + 1 + 9;

} // namespace

TEST(Upgrade, OldDatabaseKeepsItsDataGainsTheHistoryAndTheMissingReadyReports)
{
    // With 40 sample clients there are contract instalments, so an unpaid one exists to receive
    // later.
    const QString path = oldDatabase(40);
    const QList<dbadmin::ReadyReport> ready = dbadmin::readyReports();
    ASSERT_FALSE(ready.isEmpty());
    // Declared outside the block so the value outlives that block's connection.
    int openInstalment = 0;
    {
        Attached a(path);
        EXPECT_EQ(a.version(), schema::kBaseSchemaVersion);
        EXPECT_EQ(historyObjects(a), 0);
        // A ready-made template the old database does not have (the receipt's came so).
        a.exec(QStringLiteral("DELETE FROM RELATORIOS WHERE NOME = '%1' AND TIPO = '%2'")
                       .arg(ready.last().name, ready.last().type));
        // The lowest-coded unpaid instalment with a positive value. It is paid in part after the
        // upgrade, to see the history record it.
        openInstalment = a.count("SELECT MIN(CODPARCELACONTRATO) FROM PARCELASCONTRATO WHERE PAGO = 'N' AND VALOR > 0");
        ASSERT_GT(openInstalment, 0);
    }
    // The catalogue gains a row keyed from CODIGOS, and the users the rights of
    // the cash commands; they are checked on their own.
    const QStringList catalogue {"RELATORIOS", "CODIGOS", "ACESSO", "GEN_ACESSO"};
    const QByteArray before = everything(path, catalogue);
    // The temporary Attached is destroyed at the end of this statement, so the connection is
    // closed before the upgrade runs.
    const int reportsBefore = Attached(path).count("SELECT COUNT(*) FROM RELATORIOS");

    const AdminRun up = runAdmin({"upgrade", path});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    // The output must name the version reached.
    EXPECT_TRUE(up.out.contains(QString::fromUtf8("da versão 1 para a versão %1").arg(schema::kSchemaVersion)))
            << up.out.toStdString();
    // Restored templates are listed as "type: name".
    EXPECT_TRUE(up.out.contains(ready.last().type + ": " + ready.last().name)) << up.out.toStdString();

    {
        Attached a(path);
        EXPECT_EQ(a.version(), schema::kSchemaVersion);
        EXPECT_EQ(historyObjects(a), kAllHistoryObjects);
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM VERSAO_ESQUEMA"), 1);
        // The upgrade creates the history table but no rows for payments made before it.
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM HISTORICO_FINANCEIRO"), 0); // no made-up past
        // The receipts' numbering and record, empty.
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM RECIBOS_EMITIDOS"), 0);
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_NUMERO_RECIBO'"), 1);
        // The collection: no settings saved yet, no slip, the client's CNPJ empty.
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM COBRANCA"), 0);
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM BOLETOS"), 0);
        // The CNPJ column is added null for every existing person.
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM PESSOAFISICA WHERE CNPJ IS NOT NULL"), 0);
        // Each ready-made report exists exactly once: the deleted one is back, and the ones
        // already present were not doubled.
        for (const auto &r : ready)
            EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) FROM RELATORIOS WHERE NOME = '%1' AND TIPO = '%2'")
                                      .arg(r.name, r.type)),
                      1)
                    << r.name.toStdString();
    }
    // Apart from the catalogued template, every row and generator is as it was.
    EXPECT_EQ(everything(path, catalogue), before);
    // Exactly one report row was added: the one deleted before the upgrade.
    EXPECT_EQ(Attached(path).count("SELECT COUNT(*) FROM RELATORIOS"), reportsBefore + 1);
    // A hash over every table, catalogue included, to prove the second run touches nothing.
    const QByteArray upgraded = everything(path);

    // Twice is harmless.
    const AdminRun again = runAdmin({"upgrade", path});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QString::fromUtf8("já está na versão %1").arg(schema::kSchemaVersion)))
            << again.out.toStdString();
    EXPECT_EQ(everything(path), upgraded);
    {
        Attached a(path);
        EXPECT_EQ(a.version(), schema::kSchemaVersion);
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM VERSAO_ESQUEMA"), 1);
        EXPECT_EQ(historyObjects(a), kAllHistoryObjects);
        // The upgraded database keeps the history from now on.
        a.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 12.5)").arg(openInstalment));
        const auto h = rows(a.db, a.tr, "SELECT TIPO, CODPARCELACONTRATO, VALOR, USUARIO FROM HISTORICO_FINANCEIRO");
        ASSERT_EQ(h.size(), 1);
        EXPECT_EQ(h[0]["TIPO"].toString(), "RECEBIMENTO");
        EXPECT_EQ(h[0]["CODPARCELACONTRATO"].toInt(), openInstalment);
        EXPECT_EQ(h[0]["VALOR"].toDouble(), 12.5);
        EXPECT_EQ(h[0]["USUARIO"].toString(), "SYSDBA"); // no program: the database user
    }
    // The database lives at a scratch path, so it is removed by hand.
    QFile::remove(path);
}

TEST(Upgrade, EveryUserOfBeforeKeepsTheCashCommands)
{
    // A database just before the cash commands were guarded: two users, one
    // with a right of the cash book already there (denied), and one without.
    const QString path = scratchPath();
    dbadmin::CreateOptions options;
    options.forcedWrites = false;
    // One version below kCashRightsVersion, so the upgrade runs the step that grants the cash
    // commands.
    options.schemaVersion = schema::kCashRightsVersion - 1;
    dbadmin::createDatabase(path, options);
    {
        Attached a(path);
        // GEN_ID(CODIGOS, 1) draws the next user key. CAIXA has status 'A' and BALCAO 'I'; the
        // expected rights show the status does not matter.
        a.exec("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (GEN_ID(CODIGOS, 1), 'CAIXA', 'F', 'A')");
        a.exec("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (GEN_ID(CODIGOS, 1), 'BALCAO', 'F', 'I')");
        // BALCAO already has ENTRADA DE CAIXA, denied with 'N'.
        a.exec("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) SELECT GEN_ID(GEN_ACESSO, 1), "
               "CODUSUARIO, 'ENTRADA DE CAIXA', 'N' FROM USUARIOS WHERE LOGIN = 'BALCAO'");
        // CAIXA has an unrelated right, USUARIOS, denied.
        a.exec("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) SELECT GEN_ID(GEN_ACESSO, 1), "
               "CODUSUARIO, 'USUARIOS', 'N' FROM USUARIOS WHERE LOGIN = 'CAIXA'");
    }
    const AdminRun up = runAdmin({"upgrade", path});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    Attached a(path);
    EXPECT_EQ(a.version(), schema::kSchemaVersion);
    const auto granted = rows(a.db, a.tr,
                              "SELECT U.LOGIN || ':' || A.DESCRICAO || '=' || A.STATUS AS R FROM ACESSO A "
                              "JOIN USUARIOS U ON U.CODUSUARIO = A.CODUSUARIO ORDER BY 1");
    QStringList got;
    for (const auto &r : granted)
        got << r.first().toString();
    // Sorted by the joined text. Both users get both cash rights as 'S'. BALCAO's existing 'N' row
    // is turned to 'S' and no second row is added. CAIXA:USUARIOS stays 'N'.
    EXPECT_EQ(got, (QStringList {"BALCAO:ENTRADA DE CAIXA=S", "BALCAO:LANCAR CONTAS A RECEBER=S",
                                 "CAIXA:ENTRADA DE CAIXA=S", "CAIXA:LANCAR CONTAS A RECEBER=S", "CAIXA:USUARIOS=N"}));
    QFile::remove(path);
}

TEST(Upgrade, NewDatabasesAreCreatedAtTheNewestVersion)
{
    // A database made by the normal creation path must already be at the newest version, with no
    // upgrade needed.
    velmora::test::FreshDatabase fdb;
    EXPECT_EQ(schema::readSchemaVersion(fdb.db(), fdb.tr()), schema::kSchemaVersion);
    const auto m = dbadmin::migrations();
    // One migration per version step. For example, with base 1 and newest 4 there would be three
    // migrations, numbered 2, 3 and 4.
    ASSERT_EQ(m.size(), schema::kSchemaVersion - schema::kBaseSchemaVersion);
    // Versions are consecutive from base + 1, with no gap and no repeat.
    for (int i = 0; i < m.size(); ++i)
        EXPECT_EQ(m[i].version, schema::kBaseSchemaVersion + 1 + i);
    // The first migration is the one the failing-migration test rewrites by this file name.
    EXPECT_TRUE(m.first().file.endsWith("migrations/0002-historico.sql")) << m.first().file.toStdString();
}

TEST(Upgrade, RefusesWhatItCannotUpgradeAndChangesNothing)
{
    // Not there, not a database, a database of something else, newer than it knows.
    const QString missing = scratchPath();
    // A path with no file behind it is refused as not found.
    const AdminRun none = runAdmin({"upgrade", missing});
    EXPECT_NE(none.code, 0);
    EXPECT_TRUE(none.err.contains(QString::fromUtf8("não encontrado"))) << none.err.toStdString();

    // A plain text file must be refused as impossible to open.
    const QString text = scratchPath();
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    const AdminRun junk = runAdmin({"upgrade", text});
    EXPECT_NE(junk.code, 0);
    EXPECT_TRUE(junk.err.contains(QString::fromUtf8("Não foi possível abrir"))) << junk.err.toStdString();

    const QString foreign = scratchPath();
    // A real database with no Velmora tables is refused. The tool must not create anything in it,
    // which the count of user tables below checks.
    sql::Database::createDatabase(foreign, QStringLiteral("SYSDBA"));
    const AdminRun other = runAdmin({"upgrade", foreign});
    EXPECT_NE(other.code, 0);
    EXPECT_TRUE(other.err.contains(QString::fromUtf8("não é um banco de dados do Velmora"))) << other.err.toStdString();
    {
        Attached a(foreign);
        EXPECT_EQ(a.count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), 0);
    }

    velmora::test::FreshDatabase newer;
    // The version is set one past the newest. It is committed and the connection closed before the
    // admin process attaches.
    newer.exec(QStringLiteral("UPDATE VERSAO_ESQUEMA SET VERSAO = %1").arg(schema::kSchemaVersion + 1));
    newer.commit();
    newer.disconnect();
    const AdminRun ahead = runAdmin({"upgrade", newer.path()});
    EXPECT_NE(ahead.code, 0);
    EXPECT_TRUE(ahead.err.contains(QString::fromUtf8("mais nova"))) << ahead.err.toStdString();
    // No path at all gives exit code 2, the usage case.
    EXPECT_EQ(runAdmin({"upgrade"}).code, 2); // the usage
    for (const QString &p : {text, foreign})
        QFile::remove(p);
}

TEST(Upgrade, AFailingMigrationLeavesTheDatabaseAtItsVersion)
{
    // A copy of db/ whose migration fails at its last statements.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dbadmin::dbDir();
    QDir(dir.path()).mkpath(QStringLiteral("migrations"));
    for (const QString &f : {QStringLiteral("schema.sql"), QStringLiteral("reference.sql")})
        ASSERT_TRUE(QFile::copy(source + '/' + f, dir.filePath(f)));
    // the later migrations as they are: the run stops at the first
    for (const QString &f : QDir(source + QStringLiteral("/migrations")).entryList({QStringLiteral("*.sql")})) {
        if (f.startsWith(QStringLiteral("0002"))) continue;
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/migrations/") + f, dir.filePath("migrations/" + f)));
    }
    // Truncates and rewrites the 0002 script for each case.
    const auto write = [&](const QByteArray &text) {
        QFile f(dir.filePath(QStringLiteral("migrations/0002-historico.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const QString path = oldDatabase(5);
    // A hash of every table and generator before any failed attempt. Only an unchanged hash after
    // all three cases shows that nothing was left behind.
    const QByteArray before = everything(path);

    // Each case is a migration script and the text its failure must print to stderr.
    const struct
    {
        const char *script;
        const char *said;
    } cases[] = {
            {"CREATE TABLE HISTORICO_FINANCEIRO (A INTEGER);\nCREATE GENERATOR G2;\n"
             "ALTER TABLE PESSOAS ADD NOVA INTEGER;\nCREATE TABLE UF (A INTEGER);\nUPDATE VERSAO_ESQUEMA SET VERSAO = "
             "2;\n",
             "linha 4"},
            {"CREATE TABLE HISTORICO_FINANCEIRO (A INTEGER);\nCOMMIT;\nUPDATE VERSAO_ESQUEMA SET VERSAO = 2;\n",
             "COMMIT"},
            {"CREATE TABLE HISTORICO_FINANCEIRO (A INTEGER);\n", "não registrou a versão 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        write(c.script);
        const AdminRun r = runAdmin({"upgrade", path}, dir.path());
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        Attached a(path);
        // For the unrecorded-version case, the table is not required to be gone. The checks of a
        // rollback apply only to the other two cases.
        if (QByteArray(c.said) != "não registrou a versão 2") {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8("ficou na versão 1"))) << r.err.toStdString();
            EXPECT_EQ(a.count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HISTORICO_FINANCEIRO'"),
                      0);
            EXPECT_EQ(a.count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'NOVA'"), 0);
        }
        EXPECT_EQ(a.version(), schema::kBaseSchemaVersion);
        // Drops a leftover HISTORICO_FINANCEIRO, so the next case and the final hash start from
        // the old schema.
        if (a.count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HISTORICO_FINANCEIRO'"))
            a.exec("DROP TABLE HISTORICO_FINANCEIRO");
    }
    // The generator G2 from the first case is not in the excluded list. If it survived, this hash
    // would differ.
    EXPECT_EQ(everything(path), before);
    // With the real migration the same database then upgrades.
    const AdminRun good = runAdmin({"upgrade", path});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    QFile::remove(path);
}
