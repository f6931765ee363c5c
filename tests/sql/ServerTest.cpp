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
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server to reach: VELMORA_TEST_SERVER is not set (scripts/test starts one when "
                            "run as root)";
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

    // A's change is committed now: B's save would overwrite it unseen, so it is
    // refused; B cancels, sees A's value and saves again over it knowingly.
    ta.commitRetaining();
    EXPECT_THROW(qb->post(), Error);
    EXPECT_EQ(qb->fieldByName("SALDO").asString(), "99.99");
    qb->cancel();
    EXPECT_EQ(qb->fieldByName("SALDO").asString(), "11.00");
    qb->edit();
    qb->fieldByName("SALDO").setAsString("99,99");
    qb->post();
    tb.commitRetaining();
    qa->close();
    qa->open();
    EXPECT_EQ(qa->fieldByName("SALDO").asString(), "99.99");
}

// A record with a column of every kind the program writes, as two workstations
// see it.
class ServerRecord : public Server
{
protected:
    void SetUp() override
    {
        Server::SetUp();
        if (name.isEmpty()) return;
        Transaction t(*a);
        a->executeImmediate("CREATE TABLE FICHA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), SIGLA CHAR(2), "
                            "NASC DATE, TAXA DOUBLE PRECISION, VALOR NUMERIC(18,2), OBS BLOB SUB_TYPE 0, "
                            "NOTA BLOB SUB_TYPE 1, SENHA VARCHAR(15) CHARACTER SET OCTETS)",
                            t);
        t.commit();
        ficha = UpdateSql::forTable("FICHA", {"ID", "NOME", "SIGLA", "NASC", "TAXA", "VALOR", "OBS", "NOTA", "SENHA"},
                                    "ID");
        reset();
    }

    // The row as both workstations first read it: awkward values and a null.
    void reset()
    {
        Transaction t(*a);
        Query q(*a, t);
        q.setSql("delete from FICHA");
        q.execSql();
        q.setSql("insert into FICHA values (1, :NOME, 'AB', '2000-01-31', :TAXA, 10.50, :OBS, NULL, :SENHA)");
        q.paramByName("NOME").setValue(QString::fromUtf8("João Três"));
        q.paramByName("TAXA").setValue(0.1 + 0.2);
        q.paramByName("OBS").setValue(QString::fromUtf8("Observação: ").repeated(400));
        q.paramByName("SENHA").setValue(QByteArray("\x00\xff\x41", 3));
        q.execSql();
        t.commit();
    }

    std::unique_ptr<Query> fichas(Database &db, Transaction &t)
    {
        auto q = std::make_unique<Query>(db, t);
        q->setSql("select * from FICHA order by ID");
        q->setUpdateObject(&ficha);
        q->open();
        return q;
    }

    // Runs one statement at workstation B and commits it.
    void changeAtB(const QString &statement)
    {
        Transaction t(*b);
        b->executeImmediate(statement, t);
        t.commit();
    }

    QString committedNome()
    {
        Transaction t(*b);
        Query q(*b, t);
        q.setSql("select NOME from FICHA where ID = 1");
        q.open();
        return q.field(0).asString();
    }

    UpdateSql ficha;
};

// The lost update of two workstations: B saves a change, then A saves the row it
// read before. A is refused, nothing is written, A keeps what was typed, and
// cancelling shows B's version.
TEST_F(ServerRecord, SavingOverAChangeMadeAtAnotherWorkstationIsRefused)
{
    struct Case
    {
        const char *change;
        const char *column;
        const char *seenAfterCancel;
    };
    const Case cases[] = {
            {"update FICHA set NOME = 'Maria'", "NOME", "Maria"},
            {"update FICHA set SIGLA = 'AC'", "SIGLA", "AC"},
            {"update FICHA set NASC = NULL", "NASC", ""},
            {"update FICHA set TAXA = 0.3", "TAXA", "0.3"},
            {"update FICHA set VALOR = 10.51", "VALOR", "10.51"},
            {"update FICHA set OBS = OBS || '!'", "OBS", nullptr},
            {"update FICHA set NOTA = 'nova nota'", "NOTA", "nova nota"},
            {"update FICHA set SENHA = 'x'", "SENHA", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        reset();
        Transaction ta(*a);
        auto qa = fichas(*a, ta);
        changeAtB(QString::fromLatin1(c.change));

        qa->edit();
        qa->fieldByName("NOME").setValue("Digitado em A");
        try {
            qa->post();
            ADD_FAILURE() << "A's save must be refused";
        } catch (const Error &e) {
            EXPECT_TRUE(e.isChangedElsewhere());
            EXPECT_FALSE(e.isLockConflict());
            EXPECT_EQ(e.message(), QString::fromUtf8(kChangedElsewhereMessage));
        }
        EXPECT_EQ(qa->state(), DatasetState::Edit);
        EXPECT_EQ(qa->fieldByName("NOME").asString(), "Digitado em A");
        ta.commitRetaining();
        EXPECT_NE(committedNome(), "Digitado em A");

        qa->cancel();
        if (c.seenAfterCancel)
            EXPECT_EQ(qa->fieldByName(c.column).asString(), QString::fromUtf8(c.seenAfterCancel));
        else
            EXPECT_TRUE(qa->fieldByName(c.column).asString().endsWith("!"));
        // Having seen B's version, A saves over it.
        qa->edit();
        qa->fieldByName("NOME").setValue("Digitado em A");
        qa->post();
        ta.commitRetaining();
        EXPECT_EQ(committedNome(), "Digitado em A");
    }
}

// Rows nobody else touched save as before, nulls, blobs and inexact doubles
// included, again and again from the values the row cache holds.
TEST_F(ServerRecord, UntouchedRowsSaveWithoutFalseAlarms)
{
    Transaction ta(*a);
    auto qa = fichas(*a, ta);
    for (const char *nome : {"Um", "Dois", "Três"}) {
        qa->edit();
        qa->fieldByName("NOME").setValue(QString::fromUtf8(nome));
        qa->post();
    }
    qa->edit();
    qa->fieldByName("OBS").setValue(QString());
    qa->fieldByName("TAXA").setAsString("1,1");
    qa->post();
    qa->edit();
    qa->fieldByName("NOTA").setValue(QString::fromUtf8("€ nota"));
    qa->post();
    ta.commitRetaining();
    EXPECT_EQ(committedNome(), QString::fromUtf8("Três"));

    // A change at B to another row does not disturb A either.
    changeAtB("insert into FICHA (ID, NOME) values (2, 'Outra')");
    changeAtB("update FICHA set NOME = 'Mudou' where ID = 2");
    qa->edit();
    qa->fieldByName("NOME").setValue("Quatro");
    qa->post();
    ta.commitRetaining();
    EXPECT_EQ(committedNome(), "Quatro");
}

// A row deleted at B: A's save is refused the same way, and cancelling takes the
// row out of A's list.
TEST_F(ServerRecord, SavingARowDeletedAtAnotherWorkstationIsRefused)
{
    Transaction ta(*a);
    auto qa = fichas(*a, ta);
    changeAtB("delete from FICHA");
    qa->edit();
    qa->fieldByName("NOME").setValue("Digitado em A");
    try {
        qa->post();
        FAIL() << "A's save must be refused";
    } catch (const Error &e) {
        EXPECT_TRUE(e.isChangedElsewhere());
    }
    EXPECT_EQ(qa->fieldByName("NOME").asString(), "Digitado em A");
    qa->cancel();
    EXPECT_EQ(qa->recordCount(), 0);
    EXPECT_EQ(qa->state(), DatasetState::Browse);

    // Deleting it again is refused with the same text.
    ta.commitRetaining();
    reset();
    Transaction tc(*a);
    auto qc = fichas(*a, tc);
    changeAtB("delete from FICHA");
    try {
        qc->deleteRecord();
        FAIL() << "deleting a row that is gone must not look done";
    } catch (const Error &e) {
        EXPECT_TRUE(e.isChangedElsewhere());
    }
}
