#include "clients/ClientRules.h"

#include "money/Money.h"

#include <QRegularExpression>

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

double instalmentValue(const QVariant &percentage, const QVariant &baseValue)
{
    const auto pct = money::decimalOfVariant(percentage), base = money::decimalOfVariant(baseValue);
    if (!pct || !base) return 0.0;
    const auto value = money::percentOf(*pct, *base);
    return value ? money::toDouble(*value) : 0.0;
}

QString proposedBaseDateText(const QDate &today)
{
    return today.addMonths(1).toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<qint64> contractNumberOf(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

std::optional<QString> whereByContractNumber(const QString &typed)
{
    const std::optional<qint64> number = contractNumberOf(typed);
    if (!number) return std::nullopt;
    // NRCONTRATO is an integer: compare it with a number, never with text.
    return QStringLiteral("WHERE NRCONTRATO=") + QString::number(*number);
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
