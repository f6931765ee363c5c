#include "platform/Ufuncoes.h"

namespace {

QByteArray shiftBytes(const QByteArray &text, int n)
{
    const int k = ((n % 256) + 256) % 256;
    QByteArray out = text;
    for (char &c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + k) & 0xFF);
    return out;
}

} // namespace

QByteArray ShiftText(const QByteArray &text, int n)
{
    return shiftBytes(text, n);
}

QByteArray UnshiftText(const QByteArray &text, int n)
{
    // -n may overflow for INT_MIN; reduce first
    return shiftBytes(text, -(n % 256));
}

QString ShiftText(const QString &text, int n)
{
    return Win1252::decode(ShiftText(Win1252::encode(text), n));
}

QString UnshiftText(const QString &text, int n)
{
    return Win1252::decode(UnshiftText(Win1252::encode(text), n));
}

QString RepeatText(const QString &text, int count)
{
    if (count <= 0) return QString();
    return text.repeated(count);
}

QString MonthName(int month)
{
    static const char16_t *const names[12] = {
            u"Janeiro", u"Fevereiro", u"Março",    u"Abril",   u"Maio",     u"Junho",
            u"Julho",   u"Agosto",    u"Setembro", u"Outubro", u"Novembro", u"Dezembro",
    };
    if (month < 1 || month > 12) return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString MonthName(const QDate &date)
{
    return date.isValid() ? MonthName(date.month()) : QString();
}

QString WeekdayName(int qtDayOfWeek)
{
    // Sunday first, as the program counts them
    static const char16_t *const names[7] = {
            u"Domingo", u"Segunda-Feira", u"Terça-Feira", u"Quarta-Feira", u"Quinta-Feira", u"Sexta-Feira", u"Sábado",
    };
    if (qtDayOfWeek < 1 || qtDayOfWeek > 7) return QString();
    return QString::fromUtf16(names[qtDayOfWeek % 7]);
}

QString LongDateText(const QDate &date)
{
    if (!date.isValid()) return QString();
    return WeekdayName(date.dayOfWeek()) + QStringLiteral(", ") + QString::number(date.day()) + QStringLiteral(" de ") +
           MonthName(date.month()) + QStringLiteral(" de ") +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString LongDateText()
{
    return LongDateText(QDate::currentDate());
}

QString SpacesToWildcards(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char(' '), QLatin1Char('%'));
    return out;
}
