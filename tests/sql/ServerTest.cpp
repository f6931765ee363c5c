// Several workstations meet only in a database on a server. These run against the
// server that scripts/test starts on 127.0.0.1 (VELMORA_TEST_SERVER and friends).
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "sql/UpdateSql.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

using namespace sql;

class Server : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString host = qEnvironmentVariable("VELMORA_TEST_SERVER");
        if (host.isEmpty()) GTEST_SKIP() << "VELMORA_TEST_SERVER is not set";
        password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        const QString dir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR", QStringLiteral("/tmp"));
        name = QStringLiteral("%1:%2/sql_%3_%4.fdb")
                       .arg(host, dir)
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate());
        Database::createDatabase(name, "SYSDBA", password);
        a = connectTo();
        b = connectTo();
        Transaction t(*a);
        a->executeImmediate("CREATE TABLE CONTA (ID INTEGER NOT NULL PRIMARY KEY, SALDO NUMERIC(18,2))", t);
        t.commit();
        a->executeImmediate("INSERT INTO CONTA VALUES (1, 10.50)", t);
        t.commit();
        up = UpdateSql::forTable("CONTA", {"ID", "SALDO"}, "ID");
    }
    void TearDown() override
    {
        if (name.isEmpty()) return;
        a.reset();
        b.reset();
        Database::dropDatabase(name, "SYSDBA", password);
    }
    std::unique_ptr<Database> connectTo()
    {
        auto db = std::make_unique<Database>();
        db->setDatabaseName(name);
        db->params() << "user_name=SYSDBA"
                     << "password=" + password;
        db->connect();
        return db;
    }
    std::unique_ptr<Query> contas(Database &db, Transaction &t)
    {
        auto q = std::make_unique<Query>(db, t);
        q->setSql("select * from CONTA order by ID");
        q->setUpdateObject(&up);
        q->open();
        return q;
    }

    QString name, password;
    std::unique_ptr<Database> a, b;
    UpdateSql up;
};

TEST_F(Server, ChangeCommittedByOneIsSeenByTheOthersReopen)
{
    Transaction ta(*a), tb(*b);
    auto qa = contas(*a, ta);
    auto qb = contas(*b, tb);
    qa->edit();
    qa->fieldByName("SALDO").setAsString("20,25");
    qa->post();
    qa->append();
    qa->fieldByName("ID").setValue(2);
    qa->fieldByName("SALDO").setAsString("1.5");
    qa->post();

    qb->close();
    qb->open();
    EXPECT_EQ(qb->recordCount(), 1);
    EXPECT_EQ(qb->fieldByName("SALDO").asString(), "10.50");

    ta.commitRetaining();
    EXPECT_TRUE(qa->isActive());
    qb->close();
    qb->open();
    EXPECT_EQ(qb->recordCount(), 2);
    EXPECT_EQ(qb->fieldByName("SALDO").asString(), "20.25");
}

TEST_F(Server, NoWaitConflictAcrossWorkstationsFailsAtOnceAndLosesNothing)
{
    Transaction ta(*a), tb(*b);
    auto qa = contas(*a, ta);
    auto qb = contas(*b, tb);
    qa->edit();
    qa->fieldByName("SALDO").setValue(11);
    qa->post();

    qb->edit();
    qb->fieldByName("SALDO").setAsString("99,99");
    try {
        qb->post();
        FAIL() << "the second workstation must get a conflict";
    } catch (const Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("deadlock")) << e.message().toStdString();
    }
    EXPECT_EQ(qb->state(), DatasetState::Edit);
    EXPECT_EQ(qb->fieldByName("SALDO").asString(), "99.99");

    ta.commitRetaining();
    qb->post();
    tb.commitRetaining();
    qa->close();
    qa->open();
    EXPECT_EQ(qa->fieldByName("SALDO").asString(), "99.99");
}
