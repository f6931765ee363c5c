#pragma once
// TFHistoricoParcela ("Histórico da Parcela"): the history of money of one
// instalment (receipts, reversals, its deletion), read-only, oldest first,
// with who did it, when and at which workstation. Opened by "Histórico" in
// the client record's instalment grid and in the received accounts; both
// keep the command off while the database has no history (older schema).

#include "sql/DataSource.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include "widgets/BorderlessWindow.h"

#include <functional>

class DbGrid;
class QLabel;
class QPushButton;
class TDm;

// The list without a window: its own read transaction on the data module's
// connection, so nothing the windows hold pending is committed by it.
class InstalmentHistory
{
public:
    explicit InstalmentHistory(TDm &dm);
    ~InstalmentHistory();

    sql::Transaction TsHistorico;
    sql::Query QHistorico;
    sql::DataSource DsHistorico {&QHistorico};

    // The rows of CODPARCELACONTRATO `codParcela`, in the order they were written.
    void open(int codParcela);
};

class TFHistoricoParcela : public BorderlessWindow
{
    Q_OBJECT
public:
    TFHistoricoParcela(TDm &dm, int codParcela, QWidget *parent = nullptr);
    ~TFHistoricoParcela() override;

    DbGrid *Grid;
    QLabel *LbParcela;
    QPushButton *BtnFechar;

    InstalmentHistory &history() { return m_history; }

private:
    InstalmentHistory m_history;
};

// Why the history's commands are off on this database, or empty when they are on.
QString InstalmentHistoryUnavailable(const TDm &dm);

// Shows the window modally over `parent` (a database failure is shown, not
// thrown). Tests replace the runner so nothing blocks.
void ShowInstalmentHistory(QWidget *parent, TDm &dm, int codParcela);
extern std::function<void(TFHistoricoParcela &)> RunInstalmentHistory;
