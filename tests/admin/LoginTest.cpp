// The login gate and the login window.
#include "AdminFixture.h"

#include <DbAdmin.h>
#include "admin/UAccess.h"
#include "admin/ULogin.h"

#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>

namespace admin::test {
namespace {

class Login : public AdminFixture
{
protected:
    // A login window shown without a modal loop; handlers are driven directly.
    std::unique_ptr<TFLogin> shownLogin()
    {
        auto form = std::make_unique<TFLogin>(dm);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Types login and password, Enter in each, as the user does.
    static void logIn(TFLogin *f, const QString &login, const QString &password)
    {
        f->EdLogin->clear();
        typeInto(f->EdLogin, login);
        QTest::keyClick(f->EdLogin, Qt::Key_Return);
        f->EdSenha->clear();
        typeInto(f->EdSenha, password);
        QTest::keyClick(f->EdSenha, Qt::Key_Return);
    }

    QString loggedLogin()
    {
        sql::Query &q = dm.QUsuarioLogado;
        if (!q.isActive() || q.isEmpty() || q.recordCount() != 1)
            return QStringLiteral("<%1 rows>").arg(q.isActive() ? q.recordCount() : -1);
        return q.fieldByName(QStringLiteral("LOGIN")).asString();
    }
};

TEST_F(Login, NoActiveUserMeansNoLoginWindowAndEveryFunctionAllowed)
{
    const int inactive = seedUser(QStringLiteral("ANA"), QStringLiteral("X"), QStringLiteral("F"), QStringLiteral("I"));
    bool gate = false;
    const bool shown = driveModal<TFLogin>([&] { gate = LoginGate(dm); }, [](TFLogin *) {}, 300);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(gate);
    EXPECT_TRUE(dm.QUsuarioLogado.isActive());
    EXPECT_TRUE(dm.QUsuarioLogado.isEmpty());

    for (const QString &name : {kGerarContasAReceber, kContasAReceber, kContasRecebidas, kRelContasRecebidas, kUsuarios,
                                kReceberParcela, kEntradaCaixa, kLancarContasAReceber})
        EXPECT_TRUE(CheckAccess(dm, name)) << name.toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM ACESSO")).toInt(), 0);
    EXPECT_TRUE(committedRights(inactive).isEmpty());
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Login, GateHoldsUntilAGoodLoginAndKeepsThatUser)
{
    seedUser(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    seedUser(QStringLiteral("JOSE"), QStringLiteral("OUTRA"));
    bool gate = false;
    bool returned = false;
    const bool shown = driveModal<TFLogin>(
            [&] {
                gate = LoginGate(dm);
                returned = true;
            },
            [&](TFLogin *f) {
                logIn(f, QStringLiteral("maria"), QStringLiteral("errada"));
                EXPECT_TRUE(f->isVisible());
                EXPECT_FALSE(returned);
                EXPECT_EQ(f->EdLogin->text(), QStringLiteral("MARIA"));
                EXPECT_EQ(f->EdSenha->text(), QString()); // cleared
                EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Senha Inválida!"));
                EXPECT_EQ(f->helpColor(), QColor(Qt::red));

                logIn(f, QStringLiteral("maria"), QStringLiteral("segredo"));
            });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gate);
    EXPECT_EQ(loggedLogin(), QStringLiteral("MARIA"));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Login, LeavingAsksAndYesEndsTheRunWhileNoKeepsWhatWasTyped)
{
    seedUser(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    bool gate = true;
    driveModal<TFLogin>([&] { gate = LoginGate(dm); },
                        [&](TFLogin *f) {
                            typeInto(f->EdLogin, QStringLiteral("MAR"));
                            typeInto(f->EdSenha, QStringLiteral("SEG"));
                            dlg.answerNo();
                            QTest::keyClick(f->EdSenha, Qt::Key_Escape);
                            EXPECT_TRUE(f->isVisible());
                            EXPECT_EQ(f->EdLogin->text(), QStringLiteral("MAR"));
                            EXPECT_EQ(f->EdSenha->text(), QStringLiteral("SEG"));
                            dlg.answerYes();
                            f->BtnSair->click();
                        });
    EXPECT_FALSE(gate);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo),
              (QStringList {QStringLiteral("Sair do sistema?"), QStringLiteral("Sair do sistema?")}));
    EXPECT_EQ(dlg.unanswered(), 0);
}

TEST_F(Login, RefusedLogins)
{
    seedUser(QStringLiteral("ANA"), QStringLiteral("SENHA1"), QStringLiteral("F"), QStringLiteral("I"));
    seedUser(QStringLiteral("bia"), QStringLiteral("SENHA2"));
    seedUser(QStringLiteral("CAIO"), QStringLiteral("SENHA3"));
    const struct
    {
        const char *name;
        QString login, password;
        bool knownOnEnter;
        QString helpAfterClose;
    } cases[] = {
            {"inactive user is unknown", QStringLiteral("ana"), QStringLiteral("senha1"), false,
             QStringLiteral("Usuário não cadastrado!")},
            {"lower-case stored login", QStringLiteral("bia"), QStringLiteral("senha2"), false,
             QStringLiteral("Usuário não cadastrado!")},
            {"nobody by that name", QStringLiteral("ZECA"), QStringLiteral("senha3"), false,
             QStringLiteral("Usuário não cadastrado!")},
            {"another user's password", QStringLiteral("caio"), QStringLiteral("senha1"), true,
             QStringLiteral("Senha Inválida!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto f = shownLogin();
        typeInto(f->EdLogin, c.login);
        QTest::keyClick(f->EdLogin, Qt::Key_Return);
        if (c.knownOnEnter) {
            EXPECT_TRUE(f->EdSenha->hasFocus());
            EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Digite a senha e pressione enter"));
            EXPECT_EQ(f->helpColor(), QColor(Qt::black));
        } else {
            EXPECT_TRUE(f->EdLogin->hasFocus());
            EXPECT_EQ(f->EdLogin->selectedText(), f->EdLogin->text());
            EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Usuário não cadastrado"));
            EXPECT_EQ(f->helpColor(), QColor(Qt::red));
        }
        // The user may click into the password box without Enter.
        typeInto(f->EdSenha, c.password);
        QTest::keyClick(f->EdSenha, Qt::Key_Return);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->result(), 0);
        EXPECT_EQ(f->EdAjuda->text(), c.helpAfterClose);
    }
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(Login, EmptyLoginIsRefusedWithAWarning)
{
    seedUser(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    auto f = shownLogin();
    typeInto(f->EdSenha, QStringLiteral("SEGREDO"));
    f->close();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {QStringLiteral("Digite um Login")});
    EXPECT_EQ(dlg.last().caption, kCaptionAtencao);
    EXPECT_TRUE(f->EdLogin->hasFocus());
}

TEST_F(Login, PasswordIsCheckedWithTheCodeOfTheLoginInTheBoxAtTheCheck)
{
    // The same password text is stored differently for each user.
    const int a = seedUser(QStringLiteral("ANA"), QStringLiteral("COMUM"));
    const int b = seedUser(QStringLiteral("BETO"), QStringLiteral("BETO1"));
    ASSERT_NE(StoredPassword(QStringLiteral("COMUM"), a), StoredPassword(QStringLiteral("COMUM"), b));

    auto f = shownLogin();
    typeInto(f->EdLogin, QStringLiteral("ANA"));
    QTest::keyClick(f->EdLogin, Qt::Key_Return); // ANA found
    f->EdLogin->clear();
    typeInto(f->EdLogin, QStringLiteral("beto")); // changed without Enter
    typeInto(f->EdSenha, QStringLiteral("beto1"));
    QTest::keyClick(f->EdSenha, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    EXPECT_EQ(loggedLogin(), QStringLiteral("BETO"));
}

TEST_F(Login, OfTwoUsersSharingALoginTheOneWhosePasswordWasTypedIsLoggedIn)
{
    seedUser(QStringLiteral("DUPLO"), QStringLiteral("PRIMEIRA"));
    const int second = seedUser(QStringLiteral("DUPLO"), QStringLiteral("SEGUNDA"));
    auto f = shownLogin();
    typeInto(f->EdLogin, QStringLiteral("duplo"));
    QTest::keyClick(f->EdLogin, Qt::Key_Return);
    typeInto(f->EdSenha, QStringLiteral("segunda"));
    QTest::keyClick(f->EdSenha, Qt::Key_Return);
    ASSERT_EQ(f->result(), int(QDialog::Accepted));
    EXPECT_EQ(dm.QUsuarioLogado.fieldByName(QStringLiteral("CODUSUARIO")).asInteger(), second);
    // The rights are the second user's.
    EXPECT_FALSE(CheckAccess(dm, kUsuarios));
    EXPECT_EQ(committedRights(second), QStringList {QStringLiteral("USUARIOS=N")});
}

// Of two users sharing a login, only the accepted row is kept: moving in the
// logged user's dataset can never make the other (here an administrator) the
// current user.
TEST_F(Login, OnlyTheAcceptedRowOfASharedLoginIsKept)
{
    const int boss = seedUser(QStringLiteral("DUPLO"), QStringLiteral("CHEFE"), QStringLiteral("T"));
    const int clerk = seedUser(QStringLiteral("DUPLO"), QStringLiteral("CAIXA"));
    const struct
    {
        const char *password;
        int code;
        bool allowed;
    } cases[] = {{"caixa", clerk, false}, {"chefe", boss, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        auto f = shownLogin();
        logIn(f.get(), QStringLiteral("duplo"), QString::fromLatin1(c.password));
        ASSERT_EQ(f->result(), int(QDialog::Accepted));
        sql::Query &user = dm.QUsuarioLogado;
        EXPECT_EQ(user.recordCount(), 1);
        for (user.first(); !user.eof(); user.next())
            EXPECT_EQ(user.fieldByName(QStringLiteral("CODUSUARIO")).asInteger(), c.code);
        user.first();
        EXPECT_EQ(CheckAccess(dm, kUsuarios), c.allowed);
    }
}

TEST_F(Login, BytesZeroAndUndefinedSurviveInTheStoredPassword)
{
    // Code 191: 'A' becomes byte 0, 'Â' (0xC2) becomes 0x81, undefined in Windows-1252.
    const int code =
            seedUser(QStringLiteral("ZERO"), QStringLiteral("AÂB"), QStringLiteral("F"), QStringLiteral("A"), 191);
    EXPECT_EQ(committedPassword(code), QByteArray("\x00\x81\x01", 3));

    const struct
    {
        QString typed;
        bool accepted;
    } attempts[] = {{QStringLiteral("A"), false},
                    {QStringLiteral("AÂ"), false},
                    {QStringLiteral("AÂC"), false},
                    {QStringLiteral("aâb"), true}};
    for (const auto &t : attempts) {
        SCOPED_TRACE(t.typed.toStdString());
        auto f = shownLogin();
        logIn(f.get(), QStringLiteral("zero"), t.typed);
        EXPECT_EQ(f->result() == QDialog::Accepted, t.accepted);
    }
}

TEST_F(Login, WindowLooksAndKeys)
{
    seedUser(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    auto f = shownLogin();
    EXPECT_NEAR(f->windowOpacity(), 235.0 / 255.0, 0.005);
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(f->openingAnimation(), nullptr);
    EXPECT_EQ(f->openingAnimation()->duration(), 150);
    EXPECT_LT(f->width(), TFLogin::kWidth); // still growing
    QTRY_VERIFY_WITH_TIMEOUT(f->openingAnimation() == nullptr, 2000);
    EXPECT_EQ(f->size(), QSize(TFLogin::kWidth, TFLogin::kHeight));

    EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Digite o usuário e pressione enter"));
    EXPECT_EQ(f->BtnSair->text(), QStringLiteral("Sair-Esc"));
    EXPECT_EQ(f->EdSenha->echoMode(), QLineEdit::Password);

    // Capitals whatever is typed; Tab does not leave the login box.
    typeInto(f->EdLogin, QStringLiteral("maria çé"));
    EXPECT_EQ(f->EdLogin->text(), QStringLiteral("MARIA ÇÉ"));
    QTest::keyClick(f->EdLogin, Qt::Key_Tab);
    EXPECT_TRUE(f->EdLogin->hasFocus());

    // Entering each box sets its guidance in black.
    f->EdLogin->clear();
    typeInto(f->EdLogin, QStringLiteral("nobody"));
    QTest::keyClick(f->EdLogin, Qt::Key_Return);
    EXPECT_EQ(f->helpColor(), QColor(Qt::red));
    typeInto(f->EdSenha, QString());
    EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Digite a senha e pressione enter"));
    EXPECT_EQ(f->helpColor(), QColor(Qt::black));
    typeInto(f->EdLogin, QString());
    EXPECT_EQ(f->EdAjuda->text(), QStringLiteral("Digite o usuário e pressione enter"));
}

TEST_F(Login, UserAddedByTheAdminToolLogsIn)
{
    const int code = dbadmin::addUser(fdb.path(), QStringLiteral("joao"), QStringLiteral("Sênha1"), false);
    EXPECT_EQ(committedPassword(code), StoredPassword(QStringLiteral("SÊNHA1"), code));

    bool gate = false;
    driveModal<TFLogin>([&] { gate = LoginGate(dm); },
                        [&](TFLogin *f) { logIn(f, QStringLiteral("joao"), QStringLiteral("sênha1")); });
    EXPECT_TRUE(gate);
    EXPECT_EQ(loggedLogin(), QStringLiteral("JOAO"));

    // Its stored bytes are the program's, also 0 and 0x81: with code 191,
    // 'A' shifts to 0 and 'Â' to 0x81.
    exec(QStringLiteral("SET GENERATOR CODIGOS TO 190"));
    const int zero = dbadmin::addUser(fdb.path(), QStringLiteral("zero"), QStringLiteral("aâb"), false);
    ASSERT_EQ(zero, 191);
    EXPECT_EQ(committedPassword(zero), QByteArray("\x00\x81\x01", 3));
    auto f = std::make_unique<TFLogin>(dm);
    f->show();
    logIn(f.get(), QStringLiteral("zero"), QStringLiteral("aâb"));
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    EXPECT_EQ(loggedLogin(), QStringLiteral("ZERO"));
}

} // namespace
} // namespace admin::test
