#pragma once
// The days the banks open: not Saturdays nor Sundays, not the national
// holidays (fixed ones, and Carnival Monday and Tuesday, Good Friday and
// Corpus Christi, which follow Easter), and not the office's own holidays
// (its city's), which the database keeps. A due date on a closed day moves to
// the next banking day before anything is late.

#include <QDate>
#include <QSet>
#include <QString>

namespace collection {

// Easter Sunday of a Gregorian year (anonymous Gregorian algorithm).
QDate easterSunday(int year);

// The national holiday on that date ("Natal", "Carnaval", ...), or an empty
// text. 20 November ("Consciência Negra") is national from 2024 on.
QString nationalHoliday(const QDate &date);

class BankingDays
{
public:
    BankingDays() = default;
    explicit BankingDays(const QSet<QDate> &officeHolidays) : m_office(officeHolidays) { }

    void addOfficeHoliday(const QDate &date) { m_office.insert(date); }
    const QSet<QDate> &officeHolidays() const { return m_office; }

    bool isBankingDay(const QDate &date) const;
    // The date itself when the banks open on it, else the next day they do.
    QDate onOrAfter(const QDate &date) const;

private:
    QSet<QDate> m_office;
};

} // namespace collection
