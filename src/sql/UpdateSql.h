#pragma once

#include <QString>
#include <QStringList>

namespace sql {

// The four statements that apply a dataset's changes. Parameters are named like
// the fields; OLD_<FIELD> gives the value before the edit (used to find the row).
class UpdateSql
{
public:
    QStringList refreshSql, modifySql, insertSql, deleteSql;

    // Every column in all four statements, the key included in modify's SET list,
    // rows found by "KEY = :OLD_KEY". Modify also asks that every column it writes
    // still holds what was read ("COL IS NOT DISTINCT FROM :OLD_COL"), so a row
    // changed at another workstation meanwhile is not written over. Columns in skip
    // are left out.
    static UpdateSql forTable(const QString &table, const QStringList &columns, const QString &keyColumn,
                              const QStringList &skip = {});
};

} // namespace sql
