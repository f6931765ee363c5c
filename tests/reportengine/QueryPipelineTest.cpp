// The pipeline over the data layer's datasets: the caller's dataset stays open
// and on its row after a report; what the run opened it closes; master-detail
// by field values over real queries.
#include "reportengine/Engine.h"
#include "FreshDatabase.h"
#include "Fixtures.h"
#include "reportengine/sql/QueryPipeline.h"

#include "sql/DataSource.h"
#include "sql/Query.h"
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;

TEST(QueryPipeline, LeavesTheCallersDatasetOpenOnItsRow)
{
    velmora::test::FreshDatabase fdb;
    sql::Query states(fdb.db(), fdb.tr());
    states.setSql(QStringLiteral("SELECT CODUF, SIGLA, DESCRICAO FROM UF ORDER BY SIGLA"));
    states.open();
    const int count = states.recordCount();
    ASSERT_GT(count, 5);
    states.setRecNo(3);
    const QVariant callerRow = states.fieldByName(QStringLiteral("SIGLA")).value();

    QueryPipeline pipe(QStringLiteral("CONTAS_RECEBER"), &states);
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("CONTAS_RECEBER");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("[CONTAS_RECEBER.SIGLA]"), 0, 0, 30, 5)});
    t.summary = band(BandKind::Summary, 5, {text(QStringLiteral("[Count(Report)] estados"), 0, 0, 50, 5)});
    Engine e(t, {&pipe});
    auto r = e.run();
    QStringList all = allLines(*r);
    EXPECT_EQ(all.size(), count + 1);
    EXPECT_EQ(all.last(), QStringLiteral("%1 estados").arg(count));
    EXPECT_TRUE(states.isActive()) << "the caller's dataset stays open";
    EXPECT_EQ(states.recNo(), 3);
    EXPECT_EQ(states.fieldByName(QStringLiteral("SIGLA")).value(), callerRow);

    // On the last row the caller stays on it, not past it.
    states.setRecNo(count - 1);
    Engine onLast(t, {&pipe});
    onLast.run();
    EXPECT_EQ(states.recNo(), count - 1);
    EXPECT_FALSE(states.eof());

    pipe.setCloseAtEnd(true);
    Engine again(t, {&pipe});
    EXPECT_EQ(allLines(*again.run()).size(), count + 1);
    EXPECT_FALSE(states.isActive());

    // Closed before the run: opened for it and closed after it.
    pipe.setCloseAtEnd(false);
    Engine third(t, {&pipe});
    EXPECT_EQ(allLines(*third.run()).size(), count + 1);
    EXPECT_FALSE(states.isActive());
}

TEST(QueryPipeline, FootersAndSummarySeeTheRowsTheyClose)
{
    velmora::test::FreshDatabase fdb;
    sql::Query states(fdb.db(), fdb.tr());
    states.setSql(QStringLiteral("SELECT SIGLA FROM UF ORDER BY SIGLA"));
    states.open();
    QStringList all;
    for (states.first(); !states.eof(); states.next())
        all << states.fieldByName(QStringLiteral("SIGLA")).value().toString();
    QueryPipeline pipe(QStringLiteral("UF"), &states);
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("UF");
    Group g;
    g.name = QStringLiteral("Letra");
    g.expression = QStringLiteral("Copy(UF.SIGLA, 1, 1)");
    g.footer = band(BandKind::GroupFooter, 5, {text(QStringLiteral("fim [UF.SIGLA] [Count(Group)]"), 0, 0, 50, 5)});
    t.data.groups.push_back(g);
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("[UF.SIGLA]"), 0, 0, 30, 5)});
    t.summary = band(BandKind::Summary, 5, {text(QStringLiteral("último [UF.SIGLA]"), 0, 0, 50, 5)});
    Engine e(t, {&pipe});
    QStringList got = allLines(*e.run());
    QStringList expected;
    for (int i = 0; i < all.size(); ++i) {
        expected << all[i];
        int count = 1;
        for (int j = i - 1; j >= 0 && all[j][0] == all[i][0]; --j)
            ++count;
        if (i + 1 == all.size() || all[i + 1][0] != all[i][0])
            expected << QStringLiteral("fim %1 %2").arg(all[i]).arg(count);
    }
    expected << QStringLiteral("último %1").arg(all.last());
    EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
}

TEST(QueryPipeline, MasterAndDetailLinkedByFieldValues)
{
    velmora::test::FreshDatabase fdb;
    sql::Query states(fdb.db(), fdb.tr());
    states.setSql(
            QStringLiteral("SELECT CODUF, SIGLA FROM UF WHERE CODUF IN (SELECT CODUF FROM CIDADES) ORDER BY SIGLA"));
    sql::Query cities(fdb.db(), fdb.tr());
    cities.setSql(QStringLiteral("SELECT CODUF, DESCRICAO FROM CIDADES ORDER BY CODCIDADE DESC"));
    QueryPipeline master(QStringLiteral("UF"), &states), detail(QStringLiteral("CIDADES"), &cities);
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("UF");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("UF [UF.SIGLA]"), 0, 0, 30, 5)});
    DataSection sub;
    sub.pipeline = QStringLiteral("CIDADES");
    sub.masterFields = sub.detailFields = QStringLiteral("CODUF");
    sub.detail = band(BandKind::Detail, 5, {text(QStringLiteral("- [CIDADES.DESCRICAO]"), 5, 0, 80, 5)});
    t.data.subDetails.push_back(sub);
    Engine e(t, {&master, &detail});
    QStringList all = allLines(*e.run());
    // Each state is followed by exactly its own cities.
    QString state;
    int listed = 0;
    for (const QString &l : all) {
        if (l.startsWith(QLatin1String("UF "))) {
            state = l.mid(3);
            continue;
        }
        ++listed;
        QVariant uf = fdb.scalar(
                QStringLiteral("SELECT U.SIGLA FROM CIDADES C JOIN UF U ON U.CODUF = C.CODUF WHERE C.DESCRICAO = '%1'")
                        .arg(l.mid(2).replace(QLatin1Char('\''), QStringLiteral("''"))));
        EXPECT_EQ(uf.toString().trimmed(), state.trimmed()) << l.toStdString();
    }
    EXPECT_EQ(listed, fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM CIDADES WHERE CODUF IS NOT NULL")).toInt());
}

// A query re-run by its master's data source and read only through fields
// ("DADOS_PESSOA", "Docs") follows the master row by row, also when the first
// master row has no detail row.
TEST(QueryPipeline, AQueryReadOnlyThroughFieldsFollowsItsMasterRowByRow)
{
    velmora::test::FreshDatabase fdb;
    fdb.exec(QStringLiteral("INSERT INTO UF (CODUF, DESCRICAO, SIGLA) VALUES (9001, 'Sem cidades 1', 'X1')"));
    fdb.exec(QStringLiteral("INSERT INTO UF (CODUF, DESCRICAO, SIGLA) VALUES (9002, 'Sem cidades 2', 'X2')"));
    sql::Query states(fdb.db(), fdb.tr());
    // States without cities first, so the detail is empty on the first master row.
    states.setSql(QStringLiteral("SELECT U.CODUF, U.SIGLA FROM UF U ORDER BY "
                                 "(SELECT COUNT(*) FROM CIDADES C WHERE C.CODUF = U.CODUF), U.SIGLA"));
    sql::DataSource dsStates(&states);
    sql::Query firstCity(fdb.db(), fdb.tr());
    firstCity.setSql(
            QStringLiteral("SELECT MIN(DESCRICAO) AS CIDADE FROM CIDADES WHERE CODUF = :CODUF HAVING COUNT(*) > 0"));
    firstCity.setMasterSource(&dsStates);
    QueryPipeline master(QStringLiteral("UF"), &states), detail(QStringLiteral("PRIMEIRA"), &firstCity);
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("UF");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("[UF.SIGLA]: [PRIMEIRA.CIDADE]"), 0, 0, 120, 5)});
    Engine e(t, {&master, &detail});
    const QStringList got = allLines(*e.run());

    states.open();
    QStringList expected;
    int withCity = 0;
    for (states.first(); !states.eof(); states.next()) {
        const QString sigla = states.fieldByName(QStringLiteral("SIGLA")).value().toString();
        const QString city = fdb.scalar(QStringLiteral("SELECT MIN(DESCRICAO) FROM CIDADES WHERE CODUF = %1")
                                                .arg(states.fieldByName(QStringLiteral("CODUF")).value().toInt()))
                                     .toString();
        withCity += city.isEmpty() ? 0 : 1;
        expected << sigla + QStringLiteral(": ") + city;
    }
    ASSERT_GT(withCity, 0);
    ASSERT_LT(withCity, expected.size()) << "the sample must start with a state without cities";
    EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
}
