#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace sql {
class Query;
}

// The text a search form sends: three lines (SELECT, WHERE, ORDER BY) plus the
// values of the parameters the WHERE line names. Typed text never goes into the
// statement itself; it travels as a parameter, so quotes, "%" and "_" are
// matched literally.
struct SearchStatement
{
    QString where; // may be empty
    std::vector<std::pair<QString, QVariant>> params; // name without ':' and its value
};

namespace searchsql {

// Name of the parameter that carries the typed prefix.
inline constexpr const char *PrefixParam = "PESQUISA";

// Typed text travels in a parameter described wider than any column here
// (the longest holds 70 characters), so a text longer than its column is
// compared, and found in no row, instead of refused by the database. A pattern
// longer than that, or with a character WIN1252 cannot hold, matches no stored
// text: the search then lists nothing without asking the database.
inline constexpr int LongestPattern = 1000;

// "CAST(:NAME AS VARCHAR(1000))".
QString wideParam(const QString &name);

// Whether a pattern (or a text compared as it is) can match stored text.
bool canMatch(const QString &pattern);

// "SELECT * FROM <table>", the WHERE line, "ORDER BY <field>".
QStringList lines(const QString &table, const QString &where, const QString &orderField);

// Case-insensitive prefix match of `field` against the typed text. An empty
// text lists every row whose column is not null; a text that cannot match, none.
SearchStatement prefix(const QString &field, const QString &typed);

// No row except those whose column is empty (the chooser's start).
SearchStatement nothing(const QString &field);

// The typed text made literal for LIKE ... ESCAPE '\', followed by "%".
QString likePrefixPattern(const QString &typed);

// Replaces the query text by the three lines, binds the parameters and opens it.
void run(sql::Query &query, const QString &table, const QString &field, const SearchStatement &st);

// Closes the query and leaves it with the unfiltered text, ordered by `field`.
void reset(sql::Query &query, const QString &table, const QString &field);

} // namespace searchsql
