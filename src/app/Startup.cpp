#include "app/Startup.h"
#include "platform/Logging.h"

#include "app/UPRincipal.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "platform/TerminationSignals.h"
#include "data/TransactionRest.h"
#include "data/SchemaVersion.h"
#include "data/UDm.h"

#include <QApplication>

#include <memory>

int RunVelmora(Openers &openers, const InstallCallback &install, const std::function<int()> &runLoop)
{
    // The name in the task bar. No display name: the window system would add it
    // to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Velmora"));

    // Already while connecting: the engine then keeps this handler beside its
    // own, so a signal that comes during a failed attempt is not lost to it.
    QuitOnTerminationSignals();

    // The data module lives for the whole run and is freed last.
    auto dm = std::make_unique<TDm>();
    for (;;) {
        try {
            dm->DataModuleCreate(install);
            break;
        } catch (const InstallationCancelled &) {
            return 0;
        } catch (const std::exception &e) {
            // The attempt may have given the signals to the database engine: take
            // them back, so that a log-out ends the program while the box waits.
            QuitOnTerminationSignals();
            if (TerminationRequested()) return 1;
            const QString text = ConnectionFailureText(dm->Db.databaseName(), e);
            qCWarning(lcApp).noquote() << text;
            const bool correct =
                    dialogs().yesNo(text + QStringLiteral("\n\nDeseja abrir a Instalação do Sistema para corrigir "
                                                          "os dados da conexão?"));
            // Leaving ends the program; so does a signal that ended the box or the dialog.
            if (!correct || TerminationRequested() || !install() || TerminationRequested()) return 1;
        }
    }
    // Only now: attaching gave the signals to the database engine.
    QuitOnTerminationSignals();
    // The day's transactions end whenever a window closes with nothing pending.
    EndIdleTransactionsWhenWindowsClose(*dm);

    auto main = std::make_unique<TFPRincipal>(openers);
    if (openers.createEarlyDialogs) openers.createEarlyDialogs();

    // The login window is shown alone, before the main window. Users that
    // cannot be read let nobody in: that ends the run as a failure.
    if (openers.loginGate) {
        try {
            if (!openers.loginGate()) return 0;
        } catch (const std::exception &e) {
            ShowException(e);
            return 1;
        }
    }

    // Without a login the history names the operating-system user.
    if (dm->SessionUser().isEmpty() && (!openers.loginGate || dm->NobodyLogsIn()))
        dm->SetSessionUser(TDm::OperatingSystemUser());

    if (openers.createLateDialogs) openers.createLateDialogs();

    // Said once per run; the functions that need the newer schema stay off.
    if (dm->SchemaOutdated()) {
        const QString text = schema::outdatedSchemaText(dm->SchemaVersion(), dm->Db.databaseName());
        qCWarning(lcApp).noquote() << text;
        dialogs().warning(text);
    }

    main->showFullScreen();
    const int code = runLoop ? runLoop() : QApplication::exec();
    main.reset();
    // Closing the main window committed already, asking when it failed. A run
    // ended by a termination signal gets here without that: its commit is made
    // now, and a failure, which nobody is left to answer, goes to the log.
    try {
        dm->CommitAll();
    } catch (const std::exception &e) {
        qCCritical(lcApp).noquote() << "Ao terminar, não foi possível gravar no banco de dados o que estava "
                                       "pendente; foi perdido:"
                                    << ExceptionText(e);
        return code != 0 ? code : 1;
    }
    return code;
}
