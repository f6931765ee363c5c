#include "data/SchemaVersion.h"

#include "sql/Database.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QRegularExpression>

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

QString outdatedSchemaText(int version, const QString &databaseName)
{
    // "host:/path" or "host/port:C:\\path"; a drive letter alone is no host.
    static const QRegularExpression remote(QStringLiteral("^([^:/\\\\][^:\\\\]+):(.+)$"));
    const auto m = remote.match(databaseName);
    const QString path = m.hasMatch() ? m.captured(2) : databaseName;
    const QString host = m.captured(1).section(QLatin1Char('/'), 0, 0); // without the port
    const QString where = m.hasMatch() ? QStringLiteral(" no computador %1").arg(host) : QString();
    return QStringLiteral("O banco de dados %1 está na versão %2 do esquema e este programa precisa da versão %3.\n\n"
                          "Para atualizá-lo, feche o Velmora em todas as estações e execute%4:\n\n"
                          "    velmora-admin upgrade %5\n\n"
                          "Até lá o histórico financeiro, o recibo e a cobrança (boletos e PIX) ficam desligados; "
                          "o restante do programa funciona normalmente.")
            .arg(databaseName)
            .arg(version)
            .arg(kSchemaVersion)
            .arg(where, path);
}

} // namespace schema
