// A DbGrid over a real dataset exports its typed values: money as the money
// routine shows it, NUMERIC with its places, dates, nulls as nothing, and the
// rows the grid has not fetched yet.

#include "widgets/DbGrid.h"
#include "widgets/GridExport.h"

#include "FreshDatabase.h"
#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Query.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GridExportDbTest : public ::testing::Test
{
protected:
    void open(const QString &sql)
    {
        query = std::make_unique<sql::Query>(fdb.db(), fdb.tr());
        query->setSql(sql);
        query->open();
        source.setDataSet(query.get());
        grid.setDataSource(&source);
    }
    QByteArray exported(GridExport::Progress progress = {})
    {
        const QString path = dir.filePath(QStringLiteral("lista.csv"));
        GridExport exporter = GridExport::ofView(&grid);
        exporter.setProgress(std::move(progress));
        const GridExport::Result r = exporter.write(path, GridExport::Format::Csv);
        EXPECT_EQ(r.status, GridExport::Status::Done) << r.error.toStdString();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    velmora::test::FreshDatabase fdb;
    std::unique_ptr<sql::Query> query;
    sql::DataSource source;
    DbGrid grid;
    QTemporaryDir dir;
};

TEST_F(GridExportDbTest, TypedValuesOfTheDataset)
{
    open(QString::fromUtf8(
            "SELECT CAST(1 AS INTEGER) AS COD, CAST('A\xC3\xA7\xC3\xA3o; \"x\"' AS VARCHAR(30)) AS NOME, "
            "CAST(-1234.5 AS NUMERIC(18,4)) AS VALOR, CAST('2025-12-31' AS DATE) AS VENC, "
            "CAST(NULL AS NUMERIC(18,2)) AS PAGO, CAST(1234.5 AS NUMERIC(18,2)) AS PERC, "
            "CAST('2025-01-02 03:04:05' AS TIMESTAMP) AS QUANDO FROM RDB$DATABASE "
            "UNION ALL SELECT 2, NULL, 2.675, NULL, 0.004, -7.77, NULL FROM RDB$DATABASE"));
    query->fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("R$ ###,##0.00"));
    query->fieldByName(QStringLiteral("PAGO")).setDisplayFormat(QStringLiteral("###,##0.00"));
    query->fieldByName(QStringLiteral("NOME")).setDisplayLabel(QStringLiteral("Nome"));
    grid.dataModel()->reset();
    grid.setColumnHidden(0, true); // COD
    grid.horizontalHeader()->moveSection(6, 1); // QUANDO second
    EXPECT_EQ(exported().toStdString(),
              std::string("\xEF\xBB\xBF"
                          "QUANDO;Nome;VALOR;VENC;PAGO;PERC\r\n"
                          "02/01/2025 03:04:05;\"A\xC3\xA7\xC3\xA3o; \"\"x\"\"\";-1.234,50;31/12/2025;;1.234,50\r\n"
                          ";;2,68;;0,00;-7,77\r\n"));
}

TEST_F(GridExportDbTest, RowsNotYetFetchedAreExportedToo)
{
    open(QStringLiteral("WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N "
                        "WHERE I < 450) SELECT I FROM N"));
    ASSERT_LT(grid.model()->rowCount(), 450); // the grid fetches as it scrolls
    qint64 total = -1;
    const QList<QByteArray> lines = exported([&](qint64, qint64 t) {
                                        total = t;
                                        return true;
                                    }).split('\n');
    EXPECT_EQ(total, 450);
    ASSERT_EQ(lines.size(), 452);
    EXPECT_EQ(lines[450], QByteArray("450\r"));
    EXPECT_EQ(grid.model()->rowCount(), 450);
}

} // namespace
