#include "receivables/ReceivedList.h"
#include "platform/Logging.h"
#include "widgets/ErrorDisplay.h"

#include "data/SchemaVersion.h"
#include "data/UDm.h"

namespace receivables {

namespace {
// SPCONTASRECEBIDAS read from its tables, same columns and types. The window
// orders by DATA: from the tables the engine walks the receipts' date index
// and hands over the first screen at once, where the procedure's rows must
// all be produced and sorted first (a year of a large office takes seconds).
// The list's condition lines apply unchanged.
// With the parts of each receipt after them (from the fees' version): a
// receipt of before is all principal.
const QString &receivedAsTables(bool parts = false)
{
    static const QString head = QStringLiteral(
            "SELECT * FROM (SELECT P.CODPESSOA, CAST(P.NOME AS VARCHAR(70)) AS NOME, PC.CODPARCELACONTRATO, "
            "PC.VENCIMENTO, CAST(PC.VALOR AS DOUBLE PRECISION) AS VALOR, "
            "CAST(C.NRCONTRATO AS VARCHAR(15)) AS NRCONTRATO, C.PERCENTAGEM, PC.PAGO, R.DATA, "
            "CAST(R.VALORPAGO AS DOUBLE PRECISION) AS VALORPAGO");
    static const QString tail =
            QStringLiteral(" FROM RECEBIMENTOS R "
                           "JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = R.CODPARCELACONTRATO "
                           "JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
                           "LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
                           "WHERE R.DATA >= :DATAI AND R.DATA <= :DATAF AND R.DATAEXTORNO IS NULL) CR");
    static const QString plain = head + tail;
    static const QString withParts =
            head +
            QStringLiteral(", CAST(COALESCE(R.VALORPRINCIPAL, R.VALORPAGO) AS NUMERIC(18,2)) AS VALORPRINCIPAL, "
                           "COALESCE(R.VALORMULTA, 0) AS VALORMULTA, COALESCE(R.VALORJUROS, 0) AS VALORJUROS, "
                           "COALESCE(R.VALORDESCONTO, 0) AS VALORDESCONTO, "
                           "COALESCE(R.VALORDISPENSA, 0) AS VALORDISPENSA") +
            tail;
    return parts ? withParts : plain;
}
} // namespace

QString ReceivedList::listingSql()
{
    return receivedAsTables();
}

ReceivedList::ReceivedList(TDm &dm)
    : TsRecebidas(dm.Db), QContasRecebidas(dm.Db, TsRecebidas), QExtorna(dm.Db, TsRecebidas), m_dm(dm)
{
    QContasRecebidas.setSql(QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)"));
    QExtorna.setSql(QStringLiteral("execute procedure SPEXTORNAREBTO(:CODPARCELACONTRATO);"));
}

ReceivedList::~ReceivedList()
{
    // Only reads are left in the window's own transaction.
    QContasRecebidas.close();
    try {
        if (TsRecebidas.inTransaction()) TsRecebidas.commit();
    } catch (const std::exception &e) {
        // The reads need no commit; the server ends the transaction with the attachment.
        qCWarning(lcReceivables).noquote()
                << "Contas recebidas: o fim da transação de leitura falhou:" << ExceptionText(e);
    }
}

std::optional<QString> ReceivedList::show(const QString &dataI, const QString &dataF, const Condition &condition)
{
    const Period period = parsePeriod(dataI, dataF);
    if (!period.ok()) return period.error;
    QContasRecebidas.close();
    const bool parts = m_dm.SchemaVersion() >= schema::kLateFeesVersion;
    QContasRecebidas.setSql(QStringList {receivedAsTables(parts), condition.line, QStringLiteral("ORDER BY DATA")});
    QContasRecebidas.paramByName(QStringLiteral("DATAI")).setValue(period.from);
    QContasRecebidas.paramByName(QStringLiteral("DATAF")).setValue(period.to);
    setParams(QContasRecebidas, condition);
    QContasRecebidas.open();
    return std::nullopt;
}

void ReceivedList::reload()
{
    QContasRecebidas.close();
    QContasRecebidas.open();
}

bool ReceivedList::isEmpty() const
{
    return !QContasRecebidas.isActive() || QContasRecebidas.isEmpty();
}

ReceivedList::Outcome ReceivedList::reverse()
{
    if (isEmpty()) return Outcome::Nothing;
    const sql::Field &key = QContasRecebidas.fieldByName(QStringLiteral("CODPARCELACONTRATO"));
    if (key.isNull()) return Outcome::Nothing;
    const int cod = key.asInteger();
    const QVariant data = QContasRecebidas.fieldByName(QStringLiteral("DATA")).value();
    const QVariant valorPago = QContasRecebidas.fieldByName(QStringLiteral("VALORPAGO")).value();
    try {
        // The receipt on screen is locked first: if it was reversed (and maybe
        // received again) at another workstation, or is being changed there,
        // nothing is reversed.
        sql::Query lock(m_dm.Db, TsRecebidas);
        lock.setSql(QStringList {"SELECT R.CODRECEBIMENTO FROM RECEBIMENTOS R",
                                 "WHERE R.CODPARCELACONTRATO = :CODPARCELACONTRATO AND R.DATAEXTORNO IS NULL",
                                 "AND R.DATA = :DATA AND R.VALORPAGO = :VALORPAGO WITH LOCK"});
        lock.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(cod);
        lock.paramByName(QStringLiteral("DATA")).setValue(data);
        lock.paramByName(QStringLiteral("VALORPAGO")).setValue(valorPago);
        lock.open();
        const bool current = !lock.isEmpty();
        lock.close();
        if (!current) return Outcome::ChangedElsewhere;
        QExtorna.close();
        QExtorna.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(cod);
        QExtorna.execSql();
        if (!TsRecebidas.inTransaction()) TsRecebidas.start();
        TsRecebidas.commitRetaining();
    } catch (const sql::Error &e) {
        // Nothing of this reversal stays: the lock is let go too.
        if (TsRecebidas.inTransaction()) TsRecebidas.rollbackRetaining();
        if (e.isLockConflict()) return Outcome::ChangedElsewhere;
        throw;
    }
    return Outcome::Done;
}

} // namespace receivables
