#pragma once

#include <QObject>
#include <memory>

namespace Firebird {
class ITransaction;
}

namespace sql {

class Database;
class Query;
namespace detail {
struct TransactionPrivate;
}

// Read committed + record version + no wait + write. Several per attachment.
// commitRetaining/rollbackRetaining keep every dataset on this transaction open
// and on its row. A hard commit/rollback ends the transaction: the datasets
// that use it are closed first (their cursors die with the transaction).
// Calling any of the four on a transaction that is not active does nothing.
class Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(Database &db, QObject *parent = nullptr);
    ~Transaction() override;

    void start();
    bool inTransaction() const;
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    Database &database() const;

    // Whether rows were written in it (a dataset's applied post or delete, a
    // statement other than a select run through execSql) since it started or
    // last committed or rolled back: what a rollback would lose.
    bool hasUncommittedWrites() const;

    // Starts the transaction when needed and gives the handle (for the layer itself).
    Firebird::ITransaction *handle();

    detail::TransactionPrivate *d_func() const { return d.get(); }

signals:
    void started();
    void ended(); // after a hard commit or rollback

private:
    std::unique_ptr<detail::TransactionPrivate> d;
};

} // namespace sql
