// The program: fills the table of windows other subsystems provide and runs
// the entry routine.
#include "widgets/ErrorDisplay.h"
#include "app/Openers.h"
#include "app/UPRincipal.h"
#include "clients/ClientDialogs.h"
#include "clients/UPesqCli.h"
#include "clients/UImprimeContrato.h"
#include "app/Startup.h"
#include "admin/UAccess.h"
#include "data/UDm.h"
#include "admin/ULogin.h"
#include "admin/UPesqUsuario.h"
#include "admin/UBackup.h"
#include "admin/UCopias.h"
#include "admin/USobre.h"
#include "data/URegistra.h"
#include "receivables/Receivables.h"
#include "reports/ReportOpeners.h"
#include "reports/SlipData.h"
#include "platform/UserFiles.h"
#include "platform/LogFile.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QFile>

#include <unistd.h>

int main(int argc, char **argv)
{
    // Warnings and errors of the run go to the support log as well.
    LogFile::install();
    QApplication app(argc, argv);
    // Qt's own dialogs (file, print) in Portuguese too.
    InstallQtTranslations(app);
    // Installed: the user's templates and contract template come first.
    CopyMissingUserFiles();
    Openers openers;
    // Windows of the other subsystems are wired here as they are built.
    openers.clientSearch = OpenClientSearch;
    clients::clientOpeners().contractDocument = OpenContractDocument;
    // The users cannot be read: the entry routine shows why and ends the run.
    openers.loginGate = [] { return LoginGate(*Dm); };
    openers.checkAccess = [](const QString &functionName) {
        try {
            return admin::CheckAccess(*Dm, functionName);
        } catch (const std::exception &e) {
            ShowException(e); // the row could not be written: the function does not run
            return false;
        }
    };
    openers.users = [](QWidget *parent) { OpenUserList(*Dm, parent); };
    // The report windows; the new-template dialog lives for the run, owned by the main window.
    clients::clientOpeners().clientReport = OpenClientReport;
    clients::clientOpeners().contractSlips = OpenContractSlips;
    openers.receivedReport = OpenReceivedReport;
    openers.birthdayReport = OpenBirthdayReport;
    openers.cashReport = OpenCashReport;
    openers.searchPrint = OpenSearchPrint;
    openers.backup = [](QWidget *parent) { OpenBackup(*Dm, parent); };
    openers.copies = [](QWidget *parent) { OpenCopies(*Dm, parent); };
    openers.about = OpenAbout;

    // The dialogs made once at start-up live as long as these objects (the
    // client record's ones no longer than the data module).
    clients::ClientDialogs clientDialogs;
    receivables::Receivables cash(openers.checkAccess, openers.searchPrint);
    cash.printReceipt = OpenReceiptReport;
    cash.printSlips = [](QWidget *parent, const QList<int> &instalments) {
        OpenSlipReport(parent, reports::kTypeBoleto, instalments);
    };
    openers.createEarlyDialogs = [&clientDialogs, &cash] {
        clientDialogs.create();
        cash.createEarlyDialogs();
    };
    openers.createLateDialogs = [&cash] {
        CreateReportDialogs(FPRincipal);
        cash.createLateDialogs();
    };
    openers.generateReceivables = [&cash](QWidget *parent) { cash.generateReceivables(parent); };
    openers.receivablesConsole = [&cash](QWidget *parent) { cash.receivablesConsole(parent); };
    openers.cashEntry = [&cash](QWidget *parent) { cash.cashEntry(parent); };
    openers.standaloneReceivable = [&cash](QWidget *parent) { cash.standaloneReceivable(parent); };
    openers.receivedAccounts = [&cash](QWidget *parent) { cash.receivedAccounts(parent); };
    openers.cashHistory = [&cash](QWidget *parent) { cash.cashHistory(parent); };
    openers.collectionSettings = [&cash](QWidget *parent) { cash.collectionSettings(parent); };
    const int code = RunVelmora(openers, RunInstallationDialog);
    // A copy put in place of the database: the program starts again on it,
    // once this run has let the database go.
    if (app.property("velmoraRestart").toBool()) {
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        ::execl(self.constData(), self.constData(), static_cast<char *>(nullptr));
    }
    return code;
}
