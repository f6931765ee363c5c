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

// After the copy is put back: the receipts and cash entries the damaged file
// shows and the copy lacks, to be typed again.
TEST(Salvage, EntriesMadeAfterTheCopyAreListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(20);
    safety::CopySettings settings;
    settings.folder = dir.filePath(QStringLiteral("copias"));
    const safety::CopyOutcome copy = safety::CopyMaker(fdb.path(), settings, sql::ServiceLogin {}).run();
    ASSERT_TRUE(copy.ok()) << qPrintable(copy.failure);
    fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (777001, "
                            "'2026-12-14', 123.45, 'DEPOIS DA CÓPIA', 'E', 'S')"));
    fdb.exec(QStringLiteral("INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO) SELECT "
                            "777002, MIN(CODPARCELACONTRATO), '2026-12-14', 50 FROM PARCELASCONTRATO"));
    fdb.commit();
    fdb.disconnect();
    const QString aside =
            safety::restoreInPlace(copy.file, fdb.path(), sql::ServiceLogin {}, QDateTime::currentDateTime());

    QStringList skipped;
    const QList<safety::LaterEntry> later =
            safety::entriesNotInCopy(aside, fdb.path(), {}, sql::ServiceLogin {}, &skipped);
    ASSERT_EQ(later.size(), 2);
    EXPECT_TRUE(skipped.isEmpty());
    EXPECT_EQ(later[0].kind, QStringLiteral("Recebimento"));
    EXPECT_EQ(later[0].code, 777002);
    EXPECT_EQ(later[0].date, QDate(2026, 12, 14));
    EXPECT_EQ(later[1].kind, QStringLiteral("Caixa"));
    EXPECT_EQ(later[1].what, QStringLiteral("DEPOIS DA CÓPIA"));
    EXPECT_EQ(later[1].amount, QStringLiteral("123.45"));

    // A damaged table is not read.
    const QList<safety::LaterEntry> some = safety::entriesNotInCopy(aside, fdb.path(), {QStringLiteral("RECEBIMENTOS")},
                                                                    sql::ServiceLogin {}, &skipped);
    ASSERT_EQ(some.size(), 1);
    EXPECT_EQ(some[0].kind, QStringLiteral("Caixa"));
    EXPECT_EQ(skipped, QStringList {QStringLiteral("RECEBIMENTOS")});
}
