#include "data/SchemaVersion.h"

#include "sql/Database.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

namespace schema {
namespace {
bool tableExists(sql::Database &db, sql::Transaction &tr, const QString &name)
{
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"));
    q.paramByName(QStringLiteral("NAME")).setValue(name);
    q.open();
    const bool there = q.field(0).asInteger() > 0;
    q.close();
    return there;
}
} // namespace

bool hasVersionTable(sql::Database &db, sql::Transaction &tr)
{
    return tableExists(db, tr, QStringLiteral("VERSAO_ESQUEMA"));
}

int readSchemaVersion(sql::Database &db, sql::Transaction &tr)
{
    if (!hasVersionTable(db, tr)) return kBaseSchemaVersion;
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT MAX(VERSAO) FROM VERSAO_ESQUEMA"));
    q.open();
    const int version = q.field(0).isNull() ? kBaseSchemaVersion : q.field(0).asInteger();
    q.close();
    return version;
}

bool looksLikeVelmora(sql::Database &db, sql::Transaction &tr)
{
    for (const char *table : {"PESSOAS", "CONTRATOS", "PARCELASCONTRATO", "RECEBIMENTOS", "MOVCAIXADIA", "RELATORIOS"})
        if (!tableExists(db, tr, QString::fromLatin1(table))) return false;
    return true;
}

} // namespace schema
