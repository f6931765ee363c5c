#pragma once

#include <QString>
#include <QStringList>

namespace sql::detail {

struct ParsedSql
{
    QString text; // with '?' in place of each :NAME
    QStringList positions; // upper-cased name of each '?', in order
    bool passThrough = false;
};

// Translates :NAME to '?' keeping every position. Quotes, comments and q'..' literals
// are skipped; EXECUTE BLOCK / CREATE / ALTER / RECREATE are passed through unchanged
// because there :x is a PSQL variable.
ParsedSql parseNamedParams(const QString &sql);

} // namespace sql::detail
