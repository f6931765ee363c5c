#pragma once
// Rules of the client register that need no window: instalment due dates and
// value, and the WHERE lines of the client searches by number
// (typed names travel as parameters: forms/SearchSql.h).

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace clients {

// Instalment k (1-based) of a client without a due day: today + 30 x k days.
QDate dueDateByDays(const QDate &today, int k);

// Instalment k (1-based) of a client with a due day: the base date advanced by
// k calendar months, each from the base date itself; a day the target month
// lacks becomes that month's last day (31 Jan + 1 month = 28/29 Feb).
QDate dueDateByMonths(const QDate &base, int k);

// Due dates of `count` instalments (none when count <= 0). Without a base
// date the 30-day rule applies; with one, the calendar-month rule.
QList<QDate> instalmentDueDates(int count, const QDate &today, const std::optional<QDate> &base);

// PERCENTAGEM x VALORBASE / 100 held at four decimals, half to even, computed
// exactly (money::percentOf); null or unreadable inputs count as 0.
double instalmentValue(const QVariant &percentage, const QVariant &baseValue);

// The date the date window proposes when the client has a due day: today
// advanced by one calendar month, as dd/MM/yyyy.
QString proposedBaseDateText(const QDate &today);

// The contract number in a typed text (digits, at most nine, blanks around
// allowed), or nullopt.
std::optional<qint64> contractNumberOf(const QString &typed);

// The WHERE line of the search by contract number, or nullopt when the typed
// text is not a contract number (letters, quotes, blank, too long).
std::optional<QString> whereByContractNumber(const QString &typed);

// The WHERE line that lists one client.
QString whereByClient(qint64 codPessoa);

// The WHERE line that gives the empty starting list.
inline const char *const kWhereNone = "WHERE CODPESSOA  IS NULL";

// "A" becomes "I"; anything else (also empty) becomes "A".
QString toggledStatus(const QString &status);

} // namespace clients
