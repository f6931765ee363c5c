#include "app/Startup.h"
#include "platform/Logging.h"

#include "app/UPRincipal.h"

#include "widgets/ErrorDisplay.h"
#include "platform/TerminationSignals.h"
#include "data/TransactionRest.h"
#include "data/UDm.h"

#include <QApplication>

#include <memory>

int RunVelmora(Openers &openers, const InstallCallback &install, const std::function<int()> &runLoop)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    // The data module lives for the whole run and is freed last.
    auto dm = std::make_unique<TDm>();
    try {
        dm->DataModuleCreate(install);
    } catch (const InstallationCancelled &) {
        return 0;
    } catch (const std::exception &e) {
        ShowException(e);
        return 1;
    }
    // Only now: attaching gave the signals to the database engine.
    QuitOnTerminationSignals();
    // The day's transactions end whenever a window closes with nothing pending.
    EndIdleTransactionsWhenWindowsClose(*dm);

    auto main = std::make_unique<TFPRincipal>(openers);
    if (openers.createEarlyDialogs) openers.createEarlyDialogs();

    // The login window is shown alone, before the main window.
    if (openers.loginGate && !openers.loginGate()) return 0;

    if (openers.createLateDialogs) openers.createLateDialogs();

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
