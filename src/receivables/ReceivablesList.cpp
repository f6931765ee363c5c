#include "receivables/ReceivablesList.h"

#include "receivables/AmountReceived.h"

#include "data/UDm.h"

namespace receivables {

ReceivablesList::ReceivablesList(TDm &dm) : m_dm(dm) { }

void ReceivablesList::open(TDm &dm, const Condition &condition, const QString &order)
{
    dm.PrepareOpenReceivables(condition.line, order);
    setParams(dm.QContasReceber, condition);
    dm.QContasReceber.open();
}

void ReceivablesList::open(const Condition &condition, const QString &order)
{
    open(m_dm, condition, order);
}

void ReceivablesList::reload()
{
    sql::Query &q = m_dm.QContasReceber;
    q.close();
    q.open();
}

bool ReceivablesList::isEmpty() const
{
    const sql::Query &q = m_dm.QContasReceber;
    return !q.isActive() || q.isEmpty();
}

namespace {
// SPCONTASRECEBER's two loops as one derived table, same column names and
// types: the list's condition applies unchanged and the engine takes it into
// each branch, without running the procedure row by row.
const QString &listingAsTables()
{
    static const QString sql = QStringLiteral(
            "SELECT P.CODPESSOA, CAST(P.NOME AS VARCHAR(70)) AS NOME, PC.CODPARCELACONTRATO, PC.VENCIMENTO, "
            "C.PERCENTAGEM, CAST(PC.VALOR AS DOUBLE PRECISION) AS VALOR, PC.PAGO, P.CODCIDADE, "
            "CAST(CI.DESCRICAO AS VARCHAR(40)) AS CIDADE, C.NRCONTRATO, CAST(P.BAIRRO AS VARCHAR(30)) AS BAIRRO, "
            "P.STATUS "
            "FROM PARCELASCONTRATO PC "
            "JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
            "LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
            "LEFT JOIN CIDADES CI ON CI.CODCIDADE = P.CODCIDADE "
            "UNION ALL "
            "SELECT CAST(NULL AS INTEGER), CAST(M.DESCRICAO AS VARCHAR(70)), M.CODMOVCX, M.DATA, "
            "CAST(NULL AS NUMERIC(18,2)), CAST(M.VALOR AS DOUBLE PRECISION), M.PAGO, CAST(NULL AS INTEGER), "
            "CAST(NULL AS VARCHAR(40)), CAST(NULL AS INTEGER), CAST(NULL AS VARCHAR(30)), CAST('A' AS CHAR(1)) "
            "FROM MOVCAIXADIA M");
    return sql;
}
} // namespace

money::Held ReceivablesList::total()
{
    sql::Query &q = m_dm.QContasReceber;
    if (!q.isActive()) return 0;
    // The list's lines without its order: the fixed filter and the condition
    // (TDm::PrepareOpenReceivables), over the listing read from its tables.
    const QStringList lines = q.sql();
    sql::Query sum(m_dm.Db, q.transaction());
    QStringList sumLines {QStringLiteral("SELECT SUM(%1) FROM (%2) CR")
                                  .arg(heldUnitsSql(QStringLiteral("CR.VALOR")), listingAsTables())};
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive)) sumLines << lines[i];
    sum.setSql(sumLines);
    for (const QString &name : sum.paramNames())
        sum.paramByName(name).setValue(q.paramByName(name).value());
    sum.open();
    const money::Held total = sum.field(0).isNull() ? 0 : sum.field(0).asLargeInt();
    sum.close();
    return total;
}

ReceivablesList::Row ReceivablesList::current() const
{
    Row r;
    sql::Query &q = m_dm.QContasReceber;
    if (isEmpty()) return r;
    const sql::Field &pessoa = q.fieldByName(QStringLiteral("CODPESSOA"));
    const sql::Field &key = q.fieldByName(QStringLiteral("CODPARCELACONTRATO"));
    const sql::Field &valor = q.fieldByName(QStringLiteral("VALOR"));
    if (!pessoa.isNull()) r.codPessoa = pessoa.asInteger();
    if (!key.isNull()) r.key = key.asInteger();
    r.valor = valor.isNull() ? 0 : money::held(valor.asDouble()).value_or(0);
    return r;
}

ReceivablesList::Row ReceivablesList::rowAt(int row) const
{
    Row r;
    sql::Query &q = m_dm.QContasReceber;
    if (isEmpty() || row < 0 || row >= q.fetchedCount()) return r;
    const QVariant pessoa = q.valueAt(row, q.fieldByName(QStringLiteral("CODPESSOA")).index());
    const QVariant key = q.valueAt(row, q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).index());
    const QVariant valor = q.valueAt(row, q.fieldByName(QStringLiteral("VALOR")).index());
    if (!pessoa.isNull()) r.codPessoa = pessoa.toInt();
    if (!key.isNull()) r.key = key.toInt();
    r.valor = valor.isNull() ? 0 : money::held(valor.toDouble()).value_or(0);
    return r;
}

ReceivablesList::SlipChoice ReceivablesList::slipChoice(const QList<Row> &rows)
{
    SlipChoice c;
    for (const Row &r : rows) {
        if (r.isCashEntry())
            ++c.cashRows;
        else if (r.key && !c.instalments.contains(*r.key))
            c.instalments << *r.key;
    }
    return c;
}

QString ReceivablesList::SlipChoice::note() const
{
    if (cashRows == 0) return {};
    return cashRows == 1 ? QStringLiteral("1 lançamento de caixa selecionado não tem boleto e ficou de fora.")
                         : QStringLiteral("%1 lançamentos de caixa selecionados não têm boleto e ficaram de fora.")
                                   .arg(cashRows);
}

ReceivablesList::Place ReceivablesList::placeAfterCurrent() const
{
    Place p;
    sql::Query &q = m_dm.QContasReceber;
    if (isEmpty()) return p;
    const int current = q.recNo();
    const bool hasNext = current + 1 < q.fetchedCount() || q.canFetchMore();
    const int other = hasNext ? current + 1 : current - 1;
    p.row = hasNext ? current : current - 1; // where that row will be once the current one is gone
    if (other < 0) return p;
    const QVariant key = q.valueAt(other, q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).index());
    if (key.isNull()) return p;
    p.key = key.toInt();
    p.cashEntry = q.valueAt(other, q.fieldByName(QStringLiteral("CODPESSOA")).index()).isNull();
    return p;
}

void ReceivablesList::moveTo(const Place &place)
{
    sql::Query &q = m_dm.QContasReceber;
    if (isEmpty()) return;
    const int keyField = q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).index();
    const int personField = q.fieldByName(QStringLiteral("CODPESSOA")).index();
    const auto matches = [&](int row) {
        const QVariant key = q.valueAt(row, keyField);
        return !key.isNull() && key.toInt() == *place.key && q.valueAt(row, personField).isNull() == place.cashEntry;
    };
    if (place.key) {
        // Near where it was first: the list is read again in the same order.
        const int fetched = q.fetchedCount();
        for (int row = qMax(0, place.row - 1); row < qMin(fetched, place.row + 3); ++row)
            if (matches(row)) return q.setRecNo(row);
        for (int row = 0; row < fetched; ++row)
            if (matches(row)) return q.setRecNo(row);
    }
    int row = qMax(0, place.row);
    if (row >= q.fetchedCount()) row = q.canFetchMore() ? row : q.fetchedCount() - 1;
    q.setRecNo(row);
}

namespace {
void commit(sql::Transaction &tr)
{
    if (!tr.inTransaction()) tr.start();
    tr.commitRetaining();
}
} // namespace

bool ReceivablesList::instalmentNoLongerOpen(int key)
{
    sql::Query q(m_dm.Db, m_dm.TsCadastros);
    q.setSql(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = :CODPARCELACONTRATO"));
    q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(key);
    q.open();
    return q.isEmpty() || q.field(0).asString().trimmed() == QLatin1String("S");
}

ReceivablesList::Outcome ReceivablesList::receive(const Row &row, money::Held amount, const QDate &today)
{
    return receive(row, amount, Parts {}, today);
}

ReceivablesList::Outcome ReceivablesList::receive(const Row &row, money::Held amount, const Parts &parts,
                                                  const QDate &today)
{
    if (!row.key) return Outcome::NotFound;
    if (!isValidAmountIn(amount)) return Outcome::InvalidAmount;
    // money received is whole centavos, as the receipt prints it
    const double value = money::toDouble(money::toCentavos(amount));
    try {
        if (row.isCashEntry()) {
            // Read by its key, not from a cash book read earlier: an entry made
            // at another workstation since is found; one received there is not
            // received twice.
            sql::Query q(m_dm.Db, m_dm.TsCadastros);
            q.setSql(QStringList {"UPDATE MOVCAIXADIA SET VALOR = :VALOR, PAGO = 'S', DATAPGTO = :DATAPGTO",
                                  "WHERE CODMOVCX = :CODMOVCX AND (PAGO = 'N' OR PAGO IS NULL)"});
            q.paramByName(QStringLiteral("VALOR")).setValue(value);
            q.paramByName(QStringLiteral("DATAPGTO")).setValue(today);
            q.paramByName(QStringLiteral("CODMOVCX")).setValue(*row.key);
            q.execSql();
            if (q.rowsAffected() == 0) return Outcome::ChangedElsewhere;
        } else {
            sql::Query paga(m_dm.Db, m_dm.TsCadastros); // QPaga
            if (parts.any()) {
                paga.setSql(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(:CODPARCELACONTRATO, :VALOR, "
                                           "CAST(:MULTA AS NUMERIC(18,4)), CAST(:JUROS AS NUMERIC(18,4)), "
                                           "CAST(:DESCONTO AS NUMERIC(18,4)), CAST(:DISPENSA AS NUMERIC(18,4)));"));
                // Each part whole centavos, as the dialog showed it.
                const auto part = [&paga](const char *name, money::Held v) {
                    paga.paramByName(QString::fromLatin1(name)).setValue(money::plainText(money::toCentavos(v)));
                };
                part("MULTA", parts.fine);
                part("JUROS", parts.interest);
                part("DESCONTO", parts.discount);
                part("DISPENSA", parts.waiver);
            } else {
                paga.setSql(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(:CODPARCELACONTRATO, :VALOR);"));
            }
            paga.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(*row.key);
            paga.paramByName(QStringLiteral("VALOR")).setValue(value);
            try {
                paga.execSql();
            } catch (const sql::Error &e) {
                if (e.isLockConflict() || instalmentNoLongerOpen(*row.key)) return Outcome::ChangedElsewhere;
                if (e.message().contains(QLatin1String("EX_DISPENSA_NEGADA")) ||
                    e.message().contains(QStringLiteral("Dispensa de multa e juros não permitida")))
                    return Outcome::WaiverNotAllowed; // the statement left nothing behind
                throw;
            }
        }
    } catch (const sql::Error &e) {
        if (e.isLockConflict()) return Outcome::ChangedElsewhere;
        throw;
    }
    commit(m_dm.TsCadastros);
    return Outcome::Done;
}

ReceivablesList::Outcome ReceivablesList::removeCashEntry(const Row &row)
{
    if (!row.key || !row.isCashEntry()) return Outcome::NotFound;
    try {
        sql::Query q(m_dm.Db, m_dm.TsCadastros);
        q.setSql(
                QStringList {"DELETE FROM MOVCAIXADIA", "WHERE CODMOVCX = :CODMOVCX AND (PAGO = 'N' OR PAGO IS NULL)"});
        q.paramByName(QStringLiteral("CODMOVCX")).setValue(*row.key);
        q.execSql();
        if (q.rowsAffected() == 0) return Outcome::ChangedElsewhere;
    } catch (const sql::Error &e) {
        if (e.isLockConflict()) return Outcome::ChangedElsewhere;
        throw;
    }
    commit(m_dm.TsCadastros);
    return Outcome::Done;
}

} // namespace receivables
