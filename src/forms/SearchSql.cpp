/*
 * Builds the SELECT, WHERE and ORDER BY lines of a search form and runs them on an sql::Query,
 * with typed text only ever bound as a parameter. prefix escapes the text for LIKE and checks that
 * it can match before it builds the condition. run closes, sets the lines, binds and opens; reset
 * leaves the query closed and unfiltered.
 */
#include "forms/SearchSql.h"

#include "sql/Param.h"
#include "sql/Query.h"
#include "sql/SqlCharset.h"

namespace searchsql {

QStringList lines(const QString &table, const QString &where, const QString &orderField)
{
    return {QStringLiteral("SELECT * FROM ") + table, where, QStringLiteral("ORDER BY ") + orderField};
}

QString likePrefixPattern(const QString &typed)
{
    QString out;
    out.reserve(typed.size() + 1);
    for (QChar c : typed) {
        // Example: typed a_b% becomes a\_b\%%, so the underscore and percent match literally and
        // only the final % is a wildcard.
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    out += u'%';
    return out;
}

QString wideParam(const QString &name)
{
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(name).arg(LongestPattern);
}

bool canMatch(const QString &pattern)
{
    return pattern.size() <= LongestPattern && sql::win1252::canEncode(pattern);
}

SearchStatement prefix(const QString &field, const QString &typed)
{
    const QString pattern = likePrefixPattern(typed);
    // A pattern that cannot match gets a condition false for every row, with no parameter bound.
    if (!canMatch(pattern)) return {QStringLiteral("WHERE 1 = 0"), {}};
    SearchStatement st;
    st.where = QStringLiteral("WHERE UPPER(%1) LIKE UPPER(%2) ESCAPE '\\'")
                       .arg(field, wideParam(QLatin1String(PrefixParam)));
    st.params.emplace_back(QString::fromLatin1(PrefixParam), pattern);
    return st;
}

SearchStatement nothing(const QString &field)
{
    return {QStringLiteral("WHERE UPPER(%1) IS NULL").arg(field), {}};
}

void run(sql::Query &query, const QString &table, const QString &field, const SearchStatement &st)
{
    query.close();
    query.setSql(lines(table, st.where, field));
    for (const auto &[name, value] : st.params)
        query.paramByName(name).setValue(value);
    query.open();
}

void reset(sql::Query &query, const QString &table, const QString &field)
{
    query.close();
    query.setSql(lines(table, QString(), field));
}

} // namespace searchsql
