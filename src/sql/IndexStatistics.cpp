#include "sql/IndexStatistics.h"

#include "sql/Database.h"
#include "sql/Private.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

namespace sql {

QStringList userIndexes(Database &db, Transaction &tr, const QStringList &tables)
{
    Query q(db, tr);
    q.setSql(QStringList {"SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME) FROM RDB$INDICES I",
                          "JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = I.RDB$RELATION_NAME)",
                          "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
                          "ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_NAME"});
    QStringList wanted;
    for (const QString &t : tables)
        wanted << t.trimmed().toUpper();
    QStringList out;
    for (q.open(); !q.eof(); q.next())
        if (wanted.isEmpty() || wanted.contains(q.field(1).asString())) out << q.field(0).asString();
    q.close();
    return out;
}

int recomputeIndexStatistics(Database &db, Transaction &tr, const QStringList &tables)
{
    try {
        const QStringList indexes = userIndexes(db, tr, tables);
        for (const QString &name : indexes) {
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            db.executeImmediate(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(quoted), tr);
        }
        if (!tr.inTransaction()) tr.start();
        tr.commit();
        db.d_func()->freeIdleStatements();
        return static_cast<int>(indexes.size());
    } catch (...) {
        if (tr.inTransaction()) {
            try {
                tr.rollback();
            } catch (const Error &) {
                // The attachment is gone; the server drops the transaction with it.
            }
        }
        throw;
    }
}

} // namespace sql
