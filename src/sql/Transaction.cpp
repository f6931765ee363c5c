#include "sql/Transaction.h"
#include "sql/Logging.h"
#include "sql/TransactionWork.h"

#include "sql/Database.h"
#include "sql/QueryPrivate.h"
#include "sql/Query.h"

#include <ibase.h>

namespace sql {
using namespace detail;

Transaction::Transaction(Database &db, QObject *parent) : QObject(parent), d(std::make_unique<TransactionPrivate>())
{
    d->db = &db;
    db.d_func()->transactions.append(this);
}

Transaction::~Transaction()
{
    // Closing without an explicit end keeps the work, as a disconnect does.
    if (d->tra) {
        try {
            commit();
        } catch (const Error &e) {
            static const char lost[] =
                    "Uma transação fechada sem fim explícito não pôde ser gravada; o que ela tinha foi perdido:";
            // Past a disconnect that failed, the loss was logged there already.
            if (d->db && d->db->isConnected())
                qCCritical(lcSql).noquote() << lost << e.message();
            else
                qCWarning(lcSql).noquote() << lost << e.message();
            try {
                rollback();
            } catch (const Error &r) {
                qCWarning(lcSql).noquote() << "O rollback depois da gravação recusada também falhou:" << r.message();
                d->tra->release();
                d->tra = nullptr;
            }
        }
    }
    for (Query *q : d->queries)
        q->d_func()->trGone();
    if (d->db) d->db->d_func()->transactions.removeOne(this);
}

bool hasUncommittedWork(const Transaction &transaction)
{
    const detail::TransactionPrivate *d = transaction.d_func();
    return d->tra && d->wrote;
}

Database &Transaction::database() const
{
    if (!d->db) throw Error(QStringLiteral("A conexão desta transação não existe mais."));
    return *d->db;
}

bool Transaction::inTransaction() const
{
    return d->tra != nullptr;
}

void Transaction::start()
{
    if (d->tra) return;
    Firebird::IAttachment *att = database().d_func()->attachment();
    d->tra = call([&](Firebird::ThrowStatusWrapper &st) {
        Firebird::IXpbBuilder *tpb = util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        Firebird::ITransaction *t = nullptr;
        try {
            t = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return t;
    });
    emit started();
}

Firebird::ITransaction *Transaction::handle()
{
    start();
    return d->tra;
}

// A hard end kills the cursors of this transaction, so its datasets are closed first
// (an edit in progress on them is dropped).
void Transaction::commit()
{
    if (!d->tra) return;
    for (Query *q : QList<Query *>(d->queries))
        q->close();
    call([&](Firebird::ThrowStatusWrapper &st) {
        d->tra->commit(&st);
        return 0;
    });
    d->tra = nullptr;
    d->wrote = false;
    emit ended();
}

void Transaction::rollback()
{
    if (!d->tra) return;
    for (Query *q : QList<Query *>(d->queries))
        q->close();
    call([&](Firebird::ThrowStatusWrapper &st) {
        d->tra->rollback(&st);
        return 0;
    });
    d->tra = nullptr;
    d->wrote = false;
    emit ended();
}

void Transaction::commitRetaining()
{
    if (!d->tra) return;
    call([&](Firebird::ThrowStatusWrapper &st) {
        d->tra->commitRetaining(&st);
        return 0;
    });
    d->wrote = false;
}

void Transaction::rollbackRetaining()
{
    if (!d->tra) return;
    call([&](Firebird::ThrowStatusWrapper &st) {
        d->tra->rollbackRetaining(&st);
        return 0;
    });
    d->wrote = false;
}

} // namespace sql
