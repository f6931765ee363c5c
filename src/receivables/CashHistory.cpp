#include "receivables/CashHistory.h"

#include "receivables/ConsoleRules.h"

#include "data/UDm.h"
#include "platform/Logging.h"
#include "platform/Win1252.h"
#include "widgets/ErrorDisplay.h"

namespace receivables {

CashHistory::CashHistory(TDm &dm) : TsHistorico(dm.Db), QHistorico(dm.Db, TsHistorico), m_dm(dm) { }

CashHistory::~CashHistory()
{
    QHistorico.close();
    try {
        if (TsHistorico.inTransaction()) TsHistorico.commit();
    } catch (const std::exception &e) {
        qCWarning(lcReceivables).noquote()
                << "Histórico do caixa: o fim da transação de leitura falhou:" << ExceptionText(e);
    }
}

std::optional<QString> CashHistory::show(const QString &dataI, const QString &dataF, const QString &user,
                                         const QString &kind)
{
    const Period period = parsePeriod(dataI, dataF);
    if (!period.ok()) return period.error;
    QStringList lines {"SELECT DATAHORA, TIPO, VALOR, USUARIO, ESTACAO, DESCRICAO, CODPARCELACONTRATO, CODMOVCX",
                       "FROM HISTORICO_FINANCEIRO", "WHERE DATAHORA >= :DATAI AND DATAHORA < :DATAF"};
    // Wider than the columns: a longer text matches nothing instead of being refused.
    if (!user.isEmpty()) lines << "AND USUARIO = CAST(:USUARIO AS VARCHAR(1000))";
    if (!kind.isEmpty()) lines << "AND TIPO = CAST(:TIPO AS VARCHAR(1000))";
    lines << "ORDER BY CODHISTORICO";
    QHistorico.close();
    QHistorico.setSql(lines);
    QHistorico.paramByName(QStringLiteral("DATAI")).setValue(period.from);
    QHistorico.paramByName(QStringLiteral("DATAF")).setValue(period.to.addDays(1));
    if (!user.isEmpty()) QHistorico.paramByName(QStringLiteral("USUARIO")).setValue(user);
    if (!kind.isEmpty()) QHistorico.paramByName(QStringLiteral("TIPO")).setValue(kind);
    QHistorico.open();
    return std::nullopt;
}

std::optional<int> CashHistory::currentCashKey()
{
    if (!QHistorico.isActive() || QHistorico.isEmpty()) return std::nullopt;
    const sql::Field &key = QHistorico.fieldByName(QStringLiteral("CODMOVCX"));
    if (key.isNull()) return std::nullopt;
    return key.asInteger();
}

std::optional<CashHistory::CashEntry> CashHistory::cashEntry(int key)
{
    sql::Query q(m_dm.Db, m_dm.TsCadastros);
    q.setSql(QStringLiteral("SELECT DESCRICAO, VALOR, DATA, DATAPGTO, PAGO FROM MOVCAIXADIA WHERE CODMOVCX = :K"));
    q.paramByName(QStringLiteral("K")).setValue(key);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    CashEntry e;
    e.key = key;
    e.description = q.field(0).asString();
    e.value = q.field(1).isNull() ? 0 : money::held(q.field(1).asDouble()).value_or(0);
    e.date = q.field(2).asDate();
    e.paidOn = q.field(3).asDate();
    e.paid = q.field(4).asString().trimmed() == QLatin1String("S");
    q.close();
    return e;
}

namespace {
// What the history's description can carry of a reason: one line the
// database's character set holds.
QString forHistory(const QString &reason)
{
    QString out = reason.simplified().left(100);
    for (QChar &c : out)
        if (Win1252::fromUnicode(c.unicode()) < 0) c = QLatin1Char('?');
    return out;
}

void setReason(sql::Database &db, sql::Transaction &tr, const QString &reason)
{
    sql::Query q(db, tr);
    // Kept as the database's own characters: the trigger adds it to a WIN1252 text as it is.
    q.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_MOTIVO', "
                            "CAST(:MOTIVO AS VARCHAR(255) CHARACTER SET WIN1252)) FROM RDB$DATABASE"));
    q.paramByName(QStringLiteral("MOTIVO")).setValue(reason.isEmpty() ? QVariant() : QVariant(reason));
    q.open();
    q.close();
}
} // namespace

CashHistory::Reversal CashHistory::reverseCashEntry(int key, const QString &reason)
{
    sql::Transaction &tr = m_dm.TsCadastros;
    if (!tr.inTransaction()) tr.start();
    int changed = 0;
    // The reason lives in the attachment's context only for this statement.
    setReason(m_dm.Db, tr, forHistory(reason));
    try {
        sql::Query q(m_dm.Db, tr);
        q.setSql(QStringList {"UPDATE MOVCAIXADIA SET PAGO = 'N', DATAPGTO = NULL",
                              "WHERE CODMOVCX = :CODMOVCX AND PAGO = 'S'"});
        q.paramByName(QStringLiteral("CODMOVCX")).setValue(key);
        q.execSql();
        changed = q.rowsAffected();
    } catch (...) {
        setReason(m_dm.Db, tr, QString());
        throw;
    }
    setReason(m_dm.Db, tr, QString());
    if (changed == 0) return cashEntry(key) ? Reversal::NotReceived : Reversal::Gone;
    tr.commitRetaining();
    return Reversal::Done;
}

QStringList CashHistory::users()
{
    sql::Query q(m_dm.Db, TsHistorico);
    q.setSql(QStringLiteral("SELECT DISTINCT USUARIO FROM HISTORICO_FINANCEIRO WHERE USUARIO IS NOT NULL ORDER BY 1"));
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).asString();
    q.close();
    return out;
}

QStringList CashHistory::kinds()
{
    return {QStringLiteral("RECEBIMENTO"),        QStringLiteral("EXTORNO"),
            QStringLiteral("LANCAMENTO CAIXA"),   QStringLiteral("LANCAMENTO A RECEBER"),
            QStringLiteral("RECEBIMENTO CAIXA"),  QStringLiteral("EXTORNO CAIXA"),
            QStringLiteral("ALTERACAO CAIXA"),    QStringLiteral("EXCLUSAO CAIXA"),
            QStringLiteral("GERACAO MES"),        QStringLiteral("EXCLUSAO PARCELA"),
            QStringLiteral("REPOSICAO DA COPIA"), QStringLiteral("DISPENSA MULTA E JUROS")};
}

} // namespace receivables
