// The main window over a fresh database: function keys, every menu item and
// shortcut picture, guarded items, the backup check, and the entry routine's
// start-up order including a failed connection.

#include "DataModuleFixture.h"
#include "FreshDatabase.h"
#include "ModalDriver.h"

#include "widgets/Dialogs.h"
#include "platform/IniFile.h"
#include "sql/Error.h"
#include "platform/Paths.h"
#include "widgets/ScriptedDialogs.h"
#include "app/Startup.h"
#include "forms/UConf.h"
#include "data/SchemaVersion.h"
#include "data/UDm.h"
#include "forms/UEmpresa.h"
#include "app/UPRincipal.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqConveniado.h"
#include "forms/UPesqRamo.h"
#include "forms/UPesqUF.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using velmora::test::DataModuleFixture;
using velmora::test::modalOpenedBy;
using velmora::test::onModal;
using velmora::test::pressOn;

namespace {

class MainWindow : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Paths::setSettingsFile(dir.filePath(QStringLiteral("VELMORA.Ini")));
        DataModuleFixture::SetUp();
        auto rec = [this](const char *name) {
            return [this, name](QWidget *parent) {
                opened << QString::fromLatin1(name);
                EXPECT_EQ(parent, main.get());
            };
        };
        openers.clientSearch = rec("clientSearch");
        openers.generateReceivables = rec("generateReceivables");
        openers.receivablesConsole = rec("receivablesConsole");
        openers.cashEntry = rec("cashEntry");
        openers.standaloneReceivable = rec("standaloneReceivable");
        openers.receivedAccounts = rec("receivedAccounts");
        openers.collectionSettings = rec("collectionSettings");
        openers.receivedReport = rec("receivedReport");
        openers.birthdayReport = rec("birthdayReport");
        openers.cashReport = rec("cashReport");
        openers.backup = rec("backup");
        openers.copies = rec("copies");
        openers.users = rec("users");
        openers.about = rec("about");
        openers.checkAccess = [this](const QString &fn) {
            asked << fn;
            return allow;
        };
        main = std::make_unique<TFPRincipal>(openers);
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        Paths::setSettingsFile(QString());
    }

    QTemporaryDir dir;
    Openers openers;
    std::unique_ptr<TFPRincipal> main;
    QStringList opened, asked;
    bool allow = true;
};

TEST_F(MainWindow, FunctionKeysActAsTheirMenuItemsAndOthersDoNothing)
{
    QTest::keyClick(main.get(), Qt::Key_F2);
    QTest::keyClick(main.get(), Qt::Key_F5);
    EXPECT_EQ(opened, (QStringList {QStringLiteral("clientSearch"), QStringLiteral("receivablesConsole")}));
    EXPECT_EQ(asked, QStringList {QStringLiteral("CONTAS A RECEBER")});

    QTest::keyClick(main.get(), Qt::Key_F10);
    EXPECT_TRUE(main->PopupPincipal->isVisible());
    EXPECT_EQ(main->lastMenuPosition(), main->BtnIniciar->mapToGlobal(QPoint(2, 0)));
    main->PopupPincipal->hide();

    sql::DatasetState confState = sql::DatasetState::Inactive;
    onModal([&](QWidget *w) {
        EXPECT_TRUE(qobject_cast<TFConf *>(w));
        confState = dm.QConf.state();
        pressOn(w, Qt::Key_Escape);
    });
    QTest::keyClick(main.get(), Qt::Key_F11);
    EXPECT_EQ(confState, sql::DatasetState::Insert); // an empty CONF gives a new row
    EXPECT_EQ(dm.QConf.state(), sql::DatasetState::Browse);

    opened.clear();
    dlg.clear();
    for (Qt::Key k : {Qt::Key_F1, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7, Qt::Key_F12, Qt::Key_Escape})
        QTest::keyClick(main.get(), k);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dlg.shown().isEmpty());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindow, EveryMenuItemOpensItsFunctionWithItsGuard)
{
    QFile ini(Paths::settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DADOS]\nMODO=SERVIDOR\n");
    ini.close();
    const struct
    {
        QAction *item;
        const char *name;
        const char *slot;
        const char *guard;
    } cases[] = {
            {main->MnCadCliente, "MnCadCliente", "clientSearch", nullptr},
            {main->GerarContasaReceber1, "GerarContasaReceber1", "generateReceivables", "GERAR CONTAS A RECEBER"},
            {main->mnConsultarContasaReceber, "mnConsultarContasaReceber", "receivablesConsole", "CONTAS A RECEBER"},
            {main->EntradadeCaixa1, "EntradadeCaixa1", "cashEntry", "ENTRADA DE CAIXA"},
            {main->LanarContasaReceber1, "LanarContasaReceber1", "standaloneReceivable", "LANCAR CONTAS A RECEBER"},
            {main->ContasRecebidas2, "ContasRecebidas2", "receivedAccounts", "CONTAS RECEBIDAS"},
            {main->Cobranca1, "Cobranca1", "collectionSettings", "COBRANCA"},
            {main->ContasRecebidas1, "ContasRecebidas1", "receivedReport", "REL. CONTAS RECEBIDAS"},
            {main->Aniversariantes1, "Aniversariantes1", "birthdayReport", nullptr},
            {main->Caixa1, "Caixa1", "cashReport", nullptr},
            {main->Backup1, "Backup1", "backup", nullptr},
            {main->MnCopias, "MnCopias", "copies", nullptr},
            {main->Usurios1, "Usurios1", "users", "USUARIOS"},
            {main->Informaoes1, "Informaoes1", "about", nullptr},
    };
    for (const auto &c : cases) {
        for (bool allowed : {true, false}) {
            opened.clear();
            asked.clear();
            dlg.clear();
            allow = allowed;
            EXPECT_EQ(c.item->objectName(), QString::fromLatin1(c.name));
            c.item->trigger();
            const bool guarded = c.guard != nullptr;
            EXPECT_EQ(asked, guarded ? QStringList {QString::fromLatin1(c.guard)} : QStringList()) << c.name;
            const bool opens = allowed || !guarded;
            EXPECT_EQ(opened, opens ? QStringList {QString::fromLatin1(c.slot)} : QStringList()) << c.name;
            EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning),
                      opens ? QStringList() : QStringList {QStringLiteral("Acesso negado")})
                    << c.name;
        }
    }
}

TEST_F(MainWindow, OnADatabaseThatGaveNoCashRightsTheCashCommandsStayOpen)
{
    // Before the migration that gives every user the two rights, asking would
    // refuse them to everyone.
    exec(QStringLiteral("UPDATE VERSAO_ESQUEMA SET VERSAO = %1").arg(schema::kCashRightsVersion - 1));
    dm.Connect(fdb.path(), velmora::test::sysdbaParams());
    ASSERT_FALSE(dm.CashRightsGuarded());
    allow = false;
    main->EntradadeCaixa1->trigger();
    main->LanarContasaReceber1->trigger();
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(opened, (QStringList {QStringLiteral("cashEntry"), QStringLiteral("standaloneReceivable")}));
    EXPECT_TRUE(dlg.texts().isEmpty());
}

TEST_F(MainWindow, RegisterItemsOpenTheirWindows)
{
    const struct
    {
        QAction *item;
        const char *window;
    } cases[] = {
            {main->MnCadUf, "TFPesqUF"},     {main->MnCadCidade, "TFPesqCid"},
            {main->MnCadRamo, "TFPesqRamo"}, {main->Conveniados, "TFPesqConveniado"},
            {main->Empresa1, "TFEmpresa"},   {main->MnConf, "TFConf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(modalOpenedBy([&] { c.item->trigger(); }), QString::fromLatin1(c.window));
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST_F(MainWindow, BackupOnlyWhereTheSettingsSayServer)
{
    const struct
    {
        const char *file;
        bool opens;
    } cases[] = {
            {"[DADOS]\nMODO=SERVIDOR\n", true}, {"[Dados]\nmodo=SERVIDOR\n", true},
            {"[DADOS]\nMODO=CLIENTE\n", false}, {"[DADOS]\nMODO=servidor\n", false},
            {"[DADOS]\nIP=\n", false},          {nullptr, false}, // no settings file at all
    };
    for (const auto &c : cases) {
        QFile::remove(Paths::settingsFile());
        if (c.file) {
            QFile ini(Paths::settingsFile());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.file);
        }
        for (QObject *trigger : {static_cast<QObject *>(main->Backup1), static_cast<QObject *>(main->ImBackup)}) {
            opened.clear();
            dlg.clear();
            if (auto *a = qobject_cast<QAction *>(trigger))
                a->trigger();
            else
                static_cast<QToolButton *>(trigger)->click();
            EXPECT_EQ(opened, c.opens ? QStringList {QStringLiteral("backup")} : QStringList())
                    << (c.file ? c.file : "none");
            EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning),
                      c.opens ? QStringList()
                              : QStringList {QStringLiteral("Opção disponível apenas para o servidor!")});
        }
    }
}

TEST_F(MainWindow, ShortcutPicturesHintsCaptionsAndActions)
{
    const struct
    {
        QToolButton *picture;
        const char *hint;
        const char *caption;
        const char *slot;
    } cases[] = {
            {main->ImClientes, "Cadastro de Clientes", "Clientes", "clientSearch"},
            {main->ImCaixa, "", "Caixa", "cashReport"},
            {main->ImContasReceber, "Contas a Receber", "Contas a Rec.", "receivablesConsole"},
            {main->ImVazio1, "", "", nullptr},
            {main->ImVazio2, "", "", nullptr},
            {main->ImCalendario, "Calendário", "", nullptr},
    };
    EXPECT_EQ(main->shortcuts().size(), 8);
    for (const auto &c : cases) {
        opened.clear();
        EXPECT_EQ(c.picture->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_EQ(c.picture->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.picture->cursor().shape(), Qt::PointingHandCursor);
        c.picture->click();
        EXPECT_EQ(opened, c.slot ? QStringList {QString::fromLatin1(c.slot)} : QStringList()) << c.hint;
    }
    EXPECT_EQ(main->ImConveniados->text(), QStringLiteral("Conveniados"));
    EXPECT_EQ(main->ImConveniados->toolTip(), QStringLiteral("Cadastro de Conveniados"));
    EXPECT_EQ(modalOpenedBy([&] { main->ImConveniados->click(); }), QStringLiteral("TFPesqConveniado"));
    EXPECT_EQ(main->ImBackup->text(), QStringLiteral("Backup"));
    EXPECT_EQ(main->ImBackup->toolTip(), QStringLiteral("Fazer Cópia de Segurança do banco de dados"));
    EXPECT_TRUE(main->ContasaPagar1->actions().isEmpty());
}

TEST_F(MainWindow, MenuTreeWindowAndLeaving)
{
    QStringList top;
    for (QAction *a : main->PopupPincipal->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(top, (QStringList {QStringLiteral("Cadastros"), QStringLiteral("Contas a Receber"),
                                 QStringLiteral("Contas a pagar"), QStringLiteral("Financeiro"),
                                 QStringLiteral("Relatórios"), QStringLiteral("-"), QStringLiteral("Utilitários"),
                                 QStringLiteral("Configurações"), QStringLiteral("-"), QStringLiteral("Informaçoes"),
                                 QStringLiteral("Minimizar"), QStringLiteral("-"), QStringLiteral("Sair")}));
    EXPECT_EQ(main->MnCadRamo->text(), QStringLiteral("Ramos de Atidades\\Profissões"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velmora - Gerenciamento de Ponto"));
    EXPECT_TRUE(main->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(main->ImSair->toolTip(), QStringLiteral("Sair"));
    EXPECT_EQ(main->ImMinimizar->toolTip(), QStringLiteral("Minimizar"));
    EXPECT_EQ(main->BtnIniciar->text(), QStringLiteral("Menu"));

    main->ImMinimizar->click();
    EXPECT_TRUE(main->isMinimized());
    main->showNormal();
    main->MnSair->trigger(); // no question
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(MainWindow, EmptySlotSaysTheFunctionIsNotThereYet)
{
    openers.clientSearch = nullptr;
    main->MnCadClienteClick();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::TimedMessage), QStringList {TFPRincipal::notAvailableText()});
}

// The entry routine, without a data module of the test's own.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Paths::setSettingsFile(dir.filePath(QStringLiteral("VELMORA.Ini")));
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }
    // Settings that point, through a Linux server at `ip` (none: this machine's
    // embedded engine), at `folder`.
    void settingsFor(const QString &folder, const QString &ip = QString())
    {
        QFile ini(Paths::settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DADOS]\nMODO=SERVIDOR\nIP=" + ip.toUtf8() +
                  "\nUNIDADE=C:\\\nSENHA=\nTIPOSERVIDOR=L\nDIR=" + folder.toUtf8() + "\n");
    }
    QTemporaryDir dir;
    ScriptedDialogs dlg;
    Openers openers;
};

// A database that cannot be opened: why in Portuguese first (which database,
// the reason in plain words), the client's own text after it, and the offer to
// correct the connection data. "Não" ends the program before any window.
TEST_F(Startup, FailedConnectionSaysWhyAndEndsBeforeAnyWindowWhenNotCorrected)
{
    QDir(dir.path()).mkpath(QStringLiteral("lixo/velmora/dados"));
    QFile junk(dir.filePath(QStringLiteral("lixo/velmora/dados/bd.gdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64 * 1024, 'x'));
    junk.close();
    struct Case
    {
        const char *name;
        QString ip;
        QString folder;
        QString reason; // the plain words
        QString client; // a piece of the database client's own text
    };
    const Case cases[] = {
            {"missing file", QString(), dir.filePath(QStringLiteral("nao-existe")),
             QStringLiteral("o arquivo do banco de dados não existe nesse caminho"),
             QStringLiteral("No such file or directory")},
            {"not a database", QString(), dir.filePath(QStringLiteral("lixo")),
             QStringLiteral("o arquivo nesse caminho não é um banco de dados"), QStringLiteral("not a valid database")},
            {"server unreachable", QStringLiteral("127.0.0.1/1:"), QStringLiteral("/srv"),
             QStringLiteral("o servidor não respondeu pela rede"),
             QStringLiteral("Unable to complete network request")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.clear();
        settingsFor(c.folder, c.ip);
        const QString database = c.ip + c.folder + QStringLiteral("/velmora/dados/bd.gdb");
        bool gateAsked = false;
        openers.loginGate = [&] {
            gateAsked = true;
            return true;
        };
        bool loopRan = false;
        int installs = 0;
        dlg.answerNo();
        const int code = RunVelmora(
                openers,
                [&] {
                    ++installs;
                    return true;
                },
                [&] {
                    loopRan = true;
                    return 0;
                });
        EXPECT_NE(code, 0);
        EXPECT_FALSE(gateAsked);
        EXPECT_FALSE(loopRan);
        EXPECT_EQ(installs, 0);
        EXPECT_EQ(FPRincipal, nullptr);
        ASSERT_EQ(dlg.shown().size(), 1);
        EXPECT_EQ(dlg.last().kind, ScriptedDialogs::Kind::YesNo);
        const QString text = dlg.last().text;
        const QString opening = QStringLiteral("Não foi possível abrir o banco de dados \"%1\": ").arg(database);
        EXPECT_TRUE(text.startsWith(opening + c.reason)) << text.toStdString();
        const qsizetype client = text.indexOf(c.client);
        EXPECT_GT(client, opening.size()) << text.toStdString(); // after the sentence
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Paths::settingsFile()))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(
                QStringLiteral("Deseja abrir a Instalação do Sistema para corrigir os dados da conexão?")))
                << text.toStdString();
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

// "Sim" opens the installation dialog over the existing settings; what it
// writes is tried at once. Cancelling it ends the program as a failure.
TEST_F(Startup, AFailedConnectionCanBeCorrectedInTheInstallationDialog)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));

    // Corrected: the second attempt opens the database and the run goes on.
    settingsFor(dir.filePath(QStringLiteral("errado")));
    dlg.answerYes();
    int installs = 0;
    bool loopRan = false;
    int code = RunVelmora(
            openers,
            [&] {
                ++installs;
                EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("DIR")),
                          dir.filePath(QStringLiteral("errado"))); // the file stays until the dialog writes it
                settingsFor(dir.path());
                return true;
            },
            [&] {
                loopRan = true;
                return 0;
            });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo).size(), 1);

    // Corrected wrongly twice, then the installation is cancelled: asked each time, then the end.
    dlg.clear();
    installs = 0;
    loopRan = false;
    settingsFor(dir.filePath(QStringLiteral("errado")));
    dlg.answerYes();
    dlg.answerYes();
    code = RunVelmora(
            openers,
            [&] {
                settingsFor(dir.filePath(QStringLiteral("errado-%1").arg(installs)));
                return ++installs < 2;
            },
            [&] {
                loopRan = true;
                return 0;
            });
    EXPECT_NE(code, 0);
    EXPECT_EQ(installs, 2);
    EXPECT_FALSE(loopRan);
    const QStringList asked = dlg.texts(ScriptedDialogs::Kind::YesNo);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains(QStringLiteral("errado-0"))) << asked[1].toStdString();
    EXPECT_EQ(FPRincipal, nullptr);
}

// The users cannot be read: nobody gets in, the reason is shown, and the run
// ends as a failure.
TEST_F(Startup, UsersThatCannotBeReadEndTheRunWithAFailure)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));
    settingsFor(dir.path());
    openers.loginGate = []() -> bool { throw sql::Error(QStringLiteral("no permission for read access to USUARIOS")); };
    bool loopRan = false;
    const int code = RunVelmora(
            openers, [] { return true; },
            [&] {
                loopRan = true;
                return 0;
            });
    EXPECT_NE(code, 0);
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Error),
              QStringList {QStringLiteral("no permission for read access to USUARIOS")});
    EXPECT_EQ(FPRincipal, nullptr);
}

// The window system adds the application's display name to every window
// caption when one is set ("Atenção — Velmora"); the program sets none, so
// the display name is merely the application name and captions stay as they are.
TEST_F(Startup, NoDisplayNameIsAddedToWindowCaptions)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));
    settingsFor(dir.path());
    const QString previousName = QApplication::applicationName();
    RunVelmora(
            openers, [] { return true; },
            [&] {
                EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Velmora"));
                // An explicit display name would not follow the application name.
                QApplication::setApplicationName(QStringLiteral("outro-nome"));
                EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("outro-nome"));
                QApplication::setApplicationName(QStringLiteral("Velmora"));
                return 0;
            });
    QApplication::setApplicationName(previousName);
}

TEST_F(Startup, CancelledInstallationEndsQuietly)
{
    const int code = RunVelmora(
            openers, [] { return false; }, [] { return 0; });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFile::exists(Paths::settingsFile()));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Startup, LoginGateRunsBeforeTheMainWindowShowsFullScreen)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));
    settingsFor(dir.path());

    for (bool loginOk : {false, true}) {
        QStringList order;
        openers.createEarlyDialogs = [&] { order << QStringLiteral("early"); };
        openers.createLateDialogs = [&] { order << QStringLiteral("late"); };
        openers.loginGate = [&] {
            order << QStringLiteral("login");
            EXPECT_TRUE(FPRincipal && !FPRincipal->isVisible());
            EXPECT_TRUE(Dm && Dm->QEmpresa.isActive() && Dm->QConf.isActive());
            return loginOk;
        };
        const int code = RunVelmora(
                openers, [] { return true; },
                [&] {
                    order << QStringLiteral("loop");
                    EXPECT_TRUE(FPRincipal->isVisible());
                    // (the offscreen platform keeps no window states, so full screen is not seen here)
                    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Velmora"));
                    return 0;
                });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(order, loginOk ? (QStringList {QStringLiteral("early"), QStringLiteral("login"),
                                                 QStringLiteral("late"), QStringLiteral("loop")})
                                 : (QStringList {QStringLiteral("early"), QStringLiteral("login")}));
        EXPECT_EQ(FPRincipal, nullptr);
        EXPECT_EQ(Dm, nullptr);
    }
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

// Work applied and not yet committed when the run ends, with the connection
// gone so that the final commit fails.
void applyAndLoseTheConnection()
{
    Dm->QUf.open();
    Dm->QUf.edit();
    Dm->QUf.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Mudado"));
    Dm->QUf.post();
    velmora::test::cutOff(Dm->Db);
}

// The user closes the main window and the final commit fails: the window stays
// open while the user answers; "Sim" tries again, "Não" leaves.
TEST_F(Startup, AFailedCommitWhenTheUserLeavesAsksToRetryOrLeave)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));
    settingsFor(dir.path());
    RunVelmora(
            openers, [] { return true; },
            [&] {
                applyAndLoseTheConnection();
                dlg.answerYes(); // try again: fails again
                dlg.answerNo(); // leave
                EXPECT_TRUE(FPRincipal->close());
                EXPECT_FALSE(FPRincipal->isVisible());
                return 0;
            });
    const QStringList asked = dlg.texts(ScriptedDialogs::Kind::YesNo);
    ASSERT_EQ(asked.size(), 2); // asked again after "Sim"
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Não foi possível gravar no banco de dados")))
            << asked[0].toStdString();
}

// A termination signal ends the loop without the main window's close: the
// final commit is made at the end of the run, and its failure goes to the log
// and to the exit code.
TEST_F(Startup, AFailedCommitAtATerminationSignalIsLoggedAndEndsNonZero)
{
    QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
    ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dir.filePath(QStringLiteral("velmora/dados/bd.gdb"))));
    settingsFor(dir.path());
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtCriticalMsg) logged << text;
            });
    const int code = RunVelmora(
            openers, [] { return true; },
            [&] {
                applyAndLoseTheConnection();
                return 0; // as the loop ends on SIGTERM
            });
    qInstallMessageHandler(previous);
    EXPECT_NE(code, 0);
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged[0].contains(QStringLiteral("não foi possível gravar"))) << logged[0].toStdString();
    EXPECT_TRUE(dlg.shown().isEmpty()); // nobody is there to answer
}

} // namespace
