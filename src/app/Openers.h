#pragma once

#include <QString>

#include <functional>

class QWidget;
namespace sql {
class DataSource;
}

// The windows the main window opens but other subsystems build. main.cpp fills
// the slots with the code that creates and shows each window (modally, over
// `parent`). An empty slot means the function is not there yet: the main
// window says so in a timed message instead of opening anything.
struct Openers
{
    // Run before the main window is shown. Answers false to end the program
    // (the login was abandoned); throws when the users cannot be read, which
    // ends the program with a non-zero code. Empty: nobody has to log in.
    std::function<bool()> loginGate;

    // Asked by the guarded menu items with their function name. Empty: every
    // function is allowed (a database without active users).
    std::function<bool(const QString &functionName)> checkAccess;

    // Long-lived dialogs created before the login gate and after it.
    std::function<void()> createEarlyDialogs; // FGeraParcela, FData, FMovCx, FEndCli
    std::function<void()> createLateDialogs; // FModeloNovoRel, FRelPesquisa, FReceberParcela

    // Functions of the main menu, each shown modally over `parent`.
    std::function<void(QWidget *parent)> clientSearch; // TFPesqCli
    std::function<void(QWidget *parent)> generateReceivables; // month choice, valuation, console
    std::function<void(QWidget *parent)> receivablesConsole; // TFContasReceber, due up to today
    std::function<void(QWidget *parent)> cashEntry; // TFMovCx, new cash entry
    std::function<void(QWidget *parent)> standaloneReceivable; // TFMovCx, new stand-alone receivable
    std::function<void(QWidget *parent)> receivedAccounts; // TFContasRecebidas
    std::function<void(QWidget *parent)> cashHistory; // TFHistoricoCaixa
    std::function<void(QWidget *parent)> collectionSettings; // TFCobranca
    std::function<void(QWidget *parent)> receivedReport; // TFRelCTREC
    std::function<void(QWidget *parent)> birthdayReport; // TFRelAniver
    std::function<void(QWidget *parent)> cashReport; // TFRelCx
    std::function<void(QWidget *parent)> backup; // TFBackup
    std::function<void(QWidget *parent)> copies; // TFCopias, the automatic copies
    std::function<void(QWidget *parent)> users; // TFPesqUsuario
    std::function<void(QWidget *parent)> about; // TFSobre

    // The search-print form (TFRelPesquisa with SetReportSource) over a grid's
    // data source and a report type such as "CONVENIADOS". A non-empty
    // `personPipeline` (the receivables pass "DADOS_PESSOA") also gives the
    // templates, under that name, the PESSOAS row of the grid's current
    // CODPESSOA; empty leaves the form's second pipeline as it starts.
    std::function<void(QWidget *parent, sql::DataSource *source, const QString &reportType,
                       const QString &personPipeline)>
            searchPrint;
};
