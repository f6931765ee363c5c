#pragma once

// Creating and looking after Velmora databases on the embedded engine: the
// schema and reference data come from the db/ folder, sample data is made up
// here. Used by velmora-admin, the test fixture and the benchmarks.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace dbadmin {

// A refusal or failure, with a message fit for the user (Portuguese).
class AdminError : public std::runtime_error
{
public:
    explicit AdminError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Folder holding schema.sql and reference.sql: $VELMORA_DB_DIR when set, else
// db/ beside the running executable, else the source tree's db/.
QString dbDir();
// The scripts a new database is built from, in order.
QStringList creationScripts();

// Runs an isql-style script (SET TERM, COMMIT) statement by statement in tr.
// `name` only labels the error message.
void runScript(sql::Database &db, sql::Transaction &tr, const QString &script, const QString &name);

// A script of db/migrations ("0002-historico.sql"): it takes a database from
// version - 1 to `version`.
struct Migration
{
    int version = 0;
    QString file; // absolute path
};
// The migrations up to schema::kSchemaVersion, in order, from dbDir()/migrations.
// Throws AdminError when one of them is missing or two share a number.
QList<Migration> migrations();

// Runs a migration script in tr as ONE transaction: a COMMIT in it is refused,
// a failing statement rolls all of it back. `name` only labels messages.
void runMigration(sql::Database &db, sql::Transaction &tr, const QString &script, const QString &name);

// Brings an attached Velmora database from its schema version to
// schema::kSchemaVersion: VERSAO_ESQUEMA first (with version 1) when it is
// missing, then each missing migration in its own transaction. Answers the
// version it started from. Refuses a database newer than this build knows.
// `target` below the newest stops there (tests make older databases so).
int migrate(sql::Database &db, int target = -1);

struct UpgradeResult
{
    int from = 0;
    int to = 0;
    QStringList reportsAdded; // "TIPO: NOME" of the ready-made templates catalogued now
};
// velmora-admin upgrade: migrates the database file at `path` and catalogues
// the ready-made templates it lacks. Refuses a file that is not a Velmora
// database and one newer than this build; a failing migration leaves the
// database at the last version that succeeded, and says so.
UpgradeResult upgradeDatabase(const QString &path);

// Recomputes the selectivity of every index of the database's tables
// (sql::recomputeIndexStatistics) and commits; answers how many. create and
// upgrade do it at their end; `velmora-admin statistics` on demand, after a
// bulk change made outside the program.
int recomputeStatistics(sql::Database &db);
int recomputeStatistics(const QString &path);

struct CreateOptions
{
    int sampleClients = 0; // 0: schema and reference data only
    bool readyReports = true; // catalogue the ready-made report templates
    bool forcedWrites = true; // synchronous writes once built (the engine's default);
            // scratch databases of tests do without them
    int schemaVersion = -1; // the newest; a lower one leaves later migrations out (tests of upgrade)
};

// Makes a new database at `path` through the embedded engine, at the newest
// schema version (creationScripts(), sample data, then every migration). Refuses an
// existing file or a folder that is missing or not writable; a failure half
// way removes the half-built file.
void createDatabase(const QString &path, const CreateOptions &options = {});

// Switches the database file's synchronous writes on or off (no other
// attachment may be open). Building runs with them off: every DDL commit
// would otherwise wait for the disk.
void setForcedWrites(const QString &path, bool on);

// A ready-made report template: its report type and its name (file NOME.rtm).
struct ReadyReport
{
    QString type;
    QString name;
};
// The list of ready-made templates ("TIPO;NOME" lines): modelos-prontos.txt in
// the program's Relatorios/ folder, else in the source tree's. Only templates
// whose file lies beside the list are answered.
QList<ReadyReport> readyReports();
// Catalogues in RELATORIOS, in tr, every ready-made template the database does
// not have yet under its type; answers them ("TIPO: NOME").
QStringList catalogueReadyReports(sql::Database &db, sql::Transaction &tr);
// The same for an existing database file, committed.
QStringList installReports(const QString &path);

// Opens an embedded attachment on an existing file (clear message when missing).
void connectEmbedded(sql::Database &db, const QString &path);

struct DatabaseInfo
{
    QString path; // absolute
    int clients = 0;
    int activeClients = 0;
    int contracts = 0;
    int instalments = 0;
    int openInstalments = 0;
    int users = 0;
};
DatabaseInfo databaseInfo(const QString &path);

constexpr int kMaxLoginLength = 15;
constexpr int kMaxPasswordLength = 15;
// Adds an active user. Login and password are taken in capitals, as the
// login window types them; the password is stored shifted by the new
// CODUSUARIO modulo 256, as raw bytes. Returns the CODUSUARIO. Refuses an empty or too long login, a
// password longer than 15 characters or outside Windows-1252, and a login
// already held by an active user.
int addUser(const QString &path, const QString &login, const QString &password, bool admin);

// The database password written into the settings file (the embedded engine
// does not check it; a server would).
inline constexpr const char *kDefaultDbPassword = "masterkey";
// Tail every database file must have for the settings file to reach it on
// this system: DIR + "/velmora/dados/bd.gdb".
inline constexpr const char *kLinuxDatabaseTail = "/velmora/dados/bd.gdb";

// Writes section DADOS of the settings file at iniPath so that the program
// opens the embedded file dbPath, which must end in kLinuxDatabaseTail.
// Other sections and keys of the file are kept.
void writeSettings(const QString &iniPath, const QString &dbPath);

} // namespace dbadmin
