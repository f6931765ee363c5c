#include "clients/ClientRules.h"

#include <QRegularExpression>
#include <cmath>

namespace clients {

QDate dueDateByDays(const QDate &today, int k)
{
    return today.addDays(30LL * k);
}

QDate dueDateByMonths(const QDate &base, int k)
{
    // QDate::addMonths already clamps to the target month's last day.
    return base.addMonths(k);
}

QList<QDate> instalmentDueDates(int count, const QDate &today, const std::optional<QDate> &base)
{
    QList<QDate> dates;
    for (int k = 1; k <= count; ++k)
        dates << (base ? dueDateByMonths(*base, k) : dueDateByDays(today, k));
    return dates;
}

double roundHalfEven4(double value)
{
    if (!std::isfinite(value)) return 0.0;
    const double scaled = value * 10000.0;
    const double floorPart = std::floor(scaled);
    const double fraction = scaled - floorPart;
    // A product such as 0.01 x 0.5 lands a hair away from the exact tie; count
    // anything that close as the tie it stands for.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    double rounded;
    if (std::fabs(fraction - 0.5) <= tolerance)
        rounded = std::fmod(floorPart, 2.0) == 0.0 ? floorPart : floorPart + 1.0;
    else
        rounded = std::round(scaled);
    const double result = rounded / 10000.0;
    return result == 0.0 ? 0.0 : result; // no negative zero
}

static double numberOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return 0.0;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) {
        QString text = v.toString().trimmed();
        text.replace(',', '.');
        d = text.toDouble(&ok);
    }
    return ok && std::isfinite(d) ? d : 0.0;
}

double instalmentValue(const QVariant &percentage, const QVariant &baseValue)
{
    return roundHalfEven4(numberOf(percentage) * numberOf(baseValue) / 100.0);
}

QString proposedBaseDateText(const QDate &today)
{
    return today.addMonths(1).toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDate> parseTypedDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString quoteSqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace('\'', QStringLiteral("''"));
    return quoted;
}

QString whereByName(const QString &typed)
{
    return QStringLiteral("WHERE UPPER(NOME) LIKE UPPER('") + quoteSqlText(typed) + QStringLiteral("%')");
}

std::optional<QString> whereByContractNumber(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    // NRCONTRATO is an integer: compare it with a number, never with text.
    return QStringLiteral("WHERE NRCONTRATO=") + QString::number(t.toLongLong());
}

QString whereBeneficiaryByName(const QString &typed)
{
    return whereByName(typed);
}

QString whereByClient(qint64 codPessoa)
{
    return QStringLiteral("WHERE CODPESSOA=") + QString::number(codPessoa);
}

QString toggledStatus(const QString &status)
{
    return status.trimmed() == QLatin1String("A") ? QStringLiteral("I") : QStringLiteral("A");
}

} // namespace clients
