#include "receivables/ConsoleRules.h"

#include "forms/SearchSql.h"

#include "sql/Query.h"
#include "widgets/EditMask.h"

#include <QRegularExpression>

namespace receivables {

void setParams(sql::Query &query, const Condition &condition)
{
    for (const auto &[name, value] : condition.params)
        query.paramByName(name).setValue(value);
}

QString heldUnitsSql(const QString &column)
{
    const QString units = QStringLiteral("ABS(%1) * 10000").arg(column);
    const QString below = QStringLiteral("FLOOR(%1)").arg(units);
    return QStringLiteral("CAST(SIGN(%1) * IIF(ABS(%1) = (2 * %2 + 1) / 20000e0, %2 + MOD(CAST(%2 AS BIGINT), 2), "
                          "ROUND(%3)) AS BIGINT)")
            .arg(column, below, units);
}

QString nameLikePattern(const QString &typed)
{
    QString out;
    out.reserve(typed.size() + 2);
    for (QChar c : typed) {
        if (c == u' ') {
            out += u'%';
            continue;
        }
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    out += u'%';
    return out;
}

std::optional<int> contractNumber(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    return t.toInt();
}

namespace open {

Condition dueUpToToday()
{
    return {QStringLiteral("AND CR.VENCIMENTO<=CURRENT_DATE"), {}};
}

Condition ofMonth(int month, int year)
{
    return {QStringLiteral("AND EXTRACT(MONTH  FROM CR.VENCIMENTO)=:MES AND EXTRACT(YEAR  FROM CR.VENCIMENTO)=:ANO"),
            {{QStringLiteral("MES"), month}, {QStringLiteral("ANO"), year}}};
}

Condition ofPeriod(const QDate &from, const QDate &to)
{
    return {QStringLiteral("AND CR.VENCIMENTO>=:DATAI AND CR.VENCIMENTO<=:DATAF"),
            {{QStringLiteral("DATAI"), from}, {QStringLiteral("DATAF"), to}}};
}

Condition ofName(const QString &typed)
{
    const QString pattern = nameLikePattern(typed);
    if (!searchsql::canMatch(pattern)) return {QStringLiteral("AND 1 = 0"), {}};
    return {QStringLiteral("AND UPPER(CR.NOME) LIKE UPPER(%1) ESCAPE '\\'")
                    .arg(searchsql::wideParam(QStringLiteral("NOME"))),
            {{QStringLiteral("NOME"), pattern}}};
}

Condition ofCity(int codCidade)
{
    return {QStringLiteral("AND CR.CODCIDADE=:CODCIDADE"), {{QStringLiteral("CODCIDADE"), codCidade}}};
}

Condition ofCityAndPeriod(int codCidade, const QDate &from, const QDate &to)
{
    return {QStringLiteral("AND CR.CODCIDADE=:CODCIDADE AND CR.VENCIMENTO>=:DATAI AND CR.VENCIMENTO<=:DATAF"),
            {{QStringLiteral("CODCIDADE"), codCidade}, {QStringLiteral("DATAI"), from}, {QStringLiteral("DATAF"), to}}};
}

Condition ofContractNumber(int number)
{
    return {QStringLiteral("AND NRCONTRATO=:NRCONTRATO"), {{QStringLiteral("NRCONTRATO"), number}}};
}

} // namespace open

namespace received {

Condition ofName(const QString &typed)
{
    const QString pattern = nameLikePattern(typed);
    if (!searchsql::canMatch(pattern)) return {QStringLiteral("WHERE 1 = 0"), {}};
    return {QStringLiteral("WHERE UPPER(NOME) LIKE UPPER(%1) ESCAPE '\\'")
                    .arg(searchsql::wideParam(QStringLiteral("NOME"))),
            {{QStringLiteral("NOME"), pattern}}};
}

Condition ofContractNumber(const QString &typed)
{
    const QString number = typed.trimmed();
    if (!searchsql::canMatch(number)) return {QStringLiteral("WHERE 1 = 0"), {}};
    return {QStringLiteral("WHERE NRCONTRATO=%1").arg(searchsql::wideParam(QStringLiteral("NRCONTRATO"))),
            {{QStringLiteral("NRCONTRATO"), number}}};
}

} // namespace received

QStringList OrderKeys::initial()
{
    return {QStringLiteral("NOME"), QStringLiteral("VENCIMENTO"), QStringLiteral("NRCONTRATO"),
            QStringLiteral("CIDADE"), QStringLiteral("BAIRRO")};
}

QStringList OrderKeys::byPeriod()
{
    return {QStringLiteral("VENCIMENTO"), QStringLiteral("NOME"), QStringLiteral("CIDADE")};
}

QStringList OrderKeys::byName()
{
    return {QStringLiteral("NOME"), QStringLiteral("VENCIMENTO"), QStringLiteral("CIDADE")};
}

QStringList OrderKeys::byCity()
{
    return {QStringLiteral("CIDADE"), QStringLiteral("BAIRRO"), QStringLiteral("NOME")};
}

OrderKeys::OrderKeys() : m_keys(initial()) { }

void OrderKeys::promote(const QStringList &keys)
{
    for (int i = 0; i < keys.size() && i < m_keys.size(); ++i) {
        const int at = m_keys.indexOf(keys[i]);
        if (at >= 0 && at != i) m_keys.swapItemsAt(at, i);
    }
}

bool OrderKeys::moveUp(int index)
{
    if (index <= 0 || index >= m_keys.size()) return false;
    m_keys.swapItemsAt(index, index - 1);
    return true;
}

bool OrderKeys::moveDown(int index)
{
    if (index < 0 || index >= m_keys.size() - 1) return false;
    m_keys.swapItemsAt(index, index + 1);
    return true;
}

QString OrderKeys::clause() const
{
    return QStringLiteral("ORDER BY ") + m_keys.join(QLatin1Char(','));
}

Period parsePeriod(const QString &fromText, const QString &toText)
{
    Period p;
    const QString *texts[] = {&fromText, &toText};
    const QString names[] = {QStringLiteral("inicial"), QStringLiteral("final")};
    QDate *dates[] = {&p.from, &p.to};
    for (int i = 0; i < 2; ++i) {
        const MaskedDate d = ParseMaskedDate(*texts[i]);
        if (d.state == MaskedDate::State::Valid) {
            *dates[i] = d.date;
            continue;
        }
        p.badField = i;
        p.error = d.state == MaskedDate::State::Empty
                          ? QStringLiteral("Digite a data %1.").arg(names[i])
                          : QStringLiteral("Data %1 inválida: %2.").arg(names[i], d.message);
        return p;
    }
    return p;
}

} // namespace receivables
