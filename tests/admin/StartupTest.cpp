// The program's start-up with the real login gate: a database holding a user
// added by velmora-admin asks for the login before the main window exists on
// screen, and the rights count from the first menu choice.
#include "AdminFixture.h"

#include <DbAdmin.h>
#include "app/Openers.h"
#include "platform/Paths.h"
#include "app/Startup.h"
#include "admin/UAccess.h"
#include "admin/ULogin.h"
#include "app/UPRincipal.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace admin::test {
namespace {

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("velmora/dados"));
        dbPath = dir.filePath(QStringLiteral("velmora/dados/bd.gdb"));
        ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), dbPath));
        QFile(dbPath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString ini = dir.filePath(QStringLiteral("VELMORA.Ini"));
        dbadmin::writeSettings(ini, dbPath);
        Paths::setSettingsFile(ini);

        openers.loginGate = [] { return LoginGate(*Dm); };
        openers.checkAccess = [](const QString &name) { return CheckAccess(*Dm, name); };
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }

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

    static bool mainWindowOnScreen() { return FPRincipal && FPRincipal->isVisible(); }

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
                EXPECT_FALSE(mainWindowOnScreen());
                typeInto(f->EdLogin, QStringLiteral("caixa"));
                QTest::keyClick(f->EdLogin, Qt::Key_Return);
                typeInto(f->EdSenha, QStringLiteral("errada"));
                QTest::keyClick(f->EdSenha, Qt::Key_Return);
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
                EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {QStringLiteral("Acesso negado")});
                EXPECT_FALSE(FPRincipal->CheckAccess(kUsuarios));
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
    bool loopRan = false, shown = false;
    run([](TFLogin *) {},
        [&] {
            loopRan = true;
            for (const QString &name : {kGerarContasAReceber, kContasAReceber, kContasRecebidas, kRelContasRecebidas,
                                        kUsuarios, kReceberParcela})
                EXPECT_TRUE(FPRincipal->CheckAccess(name)) << name.toStdString();
        },
        &shown);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(loopRan);
}

} // namespace
} // namespace admin::test
