#pragma once
// The received accounts' list and its reversal, without a window. The list
// has its own query and transaction (TsRecebidas) on the data module's
// connection; a reversal commits only that transaction.

#include "receivables/ConsoleRules.h"

#include "sql/DataSource.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QString>
#include <optional>

class TDm;

namespace receivables {

class ReceivedList
{
public:
    explicit ReceivedList(TDm &dm);
    ~ReceivedList();

    sql::Transaction TsRecebidas;
    sql::Query QContasRecebidas;
    sql::Query QExtorna;
    sql::DataSource DsContasRecebidas {&QContasRecebidas};

    // The receipts of SPCONTASRECEBIDAS(:DATAI, :DATAF) as a query over the
    // tables, row for row; the list's condition and order follow it.
    static QString listingSql();

    // BuildReceivedQuery and the opening: the receipts from the first to the
    // last date typed, with the condition (may be empty), ordered by DATA. A
    // text that is not a date is refused with the sentence to show, before
    // anything is closed: the list stays as it was.
    std::optional<QString> show(const QString &dataI, const QString &dataF, const Condition &condition = {});

    // The same SQL and parameters read again.
    void reload();

    bool isEmpty() const;

    enum class Outcome {
        Done, // reversed and committed
        Nothing, // the list is empty: nothing to reverse
        ChangedElsewhere // the receipt was reversed, received again or is being changed at another workstation
    };
    // "Extornar" of the current row: SPEXTORNAREBTO, only while the receipt
    // the row shows is still the instalment's current receipt; then
    // TsRecebidas commits. Other refusals are thrown, nothing written.
    Outcome reverse();

private:
    TDm &m_dm;
};

} // namespace receivables
