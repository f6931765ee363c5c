// The program's start-up with the real login gate: a database holding a user
// added by velmora-admin asks for the login before the main window exists on
// screen, and the rights count from the first menu choice.
#include "AdminFixture.h"
#include "receivables/Receipts.h"

#include <DbAdmin.h>
#include "app/Openers.h"
#include "platform/Paths.h"
#include "app/Startup.h"
#include "admin/UAccess.h"
#include "admin/ULogin.h"
#include "app/UPRincipal.h"

#include "data/RunMark.h"
#include "data/SchemaVersion.h"
#include "safety/AutoCopy.h"
#include "sql/Service.h"
#include "sql/Query.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace admin::test {
namespace {

// Each test gets its own copy of the template database under velmora/dados in a temporary folder,
// plus a settings file that names it. The real login gate and access check are plugged into the
// openers.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
        dbPath = dir.filePath(QStringLiteral("velmora/dados/bd.gdb"));
        ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dbPath));
        // QFile::copy keeps the template's permissions, so owner read and write are set here to
        // let the program change the file.
        QFile(dbPath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString ini = dir.filePath(QStringLiteral("VELMORA.Ini"));
        dbadmin::writeSettings(ini, dbPath);
        // The program finds its database through this settings file; TearDown clears it so no
        // later test reads a removed folder.
        Paths::setSettingsFile(ini);

        // Both hooks work on the global Dm, so start-up goes through the real login window and
        // rights table.
        openers.loginGate = [] { return LoginGate(*Dm); };
        openers.checkAccess = [](const QString &name) { return CheckAccess(*Dm, name); };
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }

    // RunVelmora runs inside driveModal, which hands the login window to `login` if one opens;
    // *loginShown reports whether it did. In place of the event loop, `loop` runs once with the
    // main window up and the run returns 0, so `code` stays -1 only if RunVelmora never returns.
    int run(const std::function<void(TFLogin *)> &login, const std::function<void()> &loop, bool *loginShown)
    {
        int code = -1;
        *loginShown = driveModal<TFLogin>(
                [&] {
                    code = RunVelmora(
                            openers, [] { return false; },
                            [&] {
                                loop();
                                return 0;
                            });
                },
                login);
        return code;
    }

    // Counts as on screen only when the main window both exists and is visible.
    static bool mainWindowOnScreen() { return FPRincipal && FPRincipal->isVisible(); }

    // What the history's triggers read from the program's attachment.
    static QString context(const char *name)
    {
        // Dm's own connection and transaction are used because context variables belong to one
        // attachment. A NULL comes back as "(nulo)" so a missing variable can be told apart from
        // an empty one.
        sql::Query q(Dm->Db, Dm->Ts);
        q.setSql(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', '%1') FROM RDB$DATABASE")
                         .arg(QLatin1String(name)));
        q.open();
        return q.field(0).isNull() ? QStringLiteral("(nulo)") : q.field(0).asString();
    }

    QTemporaryDir dir;
    QString dbPath;
    Openers openers;
    ScriptedDialogs dlg;
};

TEST_F(Startup, MainWindowAppearsOnlyAfterAGoodLoginAndRightsCountAtOnce)
{
    dbadmin::addUser(dbPath, QStringLiteral("caixa"), QStringLiteral("segredo"), false);
    bool loopRan = false, shown = false;
    const int code = run(
            [&](TFLogin *f) {
                // This callback runs while the login window is up, so the main window must not be
                // showing yet.
                EXPECT_FALSE(mainWindowOnScreen());
                typeInto(f->EdLogin, QStringLiteral("caixa"));
                QTest::keyClick(f->EdLogin, Qt::Key_Return);
                typeInto(f->EdSenha, QStringLiteral("errada"));
                QTest::keyClick(f->EdSenha, Qt::Key_Return);
                // After the wrong password the login stays open and the main window is still
                // hidden.
                EXPECT_TRUE(f->isVisible());
                EXPECT_FALSE(mainWindowOnScreen());
                typeInto(f->EdSenha, QStringLiteral("segredo"));
                QTest::keyClick(f->EdSenha, Qt::Key_Return);
            },
            [&] {
                loopRan = true;
                EXPECT_TRUE(mainWindowOnScreen());
                // The menu item asks the right; the first refusal leaves the row "N".
                FPRincipal->Usurios1Click();
                // Exactly one warning: the refusal of the menu choice.
                EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {QStringLiteral("Acesso negado")});
                // The refusal has already been stored, so asking again is refused too.
                EXPECT_FALSE(FPRincipal->CheckAccess(kUsuarios));
                // The history names the logged user and this workstation.
                EXPECT_EQ(context("VELMORA_USUARIO"), QStringLiteral("CAIXA"));
                EXPECT_EQ(context("VELMORA_ESTACAO"), TDm::Workstation());
                EXPECT_FALSE(TDm::Workstation().isEmpty());
            },
            &shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(code, 0);
}

TEST_F(Startup, LeavingTheLoginEndsTheRunWithoutTheMainWindow)
{
    dbadmin::addUser(dbPath, QStringLiteral("caixa"), QStringLiteral("segredo"), false);
    bool loopRan = false, shown = false;
    const int code = run(
            [&](TFLogin *f) {
                // The yes answer is queued before Sair so the confirmation that may come is
                // already answered. The run then ends without ever entering the loop, and still
                // returns 0.
                dlg.answerYes();
                f->BtnSair->click();
            },
            [&] { loopRan = true; }, &shown);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(code, 0);
}

TEST_F(Startup, WithoutUsersNobodyLogsInAndNothingIsRefused)
{
    const QByteArray user = qgetenv("USER");
    // USER is set for the run and restored afterwards; with no users the history takes its name
    // from the system user.
    qputenv("USER", "operador");
    bool loopRan = false, shown = false;
    run([](TFLogin *) {},
        [&] {
            loopRan = true;
            // A current database: nothing to say; the history names the system's user.
            EXPECT_FALSE(Dm->SchemaOutdated());
            EXPECT_TRUE(Dm->HistoryAvailable());
            EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList());
            EXPECT_EQ(context("VELMORA_USUARIO"), QStringLiteral("operador"));
            EXPECT_TRUE(FPRincipal->HistoricodoCaixa1->isEnabled());
            EXPECT_TRUE(Dm->CollectionAvailable());
            EXPECT_TRUE(FPRincipal->Cobranca1->isEnabled());
            // With no users table entries, every right is granted, including Cobrança.
            for (const QString &name : {kGerarContasAReceber, kContasAReceber, kContasRecebidas, kRelContasRecebidas,
                                        kUsuarios, kReceberParcela, accessrights::kCobranca})
                EXPECT_TRUE(FPRincipal->CheckAccess(name)) << name.toStdString();
        },
        &shown);
    qputenv("USER", user);
    // No users means no login window at all.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(loopRan);
}

TEST_F(Startup, AnOlderDatabaseIsToldOnceHowToUpgradeAndTheRestStarts)
{
    QFile::remove(dbPath);
    dbadmin::CreateOptions options;
    options.forcedWrites = false;
    // A database at the base schema version stands for one made before the history and collection
    // tables existed.
    options.schemaVersion = schema::kBaseSchemaVersion;
    dbadmin::createDatabase(dbPath, options);
    dbadmin::addUser(dbPath, QStringLiteral("caixa"), QStringLiteral("segredo"), false);
    bool loopRan = false, shown = false;
    run(
            [&](TFLogin *f) {
                typeInto(f->EdLogin, QStringLiteral("caixa"));
                QTest::keyClick(f->EdLogin, Qt::Key_Return);
                typeInto(f->EdSenha, QStringLiteral("segredo"));
                QTest::keyClick(f->EdSenha, Qt::Key_Return);
            },
            [&] {
                loopRan = true;
                EXPECT_TRUE(mainWindowOnScreen());
                EXPECT_EQ(Dm->SchemaVersion(), schema::kBaseSchemaVersion);
                EXPECT_TRUE(Dm->SchemaOutdated());
                EXPECT_FALSE(Dm->HistoryAvailable());
                // The receipt template is catalogued, but receipts wait for the upgrade too.
                EXPECT_FALSE(receivables::receiptsAvailable(*Dm));
                // "Histórico do Caixa" is off and says why; choosing it opens nothing.
                EXPECT_FALSE(FPRincipal->HistoricodoCaixa1->isEnabled());
                EXPECT_TRUE(FPRincipal->HistoricodoCaixa1->toolTip().contains(QStringLiteral("velmora-admin upgrade")));
                bool opened = false;
                // The opener is swapped only after start-up so that any attempt to open the
                // history would be caught.
                openers.cashHistory = [&](QWidget *) { opened = true; };
                FPRincipal->HistoricodoCaixa1Click();
                EXPECT_FALSE(opened);
                // So is "Cobrança".
                EXPECT_FALSE(Dm->CollectionAvailable());
                EXPECT_FALSE(FPRincipal->Cobranca1->isEnabled());
                EXPECT_TRUE(FPRincipal->Cobranca1->toolTip().contains(QStringLiteral("velmora-admin upgrade")));
                openers.collectionSettings = [&](QWidget *) { opened = true; };
                FPRincipal->Cobranca1Click();
                EXPECT_FALSE(opened);
                const QStringList said = dlg.texts(ScriptedDialogs::Kind::Warning);
                // One warning in all. It comes at start-up; neither disabled menu choice adds
                // another.
                ASSERT_EQ(said.size(), 1);
                EXPECT_TRUE(said[0].contains(QStringLiteral("velmora-admin upgrade ") + dbPath))
                        << said[0].toStdString();
                EXPECT_TRUE(said[0].contains(QString::fromUtf8("histórico"))) << said[0].toStdString();
                // Nothing was created in the database.
                sql::Query q(Dm->Db, Dm->Ts);
                // Both tables are looked up in the system catalogue to show that the program never
                // upgrades the schema on its own.
                q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                        "('VERSAO_ESQUEMA', 'HISTORICO_FINANCEIRO')"));
                q.open();
                EXPECT_EQ(q.field(0).asInteger(), 0);
            },
            &shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(loopRan);
}

TEST_F(Startup, AfterAnAbnormalEndTheDatabaseIsCheckedAndDamageIsToldUntilItIsGone)
{
    const QString mark = runmark::markFile(dbPath);
    // With no users there is no login window. While the loop runs, the mark file must start with
    // this process's PID.
    const auto runWithoutLogin = [&](const std::function<void()> &inside) {
        bool loopRan = false, shown = false;
        run([](TFLogin *) {},
            [&] {
                loopRan = true;
                EXPECT_TRUE(mainWindowOnScreen());
                // While the run goes on, the mark names it.
                QFile f(mark);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll().startsWith("PID=" + QByteArray::number(qint64(::getpid())) + "\n"));
                inside();
            },
            &shown);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(loopRan);
    };
    // Returns the warnings and clears them, so each run is judged only on what it said itself.
    const auto warnings = [&] {
        const QStringList said = dlg.texts(ScriptedDialogs::Kind::Warning);
        dlg.clear();
        return said;
    };

    // No automatic copy here: a backup the engine still runs after its copy
    // was given up would keep the file open and hide the damage made below.
    safety::CopySettings noCopies;
    noCopies.enabled = false;
    ASSERT_TRUE(noCopies.write());
    // A normal run on a sound database: nothing said, no mark left.
    runWithoutLogin([] {});
    EXPECT_EQ(warnings(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(mark));

    // The last run was killed while the engine was writing a table.
    ASSERT_TRUE(velmora::test::damageTable(dbPath, QStringLiteral("CIDADES")));
    // The child exits at once and is reaped, so `gone` is the PID of a process that no longer
    // exists. Together with this boot's boot_id and no recorded errors, the mark looks like a run
    // of this boot that was killed.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    {
        QFile f(mark);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        ASSERT_TRUE(boot.open(QIODevice::ReadOnly));
        f.write("PID=" + QByteArray::number(gone) + "\nPARTIDA=4242\nBOOT=" + boot.readAll().trimmed() + "\nERROS=0\n");
    }
    runWithoutLogin([] {});
    // The check finds the damage and says both that the last run did not end normally and which
    // table is hurt, in lower case.
    QStringList said = warnings();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("não foi encerrado normalmente"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("em: cidades."))) << said[0].toStdString();
    // The damage outlives the run: the next start checks again.
    EXPECT_TRUE(runmark::RunMark(dbPath).needsCheck());
    EXPECT_GE(runmark::RunMark(dbPath).pendingErrors(), 1);

    runWithoutLogin([] {});
    said = warnings();
    ASSERT_EQ(said.size(), 1);
    // The second time the wording changes, pointing to the errors of the last check rather than to
    // an abnormal end.
    EXPECT_TRUE(said[0].contains(QStringLiteral("tinha erros na última verificação"))) << said[0].toStdString();

    // Put right (a backup restored under the same name): one clean check, then quiet.
    ASSERT_TRUE(QFile::remove(dbPath));
    // Permissions are set as in SetUp. One clean check clears the pending errors, and the mark is
    // removed at the end of the run.
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dbPath));
    QFile(dbPath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    runWithoutLogin([] {});
    EXPECT_EQ(warnings(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(mark));
}

// The mark a killed run leaves: a process that is gone.
void markKilledRun(const QString &mark)
{
    // Same trick as in the test above: a reaped child's PID, the current boot_id and no errors.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    QFile f(mark);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(boot.open(QIODevice::ReadOnly));
    f.write("PID=" + QByteArray::number(gone) + "\nPARTIDA=4242\nBOOT=" + boot.readAll().trimmed() + "\nERROS=0\n");
}

// Counts on a separate SYSDBA connection. It commits and disconnects before returning, so the
// result is the committed data and no extra attachment stays open while the program uses the file.
qint64 countIn(const QString &path, const QString &select)
{
    sql::Database db;
    db.setDatabaseName(path);
    db.params() << velmora::test::sysdbaParams();
    db.connect();
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(select);
    q.open();
    const qint64 n = q.field(0).asLargeInt();
    q.close();
    tr.commit();
    db.disconnect();
    return n;
}

// After damage the start-up offers three ways; the first two bring a sound
// database to the same path and keep the damaged file under another name.
TEST_F(Startup, AfterDamageTheNewestProvenCopyOrTheSalvageBringsTheDatabaseBack)
{
    safety::CopySettings copies;
    copies.folder = dir.filePath(QStringLiteral("copias"));
    ASSERT_TRUE(copies.write());
    const qint64 cities = countIn(dbPath, QStringLiteral("SELECT COUNT(*) FROM CIDADES"));
    // One copy is made before any damage; the restore way will bring it back.
    const safety::CopyOutcome copy = safety::CopyMaker(dbPath, copies, sql::ServiceLogin {}).run();
    ASSERT_TRUE(copy.ok()) << qPrintable(copy.failure);
    const QString mark = runmark::markFile(dbPath);
    // The damaged file is moved aside in the database folder under this name pattern, one file per
    // repair.
    const auto aside = [&] {
        return QDir(QFileInfo(dbPath).absolutePath())
                .entryList({QStringLiteral("bd-antes-da-copia-*.gdb")}, QDir::Files);
    };
    // With no users there is no login; only the loop running is asserted.
    const auto runOnce = [&] {
        bool loopRan = false, shown = false;
        run([](TFLogin *) {},
            [&] {
                loopRan = true;
                EXPECT_TRUE(mainWindowOnScreen());
            },
            &shown);
        EXPECT_TRUE(loopRan);
    };

    // The way of the copy; a cash entry made after it is listed to be typed again.
    {
        sql::Database db;
        db.setDatabaseName(dbPath);
        db.params() << velmora::test::sysdbaParams();
        db.connect();
        sql::Transaction tr(db);
        // A cash entry made after the copy; restoring the copy loses it, so the program must list
        // it for retyping.
        db.executeImmediate(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) "
                                           "VALUES (880001, CURRENT_DATE, 10, 'DEPOIS', 'E', 'S')"),
                            tr);
        tr.commit();
        db.disconnect();
    }
    ASSERT_TRUE(velmora::test::damageTable(dbPath, QStringLiteral("CIDADES")));
    markKilledRun(mark);
    // The first yes/no question offers the copy.
    dlg.answerYes(); // restore the copy
    runOnce();
    // One warning offers the three ways and names the damaged table, and one message counts the
    // entry made after the copy.
    const QStringList ways = dlg.texts(ScriptedDialogs::Kind::Warning);
    ASSERT_EQ(ways.size(), 1);
    EXPECT_TRUE(ways[0].contains(QStringLiteral("Há três caminhos"))) << ways[0].toStdString();
    EXPECT_TRUE(ways[0].contains(QStringLiteral("em: cidades."))) << ways[0].toStdString();
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo).size(), 1);
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Message)[0].contains(QStringLiteral("1 lançamento(s)")))
            << dlg.texts(ScriptedDialogs::Kind::Message)[0].toStdString();
    // The lost entry is also written to a spreadsheet next to the database.
    EXPECT_EQ(QDir(QFileInfo(dbPath).absolutePath())
                      .entryList({QStringLiteral("lancamentos-depois-da-copia-*.xlsx")}, QDir::Files)
                      .size(),
              1);
    EXPECT_EQ(aside().size(), 1);
    EXPECT_FALSE(runmark::RunMark(dbPath).needsCheck());
    // The restored file has the cities counted before the copy, and the engine's validation finds
    // 0 errors.
    EXPECT_EQ(countIn(dbPath, QStringLiteral("SELECT COUNT(*) FROM CIDADES")), cities);
    sql::Service check;
    EXPECT_EQ(check.validate(dbPath, {}), 0);

    // The way of the salvage (the copy declined).
    dlg.clear();
    ASSERT_TRUE(velmora::test::damageTable(dbPath, QStringLiteral("CIDADES")));
    markKilledRun(mark);
    // Answers are used in order: no to the copy, yes to the salvage, yes to putting back the
    // cities the salvage lost.
    dlg.answerNo(); // not the copy
    dlg.answerYes(); // salvage
    dlg.answerYes(); // the cities the copy holds and the salvage lost put back
    runOnce();
    const QStringList questions = dlg.texts(ScriptedDialogs::Kind::YesNo);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_TRUE(questions[2].contains(QStringLiteral("Cidade "))) << qPrintable(questions[2]);
    EXPECT_TRUE(questions[2].contains(QStringLiteral("Repor esses registros"))) << qPrintable(questions[2]);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty()) << qPrintable(dlg.texts().join('\n'));
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Message)[0].contains(QStringLiteral("Banco salvo")));
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Message)[0].contains(QStringLiteral("repostos da cópia")))
            << qPrintable(dlg.texts(ScriptedDialogs::Kind::Message)[0]);
    // A second damaged file is set aside, next to the one from the copy's way.
    EXPECT_EQ(aside().size(), 2);
    EXPECT_FALSE(runmark::RunMark(dbPath).needsCheck());
    EXPECT_EQ(check.validate(dbPath, {}), 0);
    // Every city again: the salvage's and the copy's.
    EXPECT_EQ(countIn(dbPath, QStringLiteral("SELECT COUNT(*) FROM CIDADES")), cities);
    // Putting rows back from the copy leaves one history row of its own type.
    EXPECT_EQ(countIn(dbPath, QStringLiteral("SELECT COUNT(*) FROM HISTORICO_FINANCEIRO WHERE TIPO = "
                                             "'REPOSICAO DA COPIA'")),
              1);

    // Neither: the damage stays pending and every start checks again.
    dlg.clear();
    ASSERT_TRUE(velmora::test::damageTable(dbPath, QStringLiteral("CIDADES")));
    markKilledRun(mark);
    runOnce();
    // Nothing is answered this time: after the copy and salvage questions nothing new is set
    // aside, and the mark still asks for a check.
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo).size(), 2);
    EXPECT_EQ(aside().size(), 2);
    EXPECT_TRUE(runmark::RunMark(dbPath).needsCheck());
}

TEST(OutdatedSchemaText, NamesThePathToUpgradeOnTheMachineThatHoldsIt)
{
    const struct
    {
        const char *name;
        const char *command;
        const char *where;
    } cases[] = {
            {"/home/ana/.local/share/velmora/dados/bd.gdb",
             "velmora-admin upgrade /home/ana/.local/share/velmora/dados/bd.gdb", nullptr},
            {"servidor:/srv/velmora/dados/bd.gdb", "velmora-admin upgrade /srv/velmora/dados/bd.gdb",
             "no computador servidor"},
            {"10.0.0.5/3051:/dados/bd.gdb", "velmora-admin upgrade /dados/bd.gdb", "no computador 10.0.0.5:"},
            {"C:\\VELMORA\\DADOS\\BD.GDB", "velmora-admin upgrade C:\\VELMORA\\DADOS\\BD.GDB", nullptr},
    };
    // The four cases are a local path, "host:path", "host/port:path" and a Windows drive path. For
    // the two remote ones the command keeps only the path after the colon, and the text names the
    // computer. The drive letter in "C:\" must not be taken for a host.
    for (const auto &c : cases) {
        const QString text = schema::outdatedSchemaText(1, QString::fromUtf8(c.name));
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.command)));
        EXPECT_EQ(text.contains(QStringLiteral("no computador")), c.where != nullptr);
        if (c.where) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.where)));
        }
        // The version passed in, 1, has to appear in the text.
        EXPECT_TRUE(text.contains(QString::fromUtf8("versão 1 do esquema")));
    }
}

} // namespace
} // namespace admin::test
