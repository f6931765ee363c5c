#include "TempDb.h"
#include "sql/DataSource.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/UpdateSql.h"

#include <QSignalSpy>

using namespace sql;

namespace {
const QStringList kPessoaCols {"CODPESSOA", "NOME", "CIDADE"};
}

class Dataset : public TempDb
{
protected:
    void SetUp() override
    {
        TempDb::SetUp();
        ddl({"CREATE TABLE PESSOA (CODPESSOA INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40) NOT NULL, CIDADE "
             "VARCHAR(30))",
             "CREATE GENERATOR GEN_PESSOA",
             "CREATE TABLE FONE (CODFONE INTEGER NOT NULL PRIMARY KEY, CODPESSOA INTEGER NOT NULL REFERENCES PESSOA, "
             "NUMERO VARCHAR(20))"});
        exec("INSERT INTO PESSOA VALUES (1, 'Ana', 'Recife')");
        exec("INSERT INTO PESSOA VALUES (2, 'Bruno', 'Natal')");
        exec("INSERT INTO PESSOA VALUES (3, 'Carla', NULL)");
        exec("INSERT INTO FONE VALUES (10, 1, '1111')");
        exec("INSERT INTO FONE VALUES (11, 1, '2222')");
        exec("INSERT INTO FONE VALUES (20, 2, '3333')");
        up = UpdateSql::forTable("PESSOA", kPessoaCols, "CODPESSOA");
    }

    // Names in PESSOA as a new transaction sees them now.
    QStringList committedNames()
    {
        Transaction t(*db);
        Query q(*db, t);
        q.setSql("select NOME from PESSOA order by CODPESSOA");
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }

    std::unique_ptr<Query> pessoas(Transaction &t)
    {
        auto q = std::make_unique<Query>(*db, t);
        q->setSql(QStringList {"select * from PESSOA", "order by CODPESSOA"});
        q->setUpdateObject(&up);
        q->open();
        return q;
    }

    UpdateSql up;
};

TEST_F(Dataset, TwoTransactionsOnOneConnectionSeeOnlyCommittedWork)
{
    Transaction ta(*db), tb(*db);
    auto qa = pessoas(ta);
    auto qb = pessoas(tb);
    qa->setRecNo(1);

    qa->append();
    qa->fieldByName("CODPESSOA").setValue(4);
    qa->fieldByName("NOME").setValue("Davi");
    qa->post();
    EXPECT_EQ(qa->recordCount(), 4);
    EXPECT_EQ(qb->recordCount(), 3);

    qa->setRecNo(1);
    ta.commitRetaining();
    ASSERT_TRUE(qa->isActive());
    EXPECT_EQ(qa->recNo(), 1);
    EXPECT_EQ(qa->fieldByName("NOME").asString(), "Bruno");
    qa->next(); // the cursor still works after the retaining commit
    EXPECT_EQ(qa->fieldByName("NOME").asString(), "Carla");

    qb->close();
    qb->open();
    EXPECT_EQ(qb->recordCount(), 4);

    qa->append();
    qa->fieldByName("CODPESSOA").setValue(5);
    qa->fieldByName("NOME").setValue("Eva");
    qa->post();
    qa->first();
    qa->edit();
    qa->fieldByName("NOME").setValue("Ana Maria");
    qa->post();
    ta.rollbackRetaining();
    EXPECT_TRUE(qa->isActive());
    EXPECT_EQ(committedNames(), (QStringList {"Ana", "Bruno", "Carla", "Davi"}));
}

TEST_F(Dataset, DisconnectCommitsWhatWasApplied)
{
    {
        Transaction t(*db);
        auto q = pessoas(t);
        q->append();
        q->fieldByName("CODPESSOA").setValue(9);
        q->fieldByName("NOME").setValue(QString("Ivo"));
        q->post();
        db->disconnect();
        EXPECT_FALSE(q->isActive());
        EXPECT_FALSE(t.inTransaction());
    }
    db->connect();
    EXPECT_EQ(committedNames().last(), "Ivo");
}

TEST_F(Dataset, HardCommitClosesOnlyItsOwnDatasets)
{
    Transaction ta(*db), tb(*db);
    auto qa = pessoas(ta);
    auto qb = pessoas(tb);
    qb->setRecNo(2);
    qa->edit();
    qa->fieldByName("NOME").setValue("Ana Paula");
    qa->post();
    ta.commit();
    EXPECT_FALSE(ta.inTransaction());
    EXPECT_FALSE(qa->isActive());
    EXPECT_TRUE(tb.inTransaction());
    ASSERT_TRUE(qb->isActive());
    EXPECT_EQ(qb->recNo(), 2);
    EXPECT_EQ(qb->fieldByName("NOME").asString(), "Carla");
    EXPECT_EQ(committedNames().first(), "Ana Paula");
    qa->open(); // the transaction starts again on demand
    EXPECT_TRUE(ta.inTransaction());
    EXPECT_EQ(qa->fieldByName("NOME").asString(), "Ana Paula");
}

TEST_F(Dataset, LockConflictFailsAtOnceAndLosesNothing)
{
    Transaction ta(*db), tb(*db);
    auto qa = pessoas(ta);
    auto qb = pessoas(tb);
    qa->edit();
    qa->fieldByName("CIDADE").setValue("Olinda");
    qa->post();

    qb->edit();
    qb->fieldByName("NOME").setValue("Ana B");
    try {
        qb->post();
        FAIL() << "post over an uncommitted change should fail";
    } catch (const Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        EXPECT_EQ(e.sqlState(), "40001");
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update")) << e.message().toStdString();
    }
    EXPECT_EQ(qb->state(), DatasetState::Edit);
    EXPECT_EQ(qb->fieldByName("NOME").asString(), "Ana B");

    // Once the other change is committed, saving the row as read would put the old
    // city back: refused, with the typed name kept; cancelling shows the new city.
    ta.commitRetaining();
    try {
        qb->post();
        FAIL() << "post over a committed change must be refused";
    } catch (const Error &e) {
        EXPECT_TRUE(e.isChangedElsewhere()) << e.message().toStdString();
    }
    EXPECT_EQ(qb->state(), DatasetState::Edit);
    EXPECT_EQ(qb->fieldByName("NOME").asString(), "Ana B");
    qb->cancel();
    EXPECT_EQ(qb->fieldByName("CIDADE").asString(), "Olinda");
    qb->edit();
    qb->fieldByName("NOME").setValue("Ana B");
    qb->post();
    EXPECT_EQ(qb->state(), DatasetState::Browse);
    tb.commitRetaining();
    qb->close();
    qb->open();
    EXPECT_EQ(qb->fieldByName("NOME").asString(), "Ana B");
    EXPECT_EQ(qb->fieldByName("CIDADE").asString(), "Olinda");
}

TEST_F(Dataset, GeneratorGivesTheKeyAtRowCreationAndCancelLeavesAGap)
{
    Transaction t(*db);
    auto q = pessoas(t);
    q->setGenerator("GEN_PESSOA", "CODPESSOA");
    int seen = -1;
    q->afterInsert = [&](Query &ds) { seen = ds.fieldByName("CODPESSOA").asInteger(); };
    exec("SET GENERATOR GEN_PESSOA TO 100");

    q->append();
    EXPECT_EQ(q->state(), DatasetState::Insert);
    EXPECT_EQ(q->fieldByName("CODPESSOA").asInteger(), 101);
    EXPECT_EQ(seen, 101); // the key is there before the AfterInsert rule runs
    q->cancel();
    EXPECT_EQ(q->recordCount(), 3);

    q->setRecNo(1);
    q->insert();
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->fieldByName("CODPESSOA").asInteger(), 102);
    q->fieldByName("NOME").setValue("Beto");
    q->post();
    t.commitRetaining();

    Transaction other(*db);
    Query check(*db, other);
    check.setSql("select CODPESSOA from PESSOA where CODPESSOA > 100");
    check.open();
    EXPECT_EQ(check.recordCount(), 1);
    EXPECT_EQ(check.field(0).asInteger(), 102);
}

TEST_F(Dataset, DetailFollowsTheMastersCurrentRow)
{
    Transaction t(*db);
    auto master = pessoas(t);
    DataSource ds(master.get());
    Query fones(*db, t);
    fones.setSql(QStringList {"select * from FONE", "WHERE CODPESSOA=:CODPESSOA", "order by CODFONE"});
    fones.setMasterSource(&ds);
    fones.open();
    auto numbers = [&] {
        QStringList out;
        for (int r = 0; r < fones.recordCount(); ++r)
            out << fones.valueAt(r, fones.fieldByName("NUMERO").index()).toString();
        return out;
    };
    EXPECT_EQ(numbers(), (QStringList {"1111", "2222"}));
    master->next();
    EXPECT_EQ(numbers(), (QStringList {"3333"}));
    master->next();
    EXPECT_TRUE(numbers().isEmpty());
    ASSERT_TRUE(master->locate("NOME", "Ana"));
    EXPECT_EQ(numbers(), (QStringList {"1111", "2222"}));

    // A new master row (key from the generator) gives an empty detail on the new key.
    exec("SET GENERATOR GEN_PESSOA TO 50");
    master->setGenerator("GEN_PESSOA", "CODPESSOA");
    master->append();
    EXPECT_TRUE(numbers().isEmpty());
    EXPECT_EQ(fones.paramByName("CODPESSOA").value(), master->fieldByName("CODPESSOA").value());
}

TEST_F(Dataset, NamedParametersReplacedSqlAndUnknownNames)
{
    Transaction t(*db);
    Query q(*db, t);
    q.setSql(QStringList {"select NOME from PESSOA", "where (CODPESSOA = :COD or CODPESSOA = :COD + 1)",
                          "and NOME <> ':COD' -- :IGNORED", "order by 1"});
    EXPECT_EQ(q.paramNames(), QStringList {"COD"});
    q.paramByName("cod").setValue(1);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_THROW(q.paramByName("IGNORED"), Error);

    // The SQL is replaced at run time through the list of lines.
    q.close();
    q.sql().clear();
    q.sql() << "select NOME from PESSOA"
            << "where NOME starting with :INICIO";
    q.paramByName("INICIO").setValue(QString("Car"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0).asString(), "Carla");

    // A typed text with quotes is a value, never SQL.
    q.close();
    q.paramByName("INICIO").setValue(QString("x' or '1'='1"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

// Field names are looked up once per query shape: a lookup must follow the
// SQL when its lines are replaced or edited in place, and a lookup field
// added later.
TEST_F(Dataset, FieldsByNameFollowTheSqlAsItChanges)
{
    Transaction t(*db);
    Query q(*db, t);
    q.setSql("select CODPESSOA, NOME from PESSOA where CODPESSOA = 1");
    q.open();
    EXPECT_EQ(q.fieldByName("nome").asString(), "Ana");
    EXPECT_EQ(q.findField("CIDADE"), nullptr);
    EXPECT_EQ(q.fieldByName("NOME").index(), 1);

    q.close();
    q.sql()[0] = "select CIDADE, NOME, CODPESSOA from PESSOA where CODPESSOA = 1"; // edited in place
    q.open();
    ASSERT_NE(q.findField("CIDADE"), nullptr);
    EXPECT_EQ(q.fieldByName("CIDADE").asString(), "Recife");
    EXPECT_EQ(q.fieldByName("NOME").index(), 1);
    EXPECT_EQ(q.fieldByName("codpessoa").index(), 2);

    q.close();
    q.setSql("select CODPESSOA from PESSOA where CODPESSOA = 2");
    q.open();
    EXPECT_EQ(q.findField("NOME"), nullptr);
    EXPECT_EQ(q.findField("CIDADE"), nullptr);
    auto p = pessoas(t);
    EXPECT_EQ(q.findField("LKNOME"), nullptr);
    q.addLookupField("LKNOME", "CODPESSOA", *p, "CODPESSOA", "NOME");
    ASSERT_NE(q.findField("lknome"), nullptr);
    EXPECT_EQ(q.fieldByName("LKNOME").value().toString(), "Bruno");
}

TEST_F(Dataset, KeyChangedOnTheClientIsFoundByItsOldValue)
{
    Transaction t(*db);
    auto q = pessoas(t);
    ASSERT_TRUE(q->locate("CODPESSOA", 3));
    q->edit();
    q->fieldByName("CODPESSOA").setValue(30);
    EXPECT_EQ(q->fieldByName("CODPESSOA").oldValue().toInt(), 3);
    q->post();
    t.commitRetaining();
    q->close();
    q->open();
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_FALSE(q->locate("CODPESSOA", 3));
    ASSERT_TRUE(q->locate("CODPESSOA", 30));
    EXPECT_EQ(q->fieldByName("NOME").asString(), "Carla");
}

TEST_F(Dataset, RefusedPostKeepsTheUsersValuesAndPostsAfterCorrection)
{
    Transaction t(*db);
    auto q = pessoas(t);
    QSignalSpy states(q.get(), &Query::stateChanged);
    q->append();
    q->fieldByName("CODPESSOA").setValue(7);
    q->fieldByName("CIDADE").setValue(QString("Caruaru"));
    try {
        q->post();
        FAIL() << "NOT NULL should refuse the row";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("NOME")) << e.message().toStdString();
        EXPECT_FALSE(e.sqlState().isEmpty());
    }
    EXPECT_EQ(q->state(), DatasetState::Insert);
    EXPECT_EQ(q->fieldByName("CODPESSOA").asInteger(), 7);
    EXPECT_EQ(q->fieldByName("CIDADE").asString(), "Caruaru");
    q->fieldByName("NOME").setValue(QString("Gil"));
    q->post();
    EXPECT_EQ(q->state(), DatasetState::Browse);
    t.commitRetaining();
    EXPECT_EQ(committedNames().last(), "Gil");

    // Editing a row with a duplicate key: refused, still editing.
    q->first();
    q->edit();
    q->fieldByName("CODPESSOA").setValue(2);
    EXPECT_THROW(q->post(), Error);
    EXPECT_EQ(q->state(), DatasetState::Edit);
    q->cancel();
    EXPECT_EQ(q->fieldByName("CODPESSOA").asInteger(), 1);
}

TEST_F(Dataset, DeleteAppliesAtOnceAndARefusedDeleteKeepsTheRow)
{
    Transaction t(*db);
    auto q = pessoas(t);
    EXPECT_THROW(q->deleteRecord(), Error); // Ana has phones: the foreign key refuses
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_EQ(q->fieldByName("NOME").asString(), "Ana");

    ASSERT_TRUE(q->locate("NOME", "Carla"));
    bool after = false;
    q->afterDelete = [&](Query &) { after = true; };
    q->deleteRecord();
    EXPECT_TRUE(after);
    EXPECT_EQ(q->recordCount(), 2);
    t.commitRetaining();
    EXPECT_EQ(committedNames(), (QStringList {"Ana", "Bruno"}));
}

TEST_F(Dataset, ModifyOfARowGoneFromTheServerIsNotReportedAsSaved)
{
    Transaction ta(*db);
    auto q = pessoas(ta);
    exec("DELETE FROM FONE WHERE CODPESSOA = 1");
    exec("DELETE FROM PESSOA WHERE CODPESSOA = 1");
    q->edit();
    q->fieldByName("NOME").setValue(QString("Ana X"));
    EXPECT_THROW(q->post(), Error);
    EXPECT_EQ(q->state(), DatasetState::Edit);
}

TEST_F(Dataset, CachedUpdatesWaitForApplyUpdates)
{
    Transaction t(*db);
    auto q = pessoas(t);
    q->setApplyOnPost(false);
    q->edit();
    q->fieldByName("NOME").setValue(QString("Ana C"));
    q->post();
    EXPECT_TRUE(q->updatesPending());
    t.commitRetaining();
    EXPECT_EQ(committedNames().first(), "Ana");
    q->applyUpdates();
    EXPECT_FALSE(q->updatesPending());
    t.commitRetaining();
    EXPECT_EQ(committedNames().first(), "Ana C");
}

TEST_F(Dataset, RowsAreFetchedOnDemandAndStatementsReused)
{
    ddl({"CREATE TABLE MANY (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20))"});
    exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
         "INSERT INTO MANY VALUES (:I, 'row ' || :I); I = I + 1; END END");
    Transaction t(*db);
    Query q(*db, t);
    q.setSql("select * from MANY order by ID");
    QSignalSpy fetched(&q, &Query::rowsFetched);
    q.open();
    EXPECT_LT(q.fetchedCount(), 500);
    q.next();
    q.next();
    ASSERT_FALSE(fetched.isEmpty()); // grids learn about rows fetched while moving
    EXPECT_EQ(fetched.last().at(1).toInt(), q.fetchedCount() - 1);
    q.first();
    t.commitRetaining(); // an unfinished cursor survives retaining commits and rollbacks
    t.rollbackRetaining();
    EXPECT_EQ(q.valueAt(300, 1).toString(), "row 300");
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_LT(q.fetchedCount(), 500);
    EXPECT_EQ(q.recordCount(), 500);
    q.last();
    EXPECT_EQ(q.field(0).asInteger(), 499);
    EXPECT_TRUE(q.eof());

    const int prepared = db->preparedStatementCount();
    for (int i = 0; i < 3; ++i) {
        q.close();
        q.open();
    }
    auto p = pessoas(t);
    const int withUpdates = db->preparedStatementCount();
    for (int i = 0; i < 3; ++i) {
        p->edit();
        p->fieldByName("NOME").setValue(QString("Ana %1").arg(i));
        p->post();
    }
    EXPECT_EQ(withUpdates, prepared + 1);
    EXPECT_EQ(db->preparedStatementCount(), withUpdates + 1); // the modify statement, once

    // SQL with pasted keys does not grow the cache without bound.
    Query one(*db, t);
    for (int i = 0; i < 260; ++i) {
        one.setSql(QStringLiteral("select TXT from MANY where ID = %1").arg(i));
        one.open();
        EXPECT_EQ(one.field(0).asString(), QStringLiteral("row %1").arg(i));
        one.close();
    }
    EXPECT_LE(db->preparedStatementCount(), 200);
    EXPECT_EQ(p->fieldByName("NOME").asString(), "Ana 2"); // statements in use survive
    p->edit();
    p->fieldByName("NOME").setValue(QString("Ana 3"));
    p->post();
}

TEST_F(Dataset, EditingOutsideEditModeAndUnknownFieldsAreClearErrors)
{
    Transaction t(*db);
    auto q = pessoas(t);
    EXPECT_THROW(q->fieldByName("NOME").setValue(QString("x")), Error);
    EXPECT_THROW(q->fieldByName("NAO_EXISTE"), Error);
    EXPECT_EQ(q->findField("NAO_EXISTE"), nullptr);
    q->edit();
    EXPECT_THROW(q->fieldByName("CODPESSOA").setAsString("abc"), Error);
    EXPECT_EQ(q->fieldByName("CODPESSOA").asInteger(), 1);
}

TEST_F(Dataset, LookupFieldAndSignalsForGrids)
{
    Transaction t(*db);
    Query fones(*db, t);
    fones.setSql("select * from FONE order by CODFONE");
    auto p = pessoas(t);
    fones.open();
    Field &nome = fones.addLookupField("LKNOME", "CODPESSOA", *p, "CODPESSOA", "NOME");
    EXPECT_TRUE(nome.isLookup());
    EXPECT_EQ(nome.value().toString(), "Ana");
    EXPECT_EQ(fones.displayTextAt(2, nome.index()), "Bruno");
    EXPECT_EQ(p->recNo(), 0); // the lookup does not move its dataset

    QSignalSpy inserted(&fones, &Query::rowsInserted), removed(&fones, &Query::rowRemoved),
            changed(&fones, &Query::rowValuesChanged);
    fones.append();
    fones.fieldByName("NUMERO").setValue(QString("9"));
    fones.cancel();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_GE(changed.count(), 1);
}
