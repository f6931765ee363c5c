#include "app/Startup.h"
#include "platform/Logging.h"

#include "app/UPRincipal.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/GridExport.h"
#include "platform/TerminationSignals.h"
#include "data/TransactionRest.h"
#include "data/SchemaVersion.h"
#include "data/UDm.h"
#include "data/RunMark.h"
#include "data/DailyStatistics.h"
#include "sql/Service.h"
#include "safety/AutoCopy.h"
#include "safety/CopyRunner.h"
#include "safety/LostRows.h"
#include "safety/Salvage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardItemModel>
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

bool offerRecovery(const QString &path, const QStringList &params, const QString &damage,
                   const QStringList &damagedTables);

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
    if (offerRecovery(where.path, params, text, result.tables)) {
        holder.pendingErrors = 0;
        holder.mark.emplace(where.path); // the mark went with the damaged file
    }
}

// Runs `work` off the interface thread with a note on screen; answers its failure text (empty: done).
QString runWithNote(const QString &note, const std::function<void()> &work)
{
    QString failure;
    QThread *thread = QThread::create([&] {
        try {
            work();
        } catch (const std::exception &e) {
            failure = ExceptionText(e);
        }
    });
    QProgressDialog box(note, QString(), 0, 0);
    box.setWindowTitle(QStringLiteral("Velmora"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return failure;
}

// The three ways after damage, each with what it keeps and what it loses:
// the newest proven copy, salvage, or going on at the user's risk. Answers
// whether a sound database is now at the path.
// The receipts and cash entries the damaged file shows and the copy lacks,
// written to a workbook beside the database. Answers what to tell the user.
QString listEntriesAfterCopy(const QString &aside, const QString &path, const QStringList &damagedTables,
                             const sql::ServiceLogin &login, const QDateTime &now)
{
    QStringList skipped;
    QList<safety::LaterEntry> later;
    try {
        later = safety::entriesNotInCopy(aside, path, damagedTables, login, &skipped);
    } catch (const std::exception &e) {
        return QStringLiteral("Não foi possível ler no banco danificado os lançamentos feitos depois da cópia: ") +
               ExceptionText(e);
    }
    QString text;
    if (!later.isEmpty()) {
        QStandardItemModel model(int(later.size()), 5);
        model.setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Código"), QStringLiteral("Data"),
                                         QStringLiteral("Valor"), QStringLiteral("Parcela ou descrição")});
        for (int i = 0; i < later.size(); ++i) {
            const safety::LaterEntry &e = later[i];
            model.setItem(i, 0, new QStandardItem(e.kind));
            model.setItem(i, 1, new QStandardItem(QString::number(e.code)));
            model.setItem(i, 2, new QStandardItem(e.date.toString(QStringLiteral("dd/MM/yyyy"))));
            model.setItem(i, 3, new QStandardItem(e.amount));
            model.setItem(i, 4, new QStandardItem(e.what));
        }
        const QString file = QFileInfo(path).absolutePath() + QStringLiteral("/lancamentos-depois-da-copia-") +
                             now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".xlsx");
        GridExport exporter(&model);
        exporter.setSheetName(QStringLiteral("Lançar de novo"));
        const GridExport::Result r = exporter.write(file, GridExport::Format::Xlsx);
        text = r.status == GridExport::Status::Done
                       ? QStringLiteral("%1 lançamento(s) feitos depois da cópia (recebimentos e caixa) estão no banco "
                                        "danificado e precisam ser lançados de novo; a lista está em \"%2\".")
                                 .arg(later.size())
                                 .arg(QDir::toNativeSeparators(file))
                       : QStringLiteral("%1 lançamento(s) feitos depois da cópia precisam ser lançados de novo, mas a "
                                        "planilha não pôde ser gravada: %2")
                                 .arg(later.size())
                                 .arg(r.error);
    } else {
        text = QStringLiteral("O banco danificado não mostra recebimentos nem lançamentos de caixa feitos depois da "
                              "cópia.");
    }
    if (!skipped.isEmpty())
        text += QStringLiteral(" Não foi possível conferir %1: a parte danificada do banco.")
                        .arg(skipped.join(QStringLiteral(", ")).toLower());
    return text;
}

// After a salvage: the rows the newest proven copy holds and the salvaged
// database lost, listed (whole, in a text file beside the database) and put
// back if the user agrees. Answers what to tell the user.
QString offerRowsFromCopy(const safety::CopyInfo &copy, const QString &salvaged, const sql::ServiceLogin &login)
{
    const QString when = copy.taken.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
    std::unique_ptr<safety::RestoredCopy> restored;
    std::unique_ptr<safety::LostRows> lost;
    QString failure = runWithNote(
            QStringLiteral("Comparando o banco salvo com a cópia de segurança de %1, aguarde...").arg(when), [&] {
                restored = std::make_unique<safety::RestoredCopy>(copy.file, salvaged, login);
                lost = std::make_unique<safety::LostRows>(salvaged, restored->database(), copy.taken, login);
                lost->find();
            });
    if (!failure.isEmpty()) {
        qCWarning(lcApp).noquote() << "Comparação do banco salvo com a cópia" << copy.file << ":" << failure;
        return QStringLiteral("Não foi possível comparar o banco salvo com a cópia de %1: %2").arg(when, failure);
    }
    if (lost->rows().isEmpty() && lost->blocked().isEmpty())
        return QStringLiteral("A cópia verificada de %1 não tem registros que o banco salvo tenha perdido.").arg(when);
    const QFileInfo db(salvaged);
    const QString listFile =
            db.absolutePath() + QLatin1Char('/') + db.completeBaseName() + QStringLiteral("-registros-da-copia.txt");
    QFile out(listFile);
    const bool listed = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(lost->listing().toUtf8()) > 0;
    out.close();
    const QString where =
            listed ? QStringLiteral(" A lista completa está em \"%1\".").arg(QDir::toNativeSeparators(listFile))
                   : QString();
    if (lost->rows().isEmpty())
        return QStringLiteral("%1 registro(s) da cópia de %2 que o banco salvo perdeu não podem voltar.%3")
                .arg(lost->blocked().size())
                .arg(when, where);
    constexpr int kShown = 15;
    QString question = QStringLiteral("A cópia verificada de %1 tem %2 registro(s) que o banco salvo perdeu: %3.\n\n")
                               .arg(when)
                               .arg(lost->rows().size())
                               .arg(lost->countsText());
    for (int i = 0; i < lost->rows().size() && i < kShown; ++i)
        question += lost->rows()[i].line() + QLatin1Char('\n');
    if (lost->rows().size() > kShown) question += QStringLiteral("... e mais %1.\n").arg(lost->rows().size() - kShown);
    if (!lost->blocked().isEmpty())
        question += QStringLiteral("\n%1 outro(s) não podem voltar.\n").arg(lost->blocked().size());
    question += QStringLiteral("%1\n\nRepor esses registros no banco salvo? Eles voltam como estavam na cópia (uma "
                               "parcela, com o valor e a situação de então: se um mês foi gerado depois da cópia, "
                               "gere-o de novo); nada do que o banco salvo tem é alterado.")
                        .arg(where);
    if (!dialogs().yesNo(question))
        return QStringLiteral("Os registros da cópia de %1 não foram repostos.%2").arg(when, where);
    int n = 0;
    failure = runWithNote(QStringLiteral("Repondo os registros da cópia, aguarde..."),
                          [&] { n = lost->putBack(TDm::OperatingSystemUser(), TDm::Workstation()); });
    qCWarning(lcApp).noquote() << "Registros repostos da cópia" << copy.file << ":"
                               << (failure.isEmpty() ? QString::number(n) : failure);
    if (!failure.isEmpty()) {
        dialogs().error(failure);
        return QStringLiteral("Nada foi reposto da cópia de %1.%2").arg(when, where);
    }
    return QStringLiteral("%1 registro(s) repostos da cópia de %2 (%3); ficam no histórico financeiro.%4")
            .arg(n)
            .arg(when, lost->countsText(), where);
}

bool offerRecovery(const QString &path, const QStringList &params, const QString &damage,
                   const QStringList &damagedTables)
{
    sql::ServiceLogin login;
    login.user = paramValue(params, QStringLiteral("user_name"));
    login.password = paramValue(params, QStringLiteral("password"));
    const std::optional<safety::CopyInfo> copy = safety::newestVerifiedCopy(safety::CopySettings::read(), path);
    const QString when = copy ? copy->taken.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")) : QString();
    QString ways = damage.left(damage.indexOf(QStringLiteral("\n\n")));
    ways += QStringLiteral("\n\nHá três caminhos:\n\n");
    ways += copy ? QStringLiteral("1. Restaurar a cópia de segurança verificada de %1. O banco volta a ser como era "
                                  "nesse momento: fica tudo o que havia nele; o que foi lançado depois (recebimentos, "
                                  "caixa, clientes) precisa ser lançado de novo.\n\n")
                            .arg(when)
                 : QStringLiteral("1. Restaurar uma cópia de segurança: não há cópia verificada deste banco.\n\n");
    ways += QStringLiteral(
            "2. Salvar o banco danificado. O Velmora lê tudo o que ainda puder ser lido num banco novo, "
            "que passa a ser usado: ficam os lançamentos até agora, perdem-se os registros das partes "
            "danificadas, e os que ficarem sem par são separados numa lista. Havendo cópia verificada, o "
            "Velmora mostra os registros que ela tem e o banco salvo perdeu, e os repõe se você "
            "quiser.\n\n"
            "3. Continuar com o banco danificado, por sua conta e risco: nada se perde agora, mas o "
            "programa pode parar ou perder dados a qualquer momento; o banco será verificado de novo a "
            "cada início do programa, até que não tenha erros.\n\n"
            "Nos caminhos 1 e 2 o banco danificado não é apagado: fica guardado com outro nome na "
            "mesma pasta.");
    dialogs().warning(ways);
    const QDateTime now = QDateTime::currentDateTime();
    if (copy && dialogs().yesNo(QStringLiteral("Restaurar a cópia de segurança verificada de %1?").arg(when))) {
        QString aside;
        const QString failure = runWithNote(QStringLiteral("Restaurando a cópia de segurança, aguarde..."),
                                            [&] { aside = safety::restoreInPlace(copy->file, path, login, now); });
        if (failure.isEmpty()) {
            qCWarning(lcApp).noquote() << "Cópia restaurada após dano:" << copy->file << "; banco danificado em"
                                       << aside;
            dialogs().message(QStringLiteral("Cópia de %1 restaurada. O banco danificado foi guardado como \"%2\".\n\n")
                                      .arg(when, QDir::toNativeSeparators(aside)) +
                              listEntriesAfterCopy(aside, path, damagedTables, login, now));
            return true;
        }
        dialogs().error(failure);
    }
    if (dialogs().yesNo(QStringLiteral("Salvar o banco danificado num banco novo? Isso pode levar alguns minutos."))) {
        const QFileInfo db(path);
        const QString salvaged = db.absolutePath() + QLatin1Char('/') + db.completeBaseName() +
                                 QStringLiteral("-salvo-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
                                 (db.suffix().isEmpty() ? QString() : QLatin1Char('.') + db.suffix());
        safety::SalvageOutcome outcome;
        QString failure = runWithNote(QStringLiteral("Salvando o banco de dados, aguarde..."), [&] {
            outcome = safety::salvage(path, salvaged, login);
            if (outcome.validationErrors > 0 || !outcome.indexes.failed.isEmpty())
                throw sql::Error(QStringLiteral("O banco salvo ainda tem problemas; ele ficou em \"%1\" e o banco "
                                                "danificado continua em uso.\n\n")
                                         .arg(QDir::toNativeSeparators(salvaged)) +
                                 safety::salvageSummary(outcome));
        });
        qCWarning(lcApp).noquote() << "Salvamento do banco danificado:"
                                   << (failure.isEmpty() ? QStringLiteral("feito") : failure) << "\n"
                                   << safety::salvageSummary(outcome);
        // Before it takes the database's place: a put-back cut short leaves
        // the damaged file in use, and the question comes again.
        const QString fromCopy = failure.isEmpty() && copy ? offerRowsFromCopy(*copy, salvaged, login) : QString();
        QString aside;
        if (failure.isEmpty())
            failure = runWithNote(QStringLiteral("Pondo o banco salvo em uso, aguarde..."),
                                  [&] { aside = safety::putInPlace(salvaged, path, now); });
        if (failure.isEmpty()) {
            QString done = QStringLiteral("Banco salvo; ele passa a ser usado. O banco danificado foi guardado como "
                                          "\"%1\".\n\n")
                                   .arg(QDir::toNativeSeparators(aside)) +
                           safety::salvageSummary(outcome);
            if (!fromCopy.isEmpty()) done += QLatin1Char('\n') + fromCopy;
            dialogs().message(done);
            return true;
        }
        dialogs().error(failure);
    }
    return false; // the third way: the damage stays pending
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

    // The automatic copies of a database of this machine; declared before the
    // main window, which shows what they do.
    sql::ServiceLogin copyLogin;
    copyLogin.user = paramValue(dm->Db.params(), QStringLiteral("user_name"));
    copyLogin.password = paramValue(dm->Db.params(), QStringLiteral("password"));
    safety::CopyRunner copies(dm->Db.databaseName(), copyLogin);
    auto main = std::make_unique<TFPRincipal>(openers);
    main->setCopyRunner(&copies);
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
    // Not while damage found at start is pending: reading a damaged index can
    // stop the engine, and a backup of damaged pages fails anyway.
    const bool damagePending = runMark.pendingErrors > 0;
    std::optional<dailystats::Background> statistics;
    if (!damagePending) statistics.emplace(dm->Db.databaseName(), dm->Db.params(), TDm::Workstation());

    main->showFullScreen();
    if (!damagePending && copies.dueAtStart()) copies.start();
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
