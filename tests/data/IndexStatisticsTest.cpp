// Index statistics kept current: a database that grows after its indexes
// were made gets plans on them from the day's run at start, whichever
// workstation makes it, once a day.

#include <FreshDatabase.h>
#include <SampleData.h>
#include <DbAdmin.h>

#include "data/DailyStatistics.h"
#include "data/SchemaVersion.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using velmora::test::FreshDatabase;

// The client sheet's instalments of one client.
const QStringList kSheetInstalments {"SELECT C.*, PC.* FROM CONTRATOS C",
                                     "JOIN PARCELASCONTRATO PC ON (PC.CODCONTRATO = C.CODCONTRATO)",
                                     "WHERE C.CODPESSOA=:CODPESSOA"};

// The plan a new attachment makes (an attachment keeps the plans it made).
QString sheetPlan(const FreshDatabase &fdb)
{
    const auto db = fdb.connect();
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(kSheetInstalments);
    const QString plan = q.plan();
    tr.commit();
    return plan;
}

// The figure the optimizer reads for an instalment's contract.
double selectivity(FreshDatabase &fdb)
{
    const double v = fdb.scalar(QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES "
                                               "WHERE RDB$INDEX_NAME = 'FK_PARCELASCONTRATO_CONTRATOS'"))
                             .toDouble();
    fdb.commit();
    fdb.disconnect();
    return v;
}

const QStringList kEmbedded {QStringLiteral("user_name=SYSDBA")};
// Below some hundreds of clients the plans use the indexes whatever their figures say.
constexpr int kClientsForAStalePlan = 600;
const QDate kDay {2026, 12, 14};

// Clients, contracts and instalments written after the indexes were made, as
// a database grows from empty through the program.
void fill(FreshDatabase &fdb, int clients)
{
    dbadmin::addSampleData(fdb.db(), fdb.tr(), clients);
    fdb.disconnect();
}

int claims(FreshDatabase &fdb, const QDate &day)
{
    const int n = fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTATISTICAS_INDICES WHERE DIA = '%1'")
                                     .arg(day.toString(Qt::ISODate)))
                          .toInt();
    fdb.commit();
    fdb.disconnect();
    return n;
}

TEST(DailyStatistics, ADatabaseFilledAfterItsIndexesGetsPlansOnThemOncePerDay)
{
    FreshDatabase fdb;
    fill(fdb, kClientsForAStalePlan);
    EXPECT_EQ(selectivity(fdb), 0.0);
    const QString stale = sheetPlan(fdb);
    EXPECT_TRUE(stale.contains(QStringLiteral("PC NATURAL"))) << stale.toStdString();

    // Another workstation reading the instalments meanwhile does not stop it.
    const auto other = fdb.connect();
    sql::Transaction otherTr(*other);
    sql::Query reading(*other, otherTr);
    reading.setSql(QStringLiteral("SELECT * FROM PARCELASCONTRATO"));
    reading.open();
    ASSERT_FALSE(reading.isEmpty());

    EXPECT_EQ(dailystats::run(fdb.path(), kEmbedded, kDay, QStringLiteral("ESTACAO1")), dailystats::Outcome::Done);
    EXPECT_GT(selectivity(fdb), 0.0);
    const QString plan = sheetPlan(fdb);
    EXPECT_FALSE(plan.contains(QStringLiteral("NATURAL"))) << plan.toStdString();
    EXPECT_TRUE(plan.contains(QStringLiteral("PC INDEX"))) << plan.toStdString();
    reading.close();
    otherTr.commit();

    // The rest of the day's starts leave it.
    EXPECT_EQ(dailystats::run(fdb.path(), kEmbedded, kDay, QStringLiteral("ESTACAO2")),
              dailystats::Outcome::AlreadyToday);
    EXPECT_EQ(claims(fdb, kDay), 1);
    EXPECT_EQ(dailystats::run(fdb.path(), kEmbedded, kDay.addDays(1), QStringLiteral("ESTACAO2")),
              dailystats::Outcome::Done);
    EXPECT_EQ(claims(fdb, kDay.addDays(1)), 1);
}

TEST(DailyStatistics, AWorkstationAtItMeanwhileIsLeftToIt)
{
    FreshDatabase fdb;
    fill(fdb, 20);
    const auto first = fdb.connect();
    sql::Transaction firstTr(*first);
    sql::Query claim(*first, firstTr);
    claim.setSql(QStringLiteral("INSERT INTO ESTATISTICAS_INDICES (DIA, ESTACAO) VALUES (:DIA, 'ESTACAO1')"));
    claim.paramByName(QStringLiteral("DIA")).setValue(kDay);
    claim.execSql();

    EXPECT_EQ(dailystats::run(fdb.path(), kEmbedded, kDay, QStringLiteral("ESTACAO2")), dailystats::Outcome::Elsewhere);
    EXPECT_EQ(selectivity(fdb), 0.0);

    // The first one failed and left nothing: the next start does it.
    firstTr.rollback();
    EXPECT_EQ(dailystats::run(fdb.path(), kEmbedded, kDay, QStringLiteral("ESTACAO2")), dailystats::Outcome::Done);
    EXPECT_GT(selectivity(fdb), 0.0);
}

TEST(DailyStatistics, AnOlderDatabaseIsLeftAsItIs)
{
    const QString path = velmora::test::scratchPath();
    dbadmin::CreateOptions options;
    options.schemaVersion = schema::kStatisticsVersion - 1;
    options.readyReports = false;
    options.forcedWrites = false;
    dbadmin::createDatabase(path, options);
    EXPECT_EQ(dailystats::run(path, kEmbedded, kDay), dailystats::Outcome::Unavailable);
    QFile::remove(path);
}

TEST(DailyStatistics, AFailureIsThrown)
{
    EXPECT_THROW(dailystats::run(velmora::test::scratchPath(), kEmbedded, kDay), sql::Error);
}

} // namespace
