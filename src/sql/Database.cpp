#include "sql/Database.h"
#include "sql/Logging.h"

#include "sql/Private.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <ibase.h>

#include <QFile>
#include <QRegularExpression>

#include <cerrno>

namespace sql {
using namespace detail;

namespace {

Firebird::IXpbBuilder *dpbFor(Firebird::ThrowStatusWrapper &st, const QString &user, const QString &password)
{
    Firebird::IXpbBuilder *dpb = util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    if (!user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty()) dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

QByteArray fileName(const QString &name)
{
    return QFile::encodeName(name);
}

// Firebird 3.0's engine retries fstat() on its shared lock and monitoring files
// for as long as errno reads EINTR, without looking at what fstat returned. An
// EINTR left in this thread by an earlier interrupted call (a signal arriving
// while the event loop waits) then makes attach or detach spin for ever, so
// the calls that open those files start from a clean errno.
void clearStaleErrno()
{
    errno = 0;
}

void checkIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch()) throw Error(QStringLiteral("Nome inválido: \"%1\"").arg(name));
}

} // namespace

Database::Database(QObject *parent) : QObject(parent), d(std::make_unique<DatabasePrivate>()) { }

Database::~Database()
{
    try {
        disconnect();
    } catch (const Error &e) {
        qCCritical(lcSql).noquote() << "Ao fechar a conexão, o banco de dados recusou gravar o que estava pendente:"
                                    << e.message();
    }
    for (Transaction *t : d->transactions)
        t->d_func()->db = nullptr;
}

void Database::setDatabaseName(const QString &name)
{
    d->name = name;
}
QString Database::databaseName() const
{
    return d->name;
}
QStringList &Database::params()
{
    return d->params;
}
bool Database::isConnected() const
{
    return d->att != nullptr;
}
void Database::setDefaultTransaction(Transaction *tr)
{
    d->defaultTr = tr;
}
Transaction *Database::defaultTransaction() const
{
    return d->defaultTr;
}
int Database::preparedStatementCount() const
{
    int n = 0;
    for (const auto &l : d->cache)
        n += static_cast<int>(l.size());
    return n;
}

void Database::connect()
{
    if (d->att) return;
    QString user, password, role;
    for (const QString &line : d->params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"user_name" || key == u"user")
            user = value;
        else if (key == u"password")
            password = value;
        else if (key == u"sql_role_name")
            role = value;
        // lc_ctype is always UTF8: the layer converts text itself.
    }
    d->att = call([&](Firebird::ThrowStatusWrapper &st) {
        Firebird::IXpbBuilder *dpb = dpbFor(st, user, password);
        if (!role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, role.toUtf8().constData());
        const QByteArray name = fileName(d->name);
        Firebird::IAttachment *a = nullptr;
        try {
            clearStaleErrno();
            a = provider()->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        return a;
    });
}

void Database::disconnect()
{
    if (!d->att) return;
    for (Query *q : QList<Query *>(d->queries))
        q->close();
    std::optional<Error> failure;
    for (Transaction *t : QList<Transaction *>(d->transactions)) {
        try {
            t->commit();
        } catch (const Error &e) {
            if (!failure) failure = e;
            try {
                t->rollback();
            } catch (const Error &r) {
                qCWarning(lcSql).noquote()
                        << "Ao desconectar, o rollback depois da gravação recusada também falhou:" << r.message();
            }
        }
    }
    d->freeStatements();
    try {
        call([&](Firebird::ThrowStatusWrapper &st) {
            clearStaleErrno();
            d->att->detach(&st);
            return 0;
        });
    } catch (const Error &e) {
        qCWarning(lcSql).noquote() << "O servidor recusou o fim da conexão; ela foi liberada assim mesmo:"
                                   << e.message();
        d->att->release();
    }
    d->att = nullptr;
    if (failure) throw *failure;
}

void Database::createDatabase(const QString &name, const QString &user, const QString &password, int pageSize)
{
    call([&](Firebird::ThrowStatusWrapper &st) {
        Firebird::IXpbBuilder *dpb = dpbFor(st, user, password);
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        const QByteArray file = fileName(name);
        Firebird::IAttachment *a = nullptr;
        try {
            clearStaleErrno();
            a = provider()->createDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        clearStaleErrno();
        a->detach(&st);
        return 0;
    });
}

void Database::dropDatabase(const QString &name, const QString &user, const QString &password)
{
    call([&](Firebird::ThrowStatusWrapper &st) {
        Firebird::IXpbBuilder *dpb = dpbFor(st, user, password);
        const QByteArray file = fileName(name);
        Firebird::IAttachment *a = nullptr;
        try {
            clearStaleErrno();
            a = provider()->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        clearStaleErrno();
        a->dropDatabase(&st);
        return 0;
    });
}

void Database::executeImmediate(const QString &sqlText, Transaction &tr)
{
    Firebird::IAttachment *a = d->attachment();
    Firebird::ITransaction *tra = tr.handle();
    tr.d_func()->wrote = true;
    call([&](Firebird::ThrowStatusWrapper &st) {
        const QByteArray text = sqlText.toUtf8();
        a->execute(&st, tra, static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6, nullptr, nullptr,
                   nullptr, nullptr);
        return 0;
    });
}

qint64 Database::genId(const QString &generator, int increment, Transaction &tr)
{
    checkIdentifier(generator);
    Firebird::ITransaction *tra = tr.handle();
    Statement *s =
            d->acquire(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment), tra);
    return call([&](Firebird::ThrowStatusWrapper &st) {
        std::vector<unsigned char> out(s->outMeta->getMessageLength(&st));
        s->stmt->execute(&st, tra, nullptr, nullptr, s->outMeta, out.data());
        qint64 v = 0;
        memcpy(&v, out.data() + s->outCols[0].offset, 8);
        return v;
    });
}

} // namespace sql
