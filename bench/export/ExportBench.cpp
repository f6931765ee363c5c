// How long a list of ROWS rows (default 100,000) takes to export to CSV and to
// .xlsx, the way the "Exportar..." command writes them:
//   export_bench [ROWS]
#include "widgets/GridExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 100,000 rows. A non-numeric argument converts to 0, which builds an
    // empty model rather than falling back to the default.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QStandardItemModel model(rows, 6);
    model.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Valor"),
                                     QStringLiteral("Vencimento"), QStringLiteral("Pago"), QStringLiteral("Obs")});
    for (int r = 0; r < rows; ++r) {
        model.setData(model.index(r, 0), r + 1);
        model.setData(model.index(r, 1), QStringLiteral("Cliente %1 da Conceição").arg(r));
        // The value column stores its figure under kExportValueRole as a Money ExportValue, not
        // under the display role. Row 0 holds -500 and row 1000 holds 1000 × 1.37 - 500 = 870.
        model.setData(model.index(r, 2),
                      QVariant::fromValue(ExportValue {ExportValue::Kind::Money, r * 1.37 - 500, -1}),
                      kExportValueRole);
        model.setData(model.index(r, 3), QDate(2020, 1, 1).addDays(r % 3000));
        // Only every third row gets a payment date, so two rows in three leave that cell empty,
        // and each writer must cope with the gap.
        if (r % 3 == 0) model.setData(model.index(r, 4), QDate(2021, 1, 1).addDays(r % 700));
        // Every tenth note holds a semicolon and double quotes, the characters a CSV writer has to
        // quote. The other rows get empty strings.
        model.setData(model.index(r, 5), r % 10 == 0 ? QStringLiteral("pago; \"em dia\"") : QString());
    }
    QTemporaryDir dir;
    std::printf("%-6s %10s %10s %12s %12s\n", "format", "rows", "ms", "rows/s", "bytes");
    for (const char *suffix : {"csv", "xlsx"}) {
        const QString path = dir.filePath(QStringLiteral("lista.") + QLatin1String(suffix));
        // Each format gets its own exporter over the same model. The format is chosen from the
        // path's suffix by formatOfPath.
        GridExport exporter(&model);
        QElapsedTimer t;
        t.start();
        const GridExport::Result r = exporter.write(path, GridExport::formatOfPath(path));
        // The time is clamped to at least 1 ms so the rows-per-second division never divides by
        // zero. For example, 100,000 rows in 250 ms print 400,000 rows/s.
        const qint64 ms = qMax<qint64>(1, t.elapsed());
        // A format that does not finish ends the bench with status 1 before the next format is
        // tried.
        if (r.status != GridExport::Status::Done) {
            std::fprintf(stderr, "%s: %s\n", suffix, qPrintable(r.error));
            return 1;
        }
        std::printf("%-6s %10d %10lld %12lld %12lld\n", suffix, r.rows, ms, r.rows * 1000LL / ms,
                    QFileInfo(path).size());
    }
    return 0;
}
