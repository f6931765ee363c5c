#include "sql/UpdateSql.h"

namespace sql {

UpdateSql UpdateSql::forTable(const QString &table, const QStringList &columns, const QString &keyColumn,
                              const QStringList &skip)
{
    QStringList cols;
    for (const QString &c : columns)
        if (!skip.contains(c, Qt::CaseInsensitive)) cols << c;
    UpdateSql u;
    const QString where = QStringLiteral("  %1 = :OLD_%1").arg(keyColumn);

    u.refreshSql << QStringLiteral("Select");
    for (qsizetype i = 0; i < cols.size(); ++i)
        u.refreshSql << QStringLiteral("  ") + cols[i] + (i + 1 < cols.size() ? QStringLiteral(",") : QString());
    u.refreshSql << QStringLiteral("from %1").arg(table) << QStringLiteral("where")
                 << QStringLiteral("  %1 = :%1").arg(keyColumn);

    u.modifySql << QStringLiteral("update %1").arg(table) << QStringLiteral("set");
    for (qsizetype i = 0; i < cols.size(); ++i)
        u.modifySql << QStringLiteral("  %1 = :%1").arg(cols[i]) +
                               (i + 1 < cols.size() ? QStringLiteral(",") : QString());
    u.modifySql << QStringLiteral("where") << where;
    for (const QString &c : cols)
        if (c.compare(keyColumn, Qt::CaseInsensitive) != 0)
            u.modifySql << QStringLiteral("  and %1 is not distinct from :OLD_%1").arg(c);

    QStringList params;
    for (const QString &c : cols)
        params << u':' + c;
    u.insertSql << QStringLiteral("insert into %1").arg(table)
                << QStringLiteral("  (%1)").arg(cols.join(QStringLiteral(", "))) << QStringLiteral("values")
                << QStringLiteral("  (%1)").arg(params.join(QStringLiteral(", ")));

    u.deleteSql << QStringLiteral("delete from %1").arg(table) << QStringLiteral("where") << where;
    return u;
}

} // namespace sql
