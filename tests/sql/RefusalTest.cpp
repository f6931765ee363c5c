// The server's refusals, classified once by their codes: each statement that a
// user's save or delete can meet gives its own kind.
#include "TempDb.h"
#include "sql/Error.h"

namespace {

class Refusals : public TempDb
{
protected:
    void SetUp() override
    {
        TempDb::SetUp();
        ddl({"CREATE DOMAIN DSTATUS AS CHAR(1) CHECK (VALUE IN ('A', 'I'))",
             "CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(5) UNIQUE)",
             "CREATE TABLE FILHO (ID INTEGER NOT NULL PRIMARY KEY, PAI INTEGER REFERENCES PAI, "
             "STATUS DSTATUS, IDADE INTEGER CHECK (IDADE >= 0), SIGLA VARCHAR(3) CHARACTER SET ASCII)"});
        exec("INSERT INTO PAI VALUES (1, 'Ana')");
        exec("INSERT INTO FILHO (ID, PAI) VALUES (10, 1)");
    }

    sql::Error refusalOf(const QString &statement)
    {
        sql::Transaction t(*db);
        try {
            db->executeImmediate(statement, t);
        } catch (const sql::Error &e) {
            t.rollback();
            return e;
        }
        t.rollback();
        ADD_FAILURE() << "accepted: " << statement.toStdString();
        return sql::Error(QString());
    }
};

TEST_F(Refusals, EachDailyRefusalHasItsKind)
{
    struct Case
    {
        const char *statement;
        sql::Refusal kind;
    };
    const Case cases[] = {
            {"INSERT INTO FILHO (ID, PAI) VALUES (11, 99)", sql::Refusal::MissingParent},
            {"DELETE FROM PAI WHERE ID = 1", sql::Refusal::StillReferenced},
            {"INSERT INTO PAI (ID) VALUES (NULL)", sql::Refusal::InvalidValue},
            {"INSERT INTO FILHO (ID, STATUS) VALUES (12, 'X')", sql::Refusal::InvalidValue},
            {"INSERT INTO PAI VALUES (1, 'Bia')", sql::Refusal::Duplicate},
            {"INSERT INTO PAI VALUES (2, 'Ana')", sql::Refusal::Duplicate},
            {"INSERT INTO FILHO (ID, IDADE) VALUES (13, -1)", sql::Refusal::CheckFailed},
            {"INSERT INTO PAI VALUES (3, 'Carolina')", sql::Refusal::TextTooLong},
            {"INSERT INTO FILHO (ID, SIGLA) VALUES (14, 'Çã')", sql::Refusal::UnsupportedCharacter},
            {"SELECT NADA FROM PAI", sql::Refusal::None},
    };
    for (const Case &c : cases) {
        const sql::Error e = refusalOf(QString::fromUtf8(c.statement));
        EXPECT_EQ(int(e.refusal()), int(c.kind)) << c.statement << "\n" << e.message().toStdString();
    }
    EXPECT_EQ(int(sql::Error(QStringLiteral("sem códigos")).refusal()), int(sql::Refusal::None));
}

TEST_F(Refusals, ALockConflictIsOneToo)
{
    sql::Transaction first(*db);
    db->executeImmediate(QStringLiteral("UPDATE PAI SET NOME = 'Bia' WHERE ID = 1"), first);
    const sql::Error e = refusalOf(QStringLiteral("UPDATE PAI SET NOME = 'Cai' WHERE ID = 1"));
    EXPECT_TRUE(e.isLockConflict());
    EXPECT_EQ(int(e.refusal()), int(sql::Refusal::LockConflict));
    first.rollback();
}

// Every way the server says another transaction got to the row first, by code,
// as the server's status vector carries them.
TEST(RefusalCodes, EveryLostRaceForARowIsALockConflict)
{
    const long lostRaces[] = {
            335544336L, // deadlock
            335544451L, // update conflicts with concurrent update
            335544878L, // concurrent transaction number is N
            335544345L, // lock conflict on no wait transaction
            336527548L, // cannot update erased record (a committed delete won)
    };
    for (long code : lostRaces) {
        const sql::Error e(QStringLiteral("servidor"), QStringLiteral("40001"), {code});
        EXPECT_TRUE(e.isLockConflict()) << code;
        EXPECT_EQ(int(e.refusal()), int(sql::Refusal::LockConflict)) << code;
    }
    const sql::Error other(QStringLiteral("servidor"), QString(), {335544665L}); // unique key
    EXPECT_FALSE(other.isLockConflict());
}

} // namespace
