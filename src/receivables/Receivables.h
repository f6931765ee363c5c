#pragma once
// The receivables subsystem for the whole run: the dialogs the program
// creates once and reuses (the cash form, the value dialog), the remembered
// condition of the console, and the commands of the main menu. One object,
// owned by the program's entry routine and created at start-up; main.cpp
// puts its commands into the main window's table of openers.

#include "receivables/ConsoleRules.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TFMovCx;
class TFReceberParcela;
namespace sql {
class DataSource;
}

namespace receivables {

enum class CashKind;

// The search-print form over a list's data source and report type, with the
// client row of the list's current CODPESSOA under `personPipeline`; empty
// while that form is not part of the program.
using SearchPrint = std::function<void(QWidget *parent, sql::DataSource *source, const QString &reportType,
                                       const QString &personPipeline)>;
// The receipt's report-selection form on an instalment (CODPARCELACONTRATO)
// or, with `cashEntry`, a cash-book entry (CODMOVCX) just received.
using ReceiptPrint = std::function<void(QWidget *parent, bool cashEntry, int code)>;
// The slips' report-selection form on instalments (CODPARCELACONTRATO).
using SlipPrint = std::function<void(QWidget *parent, const QList<int> &instalments)>;
// The main window's access check; empty allows everything.
using AccessCheck = std::function<bool(const QString &functionName)>;

class Receivables
{
public:
    // Both are read at the moment they are needed, so main.cpp may fill
    // them after this object exists.
    Receivables(const AccessCheck &checkAccess, const SearchPrint &searchPrint);
    ~Receivables();
    Receivables(const Receivables &) = delete;
    Receivables &operator=(const Receivables &) = delete;

    // Before the login gate: FMovCx. After it: FReceberParcela. Each once.
    void createEarlyDialogs();
    void createLateDialogs();
    TFMovCx &FMovCx();
    TFReceberParcela &FReceberParcela();

    // The main window's CheckAccess.
    bool CheckAccess(const QString &functionName) const;
    // "Imprimir" of a list: the search-print form with the list under its
    // report type and "DADOS_PESSOA", or a plain sentence that printing is
    // not there yet.
    void Print(QWidget *parent, sql::DataSource *source, const QString &reportType,
               const QString &personPipeline = QStringLiteral("DADOS_PESSOA")) const;

    // The receipt after "Receber"; empty while the receipt form is not part
    // of the program. main.cpp fills it.
    ReceiptPrint printReceipt;
    // The slips of the console's selected instalments; empty while the slip
    // form is not part of the program. main.cpp fills it.
    SlipPrint printSlips;
    // Whether a receipt can be offered now: the form is there and the
    // database can print receipts (receiptsAvailable).
    bool canPrintReceipts() const;
    // After a receipt: the receipt printed as the workstation chose
    // (wantsReceipt), when it can be.
    void offerReceipt(QWidget *parent, bool cashEntry, int code) const;

    // CurrentCondition: replaced by the console's four filters, kept for the whole run.
    Condition CurrentCondition;

    // The commands of the main menu (access rights are asked by the main window).
    void generateReceivables(QWidget *parent);
    void receivablesConsole(QWidget *parent);
    void cashEntry(QWidget *parent);
    void standaloneReceivable(QWidget *parent);
    void receivedAccounts(QWidget *parent);
    // "Histórico do Caixa": the history of money of a period (TFHistoricoCaixa).
    void cashHistory(QWidget *parent);
    // "Cobrança": the collection settings (TFCobranca).
    void collectionSettings(QWidget *parent);

private:
    void cash(CashKind kind);

    const AccessCheck &m_checkAccess;
    const SearchPrint &m_searchPrint;
    std::unique_ptr<TFMovCx> m_movCx;
    std::unique_ptr<TFReceberParcela> m_receberParcela;
};

} // namespace receivables
