#pragma once
// "Histórico do Caixa" without a window: the history of money of a period
// (HISTORICO_FINANCEIRO), filtered by user and by kind, oldest first, on its
// own read transaction on the data module's connection.

#include "sql/DataSource.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QString>
#include <QStringList>
#include <optional>

class TDm;

namespace receivables {

class CashHistory
{
public:
    explicit CashHistory(TDm &dm);
    ~CashHistory();

    sql::Transaction TsHistorico;
    sql::Query QHistorico;
    sql::DataSource DsHistorico {&QHistorico};

    // The rows written from the first day typed to the last (both whole days),
    // of that user and that kind (empty: any). Dates that are not dates are
    // refused with the sentence to show, before anything is closed.
    std::optional<QString> show(const QString &dataI, const QString &dataF, const QString &user = {},
                                const QString &kind = {});

    // Every user the history names, in order; and the kinds it writes.
    QStringList users();
    static QStringList kinds();

private:
    TDm &m_dm;
};

} // namespace receivables
