#include "app/Startup.h"
#include "platform/Logging.h"

#include "app/UPRincipal.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "platform/TerminationSignals.h"
#include "data/TransactionRest.h"
#include "data/SchemaVersion.h"
#include "data/UDm.h"
#include "data/RunMark.h"
#include "data/DailyStatistics.h"
#include "sql/Service.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <optional>

namespace {

// The mark of the run's database, ended when the run ends, after the data
// module has closed its attachment (this is declared before it).
struct RunMarkHolder
{
    std::optional<runmark::RunMark> mark;
    int pendingErrors = 0;
    ~RunMarkHolder()
    {
        if (mark) mark->end();
    }
};

QString paramValue(const QStringList &params, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString &p : params)
        if (p.startsWith(prefix)) return p.mid(prefix.size());
    return {};
}

// The validation runs off the interface thread, with a note on screen when it
// takes a while (a large database takes seconds).
runmark::CheckResult validateWithNote(const QString &path, const QStringList &params)
{
    runmark::CheckResult result;
    QThread *thread = QThread::create([&] {
        result = runmark::validateDatabase(path, paramValue(params, QStringLiteral("user_name")),
                                           paramValue(params, QStringLiteral("password")));
    });
    QProgressDialog note(QStringLiteral("O Velmora não foi encerrado normalmente da última vez.\nVerificando o banco "
                                        "de dados, aguarde..."),
                         QString(), 0, 0);
    note.setWindowTitle(QStringLiteral("Velmora"));
    note.setWindowModality(Qt::ApplicationModal);
    note.setMinimumDuration(500);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return result;
}

// Before the database opens: after a run that ended abnormally (or while
// damage found before is pending), the engine validates it and the user
// hears what was found. A database on a server is the server's to keep.
void checkAfterAbnormalEnd(const QString &databaseName, const QStringList &params, RunMarkHolder &holder)
{
    holder.mark.reset();
    holder.pendingErrors = 0;
    const sql::DatabaseLocation where = sql::LocateDatabase(databaseName);
    if (where.isRemote()) return;
    holder.mark.emplace(where.path);
    if (!holder.mark->needsCheck()) return;
    const bool foundBefore = holder.mark->pendingErrors() > 0;
    qCWarning(lcApp).noquote() << (foundBefore ? "Verificando de novo o banco de dados com erros:"
                                               : "A última execução não terminou normalmente; verificando o banco "
                                                 "de dados:")
                               << where.path;
    const runmark::CheckResult result = validateWithNote(where.path, params);
    if (!result.damaged()) {
        qCInfo(lcApp).noquote() << "Banco de dados verificado, sem erros:" << where.path;
        return;
    }
    holder.pendingErrors = qMax(1, result.errors);
    const QString text = runmark::damageText(result, where.path, foundBefore);
    // The engine's own words for support, without its lines about what is sound.
    const QStringList found = result.lines.filter(QRegularExpression(QStringLiteral("Error|ERRORS|Warning")));
    qCCritical(lcApp).noquote() << text << "\n" << found.join(QLatin1Char('\n'));
    dialogs().warning(text);
}

} // namespace

int RunVelmora(Openers &openers, const InstallCallback &install, const std::function<int()> &runLoop)
{
    // The name in the task bar. No display name: the window system would add it
    // to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Velmora"));

    // Already while connecting: the engine then keeps this handler beside its
    // own, so a signal that comes during a failed attempt is not lost to it.
    QuitOnTerminationSignals();

    // Declared before the data module: the mark goes after the attachment.
    RunMarkHolder runMark;
    // The data module lives for the whole run and is freed last.
    auto dm = std::make_unique<TDm>();
    dm->BeforeConnect = [&runMark](const QString &databaseName, const QStringList &params) {
        checkAfterAbnormalEnd(databaseName, params, runMark);
    };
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
    dm->BeforeConnect = nullptr;
    if (runMark.mark && !runMark.mark->begin(runMark.pendingErrors))
        qCWarning(lcApp).noquote() << "Não foi possível gravar" << runMark.mark->file()
                                   << "; um encerramento anormal desta execução não será notado.";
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

    // The first start of the day keeps the index statistics current, in the
    // background; the end of the run waits for it.
    std::optional<dailystats::Background> statistics;
    statistics.emplace(dm->Db.databaseName(), dm->Db.params(), TDm::Workstation());

    main->showFullScreen();
    const int code = runLoop ? runLoop() : QApplication::exec();
    main.reset();
    statistics.reset();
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
