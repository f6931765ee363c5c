#include "receivables/Valuation.h"

#include "data/UDm.h"
#include "platform/Logging.h"
#include "sql/IndexStatistics.h"

#include <QDate>
#include <QRegularExpression>

#include <vector>

namespace receivables {

std::optional<int> parseYear(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const int year = t.toInt();
    if (year < 1) return std::nullopt;
    return year;
}

MonthValuation::MonthValuation(TDm &dm) : m_dm(dm) { }

std::optional<money::Decimal> MonthValuation::baseSalary(TDm &dm)
{
    sql::Query &conf = dm.QConf;
    if (!conf.isActive() || (conf.state() == sql::DatasetState::Browse && conf.isEmpty())) return std::nullopt;
    sql::Field *f = conf.findField(QStringLiteral("SALARIOBASE"));
    if (!f || f->isNull()) return std::nullopt;
    return money::decimalOfVariant(f->value());
}

namespace {
bool isPositive(const money::Decimal &d)
{
    return d.digits > 0;
}
} // namespace

MonthValuation::Result MonthValuation::run(int month, int year, const Progress &progress)
{
    Result result;
    sql::Transaction &tr = m_dm.TsAltera;
    const std::optional<money::Decimal> base = baseSalary(m_dm);
    const QDate first(year, month >= 1 && month <= 12 ? month : 1, 1);
    const bool anyMonth = month >= 1 && month <= 12 && first.isValid();

    struct Row
    {
        int key;
        double value;
    };
    std::vector<Row> rows;
    try {
        if (anyMonth) {
            // The month as a range of due dates, so the index on VENCIMENTO is used.
            sql::Query select(m_dm.Db, tr);
            select.setSql(QStringList {"SELECT PC.CODPARCELACONTRATO, C.PERCENTAGEM FROM PARCELASCONTRATO PC",
                                       "    JOIN CONTRATOS C ON (C.CODCONTRATO = PC.CODCONTRATO)",
                                       "    WHERE PC.VENCIMENTO >= :DATAI AND PC.VENCIMENTO <= :DATAF "
                                       "AND PC.VALOR<=0"});
            select.paramByName(QStringLiteral("DATAI")).setValue(first);
            select.paramByName(QStringLiteral("DATAF")).setValue(first.addMonths(1).addDays(-1));
            select.open();
            sql::Field &key = select.field(0);
            sql::Field &percentage = select.field(1);
            for (; !select.eof(); select.next()) {
                ++result.selected;
                if (!base || !isPositive(*base) || percentage.isNull()) continue;
                const money::Decimal p = money::decimalOfScaled(percentage.asLargeInt(), percentage.scale());
                if (!isPositive(p)) continue;
                const std::optional<money::Held> value = money::percentOf(p, *base);
                if (!value) continue; // beyond any amount the column could mean
                rows.push_back({key.asInteger(), money::toDouble(*value)});
            }
            select.close();
        }

        const int total = static_cast<int>(rows.size());
        if (progress) progress(0, total);
        sql::Query update(m_dm.Db, tr);
        // VALOR<=0 again: a value given meanwhile at another workstation stays.
        update.setSql(QStringList {"UPDATE PARCELASCONTRATO SET VALOR = :VALOR",
                                   "WHERE CODPARCELACONTRATO = :CODPARCELACONTRATO AND VALOR <= 0"});
        sql::Param &valueParam = update.paramByName(QStringLiteral("VALOR"));
        sql::Param &keyParam = update.paramByName(QStringLiteral("CODPARCELACONTRATO"));
        int done = 0;
        money::Held sum = 0;
        for (const Row &row : rows) {
            keyParam.setValue(row.key);
            valueParam.setValue(row.value);
            update.execSql();
            if (update.rowsAffected() > 0) {
                result.valued += update.rowsAffected();
                sum = money::add(sum, money::held(row.value).value_or(0));
            }
            if (++done % kBatch == 0 && progress) progress(done, total);
        }
        // One history row for the run, committed with it.
        if (m_dm.HistoryAvailable()) {
            sql::Query history(m_dm.Db, tr);
            history.setSql(QStringList {"INSERT INTO HISTORICO_FINANCEIRO (TIPO, VALOR, DESCRICAO)",
                                        "VALUES ('GERACAO MES', :VALOR, :DESCRICAO)"});
            history.paramByName(QStringLiteral("VALOR")).setValue(money::toDouble(sum));
            history.paramByName(QStringLiteral("DESCRICAO"))
                    .setValue(QStringLiteral("Mês %1/%2: %3 de %4 parcelas sem valor foram valoradas")
                                      .arg(month, 2, 10, QLatin1Char('0'))
                                      .arg(year)
                                      .arg(result.valued)
                                      .arg(result.selected));
            history.execSql();
        }
        if (!tr.inTransaction()) tr.start();
        tr.commitRetaining();
        if (progress) progress(total, total);
    } catch (...) {
        if (tr.inTransaction()) tr.rollbackRetaining();
        throw;
    }
    if (result.valued > 0) {
        // A month of instalments changed at once: the plans that follow read
        // these tables with figures made after it.
        try {
            sql::Transaction statistics(m_dm.Db);
            sql::recomputeIndexStatistics(m_dm.Db, statistics,
                                          {QStringLiteral("PARCELASCONTRATO"), QStringLiteral("HISTORICO_FINANCEIRO")});
        } catch (const sql::Error &e) {
            qCWarning(lcReceivables).noquote()
                    << "Geração do mês: as estatísticas dos índices não foram recalculadas:" << e.message();
        }
    }
    return result;
}

} // namespace receivables
