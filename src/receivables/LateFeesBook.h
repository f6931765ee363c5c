#pragma once
// The fees of late instalments as the database keeps their rules: the
// collection settings, the office's own holidays (FERIADOS) and an
// instalment's value and due date read now. Before the fees' schema version
// there are no office holidays and a receipt keeps no parts.

#include "collection/BankingDays.h"
#include "collection/LateFees.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace receivables {

// Whether the database keeps grace, discount, office holidays and the parts of a receipt.
bool lateFeesAvailable(sql::Database &db, sql::Transaction &tr);

struct OfficeHoliday
{
    QDate date;
    QString description;
};
// Oldest first; empty before the fees' version.
QList<OfficeHoliday> officeHolidays(sql::Database &db, sql::Transaction &tr);
collection::BankingDays bankingDays(sql::Database &db, sql::Transaction &tr);
// Adds or renames the office's holiday on that date; the sentence to show
// when it cannot (not a date, a national holiday already, an older database).
std::optional<QString> addOfficeHoliday(sql::Database &db, sql::Transaction &tr, const QDate &date,
                                        const QString &description);
// The holidays as the settings window lists them, one a line: "DD/MM/AAAA"
// and an optional description; blank lines are skipped. On a line that is
// not so, or a national holiday, `error` names the line.
struct ParsedHolidays
{
    QList<OfficeHoliday> holidays;
    QString error;
    explicit operator bool() const { return error.isEmpty(); }
};
ParsedHolidays parseOfficeHolidays(const QString &text);
// The office's holidays become exactly `holidays`; the sentence to show when
// one cannot be kept (nothing is written then, as far as the caller rolls back).
std::optional<QString> replaceOfficeHolidays(sql::Database &db, sql::Transaction &tr,
                                             const QList<OfficeHoliday> &holidays);
// Whether a holiday was there to remove.
bool removeOfficeHoliday(sql::Database &db, sql::Transaction &tr, const QDate &date);

// What an instalment owes if received on `on`: nullopt when it is gone.
std::optional<collection::Charges> chargesFor(sql::Database &db, sql::Transaction &tr, int codParcela, const QDate &on);

} // namespace receivables
