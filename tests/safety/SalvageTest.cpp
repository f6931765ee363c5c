// Salvage of a damaged database: the rows of undamaged pages come back
// unchanged, every index is active, the damaged file is left as it was; and
// the rows that keep an index from activating are set aside and listed.
#include "FreshDatabase.h"

#include "safety/AutoCopy.h"
#include "safety/Salvage.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Service.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace safety;
using velmora::test::FreshDatabase;

namespace {

std::unique_ptr<sql::Database> attach(const QString &path)
{
    auto db = std::make_unique<sql::Database>();
    db->setDatabaseName(path);
    db->params() << QStringLiteral("user_name=SYSDBA");
    db->connect();
    return db;
}

// Every row of a table, keyed by its first column, as text.
QMap<QString, QString> rowsOf(const QString &path, const QString &table)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(QStringLiteral("SELECT * FROM %1").arg(table));
    q.open();
    QMap<QString, QString> rows;
    for (; !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
        rows.insert(values.first(), values.join(QLatin1Char('|')));
    }
    q.close();
    tr.commit();
    db->disconnect();
    return rows;
}

qint64 scalar(const QString &path, const QString &select)
{
    auto db = attach(path);
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(select);
    q.open();
    const qint64 v = q.field(0).asLargeInt();
    q.close();
    tr.commit();
    db->disconnect();
    return v;
}

const QString kInactive = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");

} // namespace

TEST(Salvage, RecoversTheUndamagedRowsAndActivatesEveryIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(200);
    fdb.disconnect();
    const QString table = QStringLiteral("PARCELASCONTRATO");
    const QMap<QString, QString> before = rowsOf(fdb.path(), table);
    const QMap<QString, QString> clientsBefore = rowsOf(fdb.path(), QStringLiteral("PESSOAS"));
    ASSERT_GT(before.size(), 500);
    const qint64 dataPages = scalar(fdb.path(), QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P JOIN RDB$RELATIONS R "
                                                               "ON R.RDB$RELATION_ID = P.RDB$RELATION_ID WHERE "
                                                               "P.RDB$PAGE_TYPE = 4 AND R.RDB$RELATION_NAME = '") +
                                                        table + QLatin1Char('\''));
    ASSERT_GT(dataPages, 0);

    ASSERT_EQ(velmora::test::overwriteDataPages(fdb.path(), table, 2), 2);
    sql::Service check;
    ASSERT_GT(check.validate(fdb.path(), {}), 0) << "the damage must be real";
    const QByteArray damagedSum = fileSha256(fdb.path());

    const QString salvaged = dir.filePath(QStringLiteral("salvo.fdb"));
    const SalvageOutcome out = salvage(fdb.path(), salvaged, sql::ServiceLogin {});
    EXPECT_EQ(out.database, salvaged);
    EXPECT_EQ(fileSha256(fdb.path()), damagedSum); // the damaged file is kept as it was
    EXPECT_EQ(out.validationErrors, 0);
    EXPECT_TRUE(out.indexes.failed.isEmpty()) << qPrintable(out.indexes.failed.join(QLatin1Char('\n')));
    EXPECT_GT(out.indexes.activated.size(), 10);
    EXPECT_EQ(scalar(salvaged, kInactive), 0);

    // The undamaged rows, unchanged; at most two pages' worth lost.
    const QMap<QString, QString> after = rowsOf(salvaged, table);
    EXPECT_LT(after.size(), before.size());
    EXPECT_GE(after.size(), before.size() - 3 * before.size() / qMax<qint64>(1, dataPages) - 1);
    int changed = 0;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value()) ++changed;
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(out.rowsAfter.value(table), after.size());
    // Other tables whole.
    EXPECT_EQ(rowsOf(salvaged, QStringLiteral("PESSOAS")), clientsBefore);
    EXPECT_EQ(out.rowsAfter.value(QStringLiteral("PESSOAS")), clientsBefore.size());

    // Never over an existing database.
    EXPECT_THROW(salvage(fdb.path(), salvaged, sql::ServiceLogin {}), sql::Error);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(salvageSummary(out).contains(table));
}

// A restore without indexes takes in rows that break them; activation sets
// them aside and lists them.
TEST(Salvage, RowsThatBlockAnIndexAreSetAsideAndListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(20);
    fdb.disconnect();
    const QString backup = dir.filePath(QStringLiteral("b.gbk"));
    const QString loose = dir.filePath(QStringLiteral("sem-indices.fdb"));
    sql::Service svc;
    svc.backup(fdb.path(), backup, {});
    svc.restoreWithoutIndexes(backup, loose, {});
    ASSERT_GT(scalar(loose, kInactive), 0);
    const qint64 clients = scalar(loose, QStringLiteral("SELECT COUNT(*) FROM PESSOAS"));
    const qint64 first = scalar(loose, QStringLiteral("SELECT FIRST 1 CODPESSOA FROM BENEFICIARIOS GROUP BY 1 "
                                                      "ORDER BY COUNT(*) DESC"));
    const qint64 beneficiaries =
            scalar(loose, QStringLiteral("SELECT COUNT(*) FROM BENEFICIARIOS WHERE CODPESSOA = %1").arg(first));
    ASSERT_GT(beneficiaries, 0);
    {
        // A client twice under one key, and a beneficiary of a client that is not there.
        auto db = attach(loose);
        sql::Transaction tr(*db);
        db->executeImmediate(
                QStringLiteral("INSERT INTO PESSOAS SELECT * FROM PESSOAS WHERE CODPESSOA = %1").arg(first), tr);
        // The later of the two is the one set aside.
        db->executeImmediate(QStringLiteral("UPDATE PESSOAS P SET NOME = 'REPETIDO' WHERE CODPESSOA = %1 AND EXISTS "
                                            "(SELECT 1 FROM PESSOAS D WHERE D.CODPESSOA = P.CODPESSOA AND "
                                            "D.RDB$DB_KEY < P.RDB$DB_KEY)")
                                     .arg(first),
                             tr);
        db->executeImmediate(QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES "
                                            "(990001, 990000, 'ÓRFÃO')"),
                             tr);
        tr.commit();
        db->disconnect();
    }
    std::vector<QString> lines;
    const IndexRepair r = activateIndexes(loose, sql::ServiceLogin {}, [&](const QString &l) { lines.push_back(l); });
    EXPECT_TRUE(r.failed.isEmpty()) << qPrintable(r.failed.join(QLatin1Char('\n')));
    EXPECT_EQ(scalar(loose, kInactive), 0);
    EXPECT_EQ(scalar(loose, QStringLiteral("SELECT COUNT(*) FROM PESSOAS")), clients);
    // The good row sharing the duplicate's key keeps its beneficiaries.
    EXPECT_EQ(scalar(loose, QStringLiteral("SELECT COUNT(*) FROM BENEFICIARIOS WHERE CODPESSOA = %1").arg(first)),
              beneficiaries);
    // The tables' triggers are on again.
    EXPECT_EQ(scalar(loose, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                           "AND RDB$TRIGGER_INACTIVE = 1")),
              0);
    EXPECT_EQ(scalar(loose, QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE NOME = 'REPETIDO'")), 0);
    EXPECT_EQ(scalar(loose, QStringLiteral("SELECT COUNT(*) FROM BENEFICIARIOS WHERE CODPESSOA = 990000")), 0);
    ASSERT_EQ(r.rowsSetAside(), 2);
    QStringList tables;
    for (const SetAsideRows &s : r.setAside) {
        tables << s.table;
        ASSERT_EQ(s.rows.size(), 1);
        EXPECT_FALSE(s.reason.isEmpty());
    }
    tables.sort();
    EXPECT_EQ(tables, (QStringList {QStringLiteral("BENEFICIARIOS"), QStringLiteral("PESSOAS")}));
    for (const SetAsideRows &s : r.setAside)
        EXPECT_TRUE(s.rows[0].contains(s.table == QLatin1String("PESSOAS") ? QStringLiteral("REPETIDO")
                                                                           : QStringLiteral("ÓRFÃO")))
                << qPrintable(s.rows[0]);
}
