#pragma once
// "Histórico do Caixa" without a window: the history of money of a period
// (HISTORICO_FINANCEIRO), filtered by user and by kind, oldest first, on its
// own read transaction on the data module's connection.

#include "sql/DataSource.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include "money/Money.h"

#include <QDate>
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

    // A cash-book entry as the reversal shows it before asking.
    struct CashEntry
    {
        int key = 0; // CODMOVCX
        QString description;
        money::Held value = 0;
        QDate date; // DATA
        QDate paidOn; // DATAPGTO
        bool paid = false;
    };
    // The entry the current history row names, read now: nullopt when the row
    // names no cash-book entry or the entry is gone.
    std::optional<int> currentCashKey();
    std::optional<CashEntry> cashEntry(int key);

    // The reversal of a received cash-book entry (an entry of the cash, or a
    // stand-alone receivable once received): it is open again (PAGO "N", no
    // payment date), so the receivables console lists it to be received again
    // or removed. The cash book's trigger writes its history row, with the
    // reason when one is given. Committed in TsCadastros; only an entry still
    // received is reversed.
    enum class Reversal { Done, NotReceived, Gone };
    Reversal reverseCashEntry(int key, const QString &reason);

    // Every user the history names, in order; and the kinds it writes.
    QStringList users();
    static QStringList kinds();

private:
    TDm &m_dm;
};

} // namespace receivables
