// Rights of the logged user to the guarded functions.
#include "AdminFixture.h"

#include "admin/UAccess.h"
#include "admin/ULogin.h"

namespace admin::test {
namespace {

class Access : public AdminFixture
{
protected:
    // Logged in as the login gate leaves it.
    void logIn(const QString &login) { dm.OpenLoggedUser(login); }
};

TEST_F(Access, FirstRefusalCreatesTheDeniedRowAndTheAdministratorsAllowanceCountsAtTheNextAttempt)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("X"));
    logIn(QStringLiteral("CAIXA"));

    EXPECT_FALSE(CheckAccess(dm, kUsuarios));
    EXPECT_EQ(committedRights(user), QStringList {QStringLiteral("USUARIOS=N")}); // committed at once
    EXPECT_FALSE(CheckAccess(dm, kUsuarios));
    EXPECT_EQ(committedRights(user), QStringList {QStringLiteral("USUARIOS=N")}); // no second row

    // The administrator allows it from another workstation; no new login.
    exec(QStringLiteral("UPDATE ACESSO SET STATUS = 'S' WHERE CODUSUARIO = %1").arg(user));
    EXPECT_TRUE(CheckAccess(dm, kUsuarios));
    // ... and withdraws it.
    exec(QStringLiteral("UPDATE ACESSO SET STATUS = 'N' WHERE CODUSUARIO = %1").arg(user));
    EXPECT_FALSE(CheckAccess(dm, kUsuarios));

    // Each function has its own row; other functions are untouched.
    EXPECT_FALSE(CheckAccess(dm, kReceberParcela));
    EXPECT_EQ(committedRights(user), (QStringList {QStringLiteral("RECEBER PARCELA=N"), QStringLiteral("USUARIOS=N")}));
}

TEST_F(Access, OnlyAnExactDescricaoWithStatusSAllows)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("X"));
    const struct
    {
        const char *stored;
        const char *status;
        bool allowed;
        QStringList after;
    } cases[] = {
            {"usuarios", "S", false, {"USUARIOS=N", "usuarios=S"}},
            {"Usuarios", "S", false, {"USUARIOS=N", "Usuarios=S"}},
            {"USUARIO", "S", false, {"USUARIO=S", "USUARIOS=N"}},
            {"USUARIOS", "S", true, {"USUARIOS=S"}},
            {"USUARIOS", "N", false, {"USUARIOS=N"}},
            {"USUARIOS", "", false, {"USUARIOS="}},
            {"USUARIOS", "s", false, {"USUARIOS=s"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.status);
        exec(QStringLiteral("DELETE FROM ACESSO"));
        seedRight(user, QString::fromLatin1(c.stored), QString::fromLatin1(c.status));
        logIn(QStringLiteral("CAIXA"));
        EXPECT_EQ(CheckAccess(dm, kUsuarios), c.allowed);
        EXPECT_EQ(committedRights(user), c.after);
    }
}

TEST_F(Access, AdministratorPassesAndNeverGetsRows)
{
    const int boss = seedUser(QStringLiteral("CHEFE"), QStringLiteral("X"), QStringLiteral("T"));
    seedRight(boss, kContasRecebidas, QStringLiteral("N")); // a refusal does not bind an administrator
    logIn(QStringLiteral("CHEFE"));
    for (const QString &name :
         {kGerarContasAReceber, kContasAReceber, kContasRecebidas, kRelContasRecebidas, kUsuarios, kReceberParcela})
        EXPECT_TRUE(CheckAccess(dm, name)) << name.toStdString();
    EXPECT_EQ(committedRights(boss), QStringList {QStringLiteral("CONTAS RECEBIDAS=N")});
}

TEST_F(Access, UsersWithoutTheAdministratorMarkAreOrdinary)
{
    for (const QString &adm : {QStringLiteral("F"), QString(), QStringLiteral("t"), QStringLiteral("S")}) {
        SCOPED_TRACE(adm.toStdString());
        exec(QStringLiteral("DELETE FROM ACESSO"));
        exec(QStringLiteral("DELETE FROM USUARIOS"));
        const int user = seedUser(QStringLiteral("COMUM"), QStringLiteral("X"), adm);
        logIn(QStringLiteral("COMUM"));
        EXPECT_FALSE(CheckAccess(dm, kGerarContasAReceber));
        EXPECT_EQ(committedRights(user), QStringList {QStringLiteral("GERAR CONTAS A RECEBER=N")});
    }
}

// A hard commit or rollback of its transaction closes the logged user's
// dataset. Once someone has logged in, that refuses every guarded function
// (even one the user holds); only a run whose gate found no active user stays
// open to everything.
TEST_F(Access, AClosedLoggedUserRefusesUnlessNobodyLoggedIn)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("X"));
    seedRight(user, kUsuarios, QStringLiteral("S"));
    logIn(QStringLiteral("CAIXA"));
    EXPECT_TRUE(CheckAccess(dm, kUsuarios));
    for (const bool commit : {true, false}) {
        logIn(QStringLiteral("CAIXA"));
        commit ? dm.TsCadastros.commit() : dm.TsCadastros.rollback();
        ASSERT_FALSE(dm.QUsuarioLogado.isActive());
        EXPECT_FALSE(CheckAccess(dm, kUsuarios)) << (commit ? "commit" : "rollback");
        EXPECT_FALSE(CheckAccess(dm, kContasAReceber)) << (commit ? "commit" : "rollback");
    }
    EXPECT_EQ(committedRights(user), QStringList {QStringLiteral("USUARIOS=S")});
}

TEST_F(Access, WithNobodyToLogInAClosedLoggedUserStillAllowsEverything)
{
    seedUser(QStringLiteral("ANTIGO"), QStringLiteral("X"), QStringLiteral("F"), QStringLiteral("I"));
    ASSERT_TRUE(LoginGate(dm));
    dm.TsCadastros.commit();
    ASSERT_FALSE(dm.QUsuarioLogado.isActive());
    for (const QString &name :
         {kGerarContasAReceber, kContasAReceber, kContasRecebidas, kRelContasRecebidas, kUsuarios, kReceberParcela})
        EXPECT_TRUE(CheckAccess(dm, name)) << name.toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM ACESSO")).toInt(), 0);
}

} // namespace
} // namespace admin::test
