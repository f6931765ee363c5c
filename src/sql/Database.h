#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace sql {

class Transaction;
class Query;
namespace detail {
struct DatabasePrivate;
struct Statement;
} // namespace detail

// One attachment. A plain file path opens in the embedded engine, "host:/path"
// goes to a server. Text travels as UTF8 while the database keeps WIN1252.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    void setDatabaseName(const QString &name);
    QString databaseName() const;
    // Lines "name=value": user_name, password, role, lc_ctype (UTF8 unless given).
    QStringList &params();

    void connect();
    void disconnect(); // closes the datasets and commits active transactions
    bool isConnected() const;

    void setDefaultTransaction(Transaction *tr);
    Transaction *defaultTransaction() const;

    // WIN1252, dialect 3. Embedded when the name has no host.
    static void createDatabase(const QString &name, const QString &user = {}, const QString &password = {},
                               int pageSize = 8192);
    // Drops a database (used by tests and tools); the name follows the same rules as createDatabase.
    static void dropDatabase(const QString &name, const QString &user = {}, const QString &password = {});

    // Passed through unchanged: DDL, PSQL blocks, statements without parameters.
    void executeImmediate(const QString &sql, Transaction &tr);
    qint64 genId(const QString &generator, int increment, Transaction &tr);

    // Number of statements kept prepared (one per distinct SQL text in use).
    int preparedStatementCount() const;

    detail::DatabasePrivate *d_func() const { return d.get(); }

private:
    std::unique_ptr<detail::DatabasePrivate> d;
};

} // namespace sql
