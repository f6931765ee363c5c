// The user list's and the user record's work on the data module, without the
// windows: new, change, deactivate, the rights' switch, save and cancel.
#include "AdminFixture.h"

#include "admin/UserRecord.h"

namespace admin::test {
namespace {

class UserRecordTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        record.openList();
    }

    // The user `login` of the list in edit state, with its rights open.
    void change(const QString &login)
    {
        ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), login));
        ASSERT_TRUE(record.beginChange());
        record.openRights();
    }

    // What another workstation sees: the logins of the active users, in order.
    QStringList activeLogins()
    {
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("SELECT LOGIN FROM USUARIOS WHERE STATUS = 'A' ORDER BY LOGIN"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString();
        q.close();
        return out;
    }

    UserRecord record {dm};
};

TEST_F(UserRecordTest, ANewUserIsSavedWithItsPasswordShiftedByItsOwnCode)
{
    record.beginNew();
    const int code = dm.Qusuarios.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
    EXPECT_GT(code, 0);
    dm.Qusuarios.fieldByName(QStringLiteral("LOGIN")).setValue(QStringLiteral("ANA"));
    record.save(QStringLiteral("SENHA1"));
    EXPECT_EQ(committedPassword(code), StoredPassword(QStringLiteral("SENHA1"), code));
    EXPECT_EQ(activeLogins(), QStringList {QStringLiteral("ANA")});

    // The record shows it back as typed.
    record.openList();
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("ANA")));
    EXPECT_EQ(record.shownPassword(), QStringLiteral("SENHA1"));
}

TEST_F(UserRecordTest, SwitchedRightsAreCommittedBySaveAndUndoneByCancel)
{
    const int user = seedUser(QStringLiteral("CAIXA"), QStringLiteral("SENHA"));
    seedRight(user, QStringLiteral("CONTAS A RECEBER"), QStringLiteral("N"));
    seedRight(user, QStringLiteral("USUARIOS"), QStringLiteral("S"));
    const QStringList before = committedRights(user);
    record.openList();

    change(QStringLiteral("CAIXA"));
    for (int row : {0, 1}) {
        dm.QAcessoUsu.setRecNo(row);
        EXPECT_TRUE(record.switchCurrentRight());
    }
    EXPECT_EQ(committedRights(user), before); // applied, not committed
    record.cancel();
    EXPECT_EQ(committedRights(user), before);

    change(QStringLiteral("CAIXA"));
    dm.QAcessoUsu.setRecNo(0);
    EXPECT_TRUE(record.switchCurrentRight());
    record.save(QStringLiteral("SENHA"));
    EXPECT_EQ(committedRights(user),
              (QStringList {QStringLiteral("CONTAS A RECEBER=S"), QStringLiteral("USUARIOS=S")}));
    EXPECT_EQ(committedPassword(user), StoredPassword(QStringLiteral("SENHA"), user));
}

TEST_F(UserRecordTest, DeactivateTakesTheUserOffTheListAndNothingIsDoneOnAnEmptyList)
{
    seedUser(QStringLiteral("ANA"), QStringLiteral("SENHA"));
    seedUser(QStringLiteral("BIA"), QStringLiteral("SENHA"));
    record.openList();
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("ANA")));
    EXPECT_TRUE(record.deactivate());
    EXPECT_EQ(activeLogins(), QStringList {QStringLiteral("BIA")});
    EXPECT_FALSE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("ANA")));
    EXPECT_EQ(dm.Qusuarios.state(), sql::DatasetState::Browse);

    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("BIA")));
    EXPECT_TRUE(record.deactivate());
    EXPECT_TRUE(dm.Qusuarios.isEmpty());
    EXPECT_FALSE(record.beginChange());
    EXPECT_FALSE(record.deactivate());
    record.openRights();
    EXPECT_FALSE(record.switchCurrentRight());
    EXPECT_TRUE(record.shownPassword().isEmpty());
}

// A refused deactivation (the connection is gone) leaves the list browsing,
// and the failure reaches the caller.
TEST_F(UserRecordTest, ARefusedDeactivationIsThrownAndLeavesNothingHalfEdited)
{
    seedUser(QStringLiteral("ANA"), QStringLiteral("SENHA"));
    record.openList();
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("ANA")));
    velmora::test::cutOff(dm.Db);
    EXPECT_THROW(record.deactivate(), std::exception);
    EXPECT_NE(dm.Qusuarios.state(), sql::DatasetState::Edit);
}

} // namespace
} // namespace admin::test
