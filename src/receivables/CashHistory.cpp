#include "receivables/CashHistory.h"

#include "receivables/ConsoleRules.h"

#include "data/UDm.h"
#include "platform/Logging.h"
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
    return {QStringLiteral("RECEBIMENTO"),       QStringLiteral("EXTORNO"),
            QStringLiteral("LANCAMENTO CAIXA"),  QStringLiteral("LANCAMENTO A RECEBER"),
            QStringLiteral("RECEBIMENTO CAIXA"), QStringLiteral("EXTORNO CAIXA"),
            QStringLiteral("ALTERACAO CAIXA"),   QStringLiteral("EXCLUSAO CAIXA"),
            QStringLiteral("GERACAO MES"),       QStringLiteral("EXCLUSAO PARCELA")};
}

} // namespace receivables
