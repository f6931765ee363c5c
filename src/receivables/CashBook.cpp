#include "receivables/CashBook.h"

#include "receivables/AmountReceived.h"

#include "data/UDm.h"

namespace receivables {

CashBook::CashBook(TDm &dm) : m_dm(dm) { }

QString CashBook::title(CashKind kind)
{
    return kind == CashKind::Entry ? QStringLiteral("Entrdaa de Caixa") : QStringLiteral("Contas a Receber");
}

bool CashBook::pending() const
{
    const sql::DatasetState s = m_dm.QMovCx.state();
    return s == sql::DatasetState::Insert || s == sql::DatasetState::Edit;
}

void CashBook::begin(CashKind kind, const QDate &today)
{
    sql::Query &q = m_dm.QMovCx;
    if (pending()) q.cancel(); // a row left from a form closed some other way
    if (!q.isActive()) q.open();
    q.append();
    q.fieldByName(QStringLiteral("TIPO")).setValue(QStringLiteral("+"));
    if (kind == CashKind::Entry) {
        q.fieldByName(QStringLiteral("PAGO")).setValue(QStringLiteral("S"));
        q.fieldByName(QStringLiteral("DATAPGTO")).setValue(today);
    } else {
        q.fieldByName(QStringLiteral("PAGO")).setValue(QStringLiteral("N"));
    }
}

std::optional<QString> CashBook::save()
{
    sql::Query &q = m_dm.QMovCx;
    if (!pending()) return std::nullopt;
    if (q.fieldByName(QStringLiteral("DATA")).isNull()) return QStringLiteral("Digite a data do lançamento.");
    const sql::Field &valor = q.fieldByName(QStringLiteral("VALOR"));
    if (valor.isNull()) return QStringLiteral("Digite o valor do lançamento.");
    if (!isValidAmountIn(money::held(valor.asDouble()).value_or(0))) return kInvalidAmount;
    q.post();
    sql::Transaction &tr = m_dm.TsCadastros;
    if (!tr.inTransaction()) tr.start();
    tr.commitRetaining();
    return std::nullopt;
}

void CashBook::cancel()
{
    if (pending()) m_dm.QMovCx.cancel();
}

} // namespace receivables
