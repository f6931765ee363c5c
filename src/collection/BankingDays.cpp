#include "collection/BankingDays.h"

namespace collection {

QDate easterSunday(int year)
{
    const int a = year % 19, b = year / 100, c = year % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = ((h + l - 7 * m + 114) % 31) + 1;
    return QDate(year, month, day);
}

QString nationalHoliday(const QDate &date)
{
    if (!date.isValid()) return {};
    struct Fixed
    {
        int month, day;
        const char *name;
        int since;
    };
    static const Fixed fixed[] = {
            {1, 1, "Confraternização Universal", 0},
            {4, 21, "Tiradentes", 0},
            {5, 1, "Dia do Trabalho", 0},
            {9, 7, "Independência do Brasil", 0},
            {10, 12, "Nossa Senhora Aparecida", 0},
            {11, 2, "Finados", 0},
            {11, 15, "Proclamação da República", 0},
            {11, 20, "Dia Nacional de Zumbi e da Consciência Negra", 2024},
            {12, 25, "Natal", 0},
    };
    for (const Fixed &f : fixed)
        if (date.month() == f.month && date.day() == f.day && date.year() >= f.since) return QString::fromUtf8(f.name);
    const QDate easter = easterSunday(date.year());
    const qint64 fromEaster = easter.daysTo(date);
    if (fromEaster == -48 || fromEaster == -47) return QStringLiteral("Carnaval");
    if (fromEaster == -2) return QStringLiteral("Sexta-feira Santa");
    if (fromEaster == 60) return QStringLiteral("Corpus Christi");
    return {};
}

bool BankingDays::isBankingDay(const QDate &date) const
{
    if (!date.isValid()) return false;
    if (date.dayOfWeek() >= 6) return false;
    if (m_office.contains(date)) return false;
    return nationalHoliday(date).isEmpty();
}

QDate BankingDays::onOrAfter(const QDate &date) const
{
    if (!date.isValid()) return date;
    QDate d = date;
    // A closed stretch is a few days; the bound only guards a damaged table.
    for (int i = 0; i < 366 && !isBankingDay(d); ++i)
        d = d.addDays(1);
    return d;
}

} // namespace collection
