#pragma once

// A fresh embedded Velmora database for each test.
//
//   velmora::test::FreshDatabase fdb;          // schema + reference data
//   velmora::test::FreshDatabase big(200);     // plus 200 sample clients
//   fdb.exec("INSERT INTO ...");  fdb.commit();
//   sql::Query q(fdb.db(), fdb.tr());
//   auto other = fdb.connect();                // a second attachment
//
// The first FreshDatabase of a test process builds a template database from
// db/ (through the admin library); every FreshDatabase then copies it, which
// takes milliseconds. Files are removed when the object and the process end.

#include <QString>
#include <QVariant>
#include <memory>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace velmora::test {

class FreshDatabase
{
public:
    FreshDatabase();
    explicit FreshDatabase(int sampleClients);
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase &) = delete;
    FreshDatabase &operator=(const FreshDatabase &) = delete;

    // Absolute path of this test's database file.
    const QString &path() const { return m_path; }

    // A new connected embedded attachment to this database, owned by the caller.
    std::unique_ptr<sql::Database> connect() const;

    // The fixture's own attachment (connected on first use) and a transaction on it.
    sql::Database &db();
    sql::Transaction &tr();

    // Statement without parameters or result in tr(); commit() commits tr().
    void exec(const QString &sql);
    void commit();
    // First column of the first row of a SELECT in tr() (null QVariant when no row).
    QVariant scalar(const QString &sql);

    // Disconnects the fixture's own attachment (e.g. before copying the file).
    void disconnect();

private:
    QString m_path;
    std::unique_ptr<sql::Database> m_db;
    std::unique_ptr<sql::Transaction> m_tr;
};

// Ends an embedded attachment from another one to the same database, as a
// dropped network or a server shutdown would: everything it does next fails.
void cutOff(sql::Database &victim);

// Damages the database file at `path` (no attachment open) the way a table
// is damaged when the engine's writing is cut short: the first record slot
// of the table's first data page gets a length past the page's end, which the
// engine's validation reports as an error of that table. Answers false when
// the table has no data page.
bool damageTable(const QString &path, const QString &table);

// Damages the database file at `path` (no attachment open) so that the first
// record of `table` reads as having no value in `column`, whatever its
// constraints: the column's bit is set in the record's null flags. Answers
// false when the record is not stored in the plain layout this expects.
bool clearStoredValue(const QString &path, const QString &table, const QString &column);

// Damages the database file at `path` (no attachment open) as a torn write
// would: the record area of `pages` data pages of `table` (from its second
// data page on) overwritten with garbage. Answers the number of pages
// overwritten.
int overwriteDataPages(const QString &path, const QString &table, int pages);

// Path of the template built once per process (and per sample size).
QString templateDatabase(int sampleClients = 0);

// A new unique path inside the process's scratch folder (file not created).
QString scratchPath(const QString &suffix = QStringLiteral(".fdb"));

} // namespace velmora::test
