#pragma once
// Internals shared by the classes of the layer; not part of its interface.

#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Transaction.h"
#include "sql/Field.h"
#include "sql/NamedParams.h"

#include <firebird/Interface.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace sql {
class Database;
class Transaction;
class Query;
} // namespace sql

namespace sql::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *provider();

// Runs f with a throwing status wrapper and turns server failures into sql::Error.
template<class F>
auto call(F &&f, const QString &context = {})
{
    Firebird::ThrowStatusWrapper st(master()->getStatus());
    struct Disposer
    {
        Firebird::ThrowStatusWrapper &s;
        ~Disposer() { s.dispose(); }
    } disposer {st};
    try {
        return f(st);
    } catch (const Firebird::FbException &e) {
        throw Error::fromStatus(e.getStatus(), context);
    }
}

constexpr unsigned kCharsetNone = 0, kCharsetOctets = 1, kCharsetUtf8 = 4;

// How a column is kept in the row cache.
enum class Slot : unsigned char { I32, I64, F64, Date, Time, Stamp, Bytes, Bool };

struct Column
{
    QString name;
    FieldType type = FieldType::Unknown;
    Slot slot = Slot::I32;
    unsigned sqlType = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0; // Firebird scale (negative for decimals)
    unsigned charset = 0;
    int charLength = 0; // characters of CHAR/VARCHAR
    bool nullable = true;
    unsigned offset = 0, nullOffset = 0;
};

std::vector<Column> describe(Firebird::IMessageMetadata *meta);

// A prepared statement with its translated parameters; kept per SQL text.
struct Statement
{
    QString key; // the SQL as the caller wrote it
    ParsedSql parsed;
    Firebird::IStatement *stmt = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr;
    Firebird::IMessageMetadata *outMeta = nullptr;
    std::vector<Column> outCols;
    unsigned type = 0;
    bool busy = false; // a cursor is open on it
    quint64 lastUse = 0;
    void free();
};

// Fills an input message for a statement; values are asked per position.
struct InputMessage
{
    Firebird::IMessageMetadata *meta = nullptr; // owned when it differs from the statement's
    bool ownMeta = false;
    std::vector<unsigned char> buffer;
    InputMessage() = default;
    InputMessage(const InputMessage &) = delete;
    InputMessage &operator=(const InputMessage &) = delete;
    ~InputMessage();
};
void buildInput(Statement &s, Firebird::IAttachment *att, Firebird::ITransaction *tra,
                const std::function<QVariant(int position, const QString &name)> &valueOf, InputMessage &out);

// Exact decimal text <-> scaled integer.
bool parseDecimal(const QString &text, int scale, qint64 *out);
QString scaledToString(qint64 v, int scale, QChar decimalPoint = u'.');
qint64 pow10(int n);

QDate julianToDate(int d);
int dateToJulian(const QDate &d);
bool parseDate(const QString &text, QDate *out);

[[noreturn]] void badValue(const QString &name, const QVariant &v);
QByteArray textBytes(const QVariant &v, unsigned charset, const QString &name); // checks WIN1252
qint64 toScaled(const QVariant &v, int scale, const QString &name);
QDate toDate(const QVariant &v, const QString &name);
unsigned toIscTime(const QTime &t);

// Reads a whole blob.
QByteArray readBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, const ISC_QUAD &id);

struct DatabasePrivate
{
    QString name;
    QStringList params;
    Firebird::IAttachment *att = nullptr;
    Transaction *defaultTr = nullptr;
    QList<Transaction *> transactions;
    QList<Query *> queries;
    QHash<QString, QList<Statement *>> cache;
    quint64 useCounter = 0;
    static constexpr int kMaxStatements = 200; // SQL with pasted keys would otherwise grow it forever
    void trim();
    Statement *acquire(const QString &sql, Firebird::ITransaction *tra);
    void release(Statement *s);
    void freeStatements();
    void freeIdleStatements(); // prepared again on next use (plans made afresh)
    Firebird::IAttachment *attachment() const;
};

struct TransactionPrivate
{
    QPointer<Database> db;
    Firebird::ITransaction *tra = nullptr;
    QList<Query *> queries;
    bool wrote = false; // a statement that may change data ran since the last end
};

} // namespace sql::detail
