// Export of a grid as shown: the CSV's bytes, the workbook read back through
// LibreOffice, cancellation and folders that cannot take the file.

#include "widgets/GridExport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using Kind = ExportValue::Kind;

QStandardItem *money(double value)
{
    auto *item = new QStandardItem;
    item->setData(QVariant::fromValue(ExportValue {Kind::Money, value, -1}), kExportValueRole);
    return item;
}

QStandardItem *shown(const QVariant &value)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    return item;
}

// A list with every kind of cell, held out of order; the view sorts it by
// name, hides "Interno" and shows "Valor" first, as a user could.
class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Interno"), QStringLiteral("Valor"),
                                         QStringLiteral("Vencimento"), QStringLiteral("Obs; \"notas\""),
                                         QStringLiteral("Qtde"), QStringLiteral("Taxa")});
        addRow({shown(QStringLiteral("José Ação")), shown(QStringLiteral("x1")), money(1234.56),
                shown(QDate(2025, 12, 31)), shown(QStringLiteral("Disse \"olá\"; tchau")), shown(3), shown(0.5)});
        addRow({shown(QStringLiteral("Zé Ninguém")), shown(QStringLiteral("x2")), new QStandardItem,
                shown(QDate(2000, 1, 1)), new QStandardItem, shown(10), shown(-2.0)});
        addRow({shown(QStringLiteral("Ana D'Ávila")), shown(QStringLiteral("x3")), money(-0.5), new QStandardItem,
                shown(QStringLiteral("linha 1\nlinha 2")), new QStandardItem, shown(1234567.891)});
        addRow({shown(QStringLiteral("Bia")), shown(QStringLiteral("x4")), money(-1234567.895),
                shown(QDate(1999, 2, 28)), shown(QStringLiteral("=1+1")), shown(-7), shown(0.0)});
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setSortingEnabled(true);
        view.sortByColumn(0, Qt::AscendingOrder);
        view.horizontalHeader()->moveSection(2, 0);
        view.setColumnHidden(1, true);
    }

    void addRow(const QList<QStandardItem *> &items) { model.appendRow(items); }

    QString path(const QString &name) const { return dir.filePath(name); }

    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTableView view;
    QTemporaryDir dir;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CSV back into cells: ';' or ',' between fields, '"' quotes, any line end.
QList<QStringList> parseCsv(QString text, QChar separator)
{
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) rows << (row << field);
    return rows;
}

// One cell of a flat OpenDocument sheet: its value type ("float", "date",
// "string", empty for an empty cell) and whether it is bold.
struct SheetCell
{
    QString type;
    bool bold = false;
    QString value; // office:value of a number
};

QList<QList<SheetCell>> readFlatSheet(const QByteArray &xml, int columns)
{
    QHash<QString, bool> boldStyles;
    QList<QList<SheetCell>> rows;
    QXmlStreamReader r(xml);
    QString style;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("style")) style = a.value(QLatin1String("style:name")).toString();
        if (r.name() == QLatin1String("text-properties") &&
            a.value(QLatin1String("fo:font-weight")) == QLatin1String("bold"))
            boldStyles.insert(style, true);
        if (r.name() == QLatin1String("table-row")) rows.append(QList<SheetCell>());
        if (r.name() == QLatin1String("table-cell") && !rows.isEmpty()) {
            const int repeat = qMax(1, a.value(QLatin1String("table:number-columns-repeated")).toInt());
            const SheetCell cell {a.value(QLatin1String("office:value-type")).toString(),
                                  boldStyles.value(a.value(QLatin1String("table:style-name")).toString()),
                                  a.value(QLatin1String("office:value")).toString()};
            for (int i = 0; i < repeat && rows.last().size() < columns; ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

TEST_F(GridExportTest, CsvIsTheViewInBrazilianSpreadsheetForm)
{
    GridExport exporter = GridExport::ofView(&view);
    const GridExport::Result r = exporter.write(path(QStringLiteral("lista.csv")), GridExport::Format::Csv);
    ASSERT_EQ(r.status, GridExport::Status::Done) << r.error.toStdString();
    EXPECT_EQ(r.rows, 4);
    const QByteArray expected =
            "\xEF\xBB\xBF"
            "Valor;Nome;Vencimento;\"Obs; \"\"notas\"\"\";Qtde;Taxa\r\n"
            "-0,50;Ana D'\xC3\x81vila;;\"linha 1\nlinha 2\";;1234567,891\r\n"
            "-1.234.567,90;Bia;28/02/1999;=1+1;-7;0\r\n"
            "1.234,56;Jos\xC3\xA9 A\xC3\xA7\xC3\xA3o;31/12/2025;\"Disse \"\"ol\xC3\xA1\"\"; tchau\";3;0,5\r\n"
            ";Z\xC3\xA9 Ningu\xC3\xA9m;01/01/2000;;10;-2\r\n";
    EXPECT_EQ(readAll(path(QStringLiteral("lista.csv"))).toStdString(), expected.toStdString());
}

TEST(GridExportCells, CsvTextAndFields)
{
    struct Case
    {
        ExportValue cell;
        const char *text;
    };
    const Case cells[] = {
            {{Kind::Empty, {}, -1}, ""},
            {{Kind::Money, 1234.56, -1}, "1.234,56"},
            {{Kind::Money, -0.5, -1}, "-0,50"},
            {{Kind::Money, 2.675, -1}, "2,68"}, // as shown: half away from zero at its decimal form
            {{Kind::Money, -0.004, -1}, "0,00"},
            {{Kind::Money, 1000000.01, -1}, "1.000.000,01"},
            {{Kind::Number, 1234.5, 3}, "1.234,500"},
            {{Kind::Number, 0.1 + 0.2, -1}, "0,30000000000000004"},
            {{Kind::Number, 1e20, -1}, "100000000000000000000"},
            {{Kind::Number, -0.0, -1}, "0"},
            {{Kind::Integer, qlonglong(-1234567), -1}, "-1234567"},
            {{Kind::Date, QDate(2024, 2, 29), -1}, "29/02/2024"},
            {{Kind::DateTime, QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)), -1}, "29/02/2024 13:05:09"},
            {{Kind::Time, QTime(8, 30), -1}, "08:30:00"},
            {{Kind::Text, QStringLiteral("São Paulo"), -1}, "São Paulo"},
    };
    for (const Case &c : cells)
        EXPECT_EQ(GridExport::csvText(c.cell), QString::fromUtf8(c.text)) << c.text;

    const std::pair<const char *, const char *> fields[] = {
            {"plain", "plain"},
            {"a;b", "\"a;b\""},
            {"diz \"sim\"", "\"diz \"\"sim\"\"\""},
            {"um\r\ndois", "\"um\r\ndois\""},
            {"um\ndois", "\"um\ndois\""},
            {"", ""},
            {"1.234,56", "1.234,56"},
    };
    for (const auto &[text, field] : fields)
        EXPECT_EQ(GridExport::csvField(QString::fromUtf8(text)), QString::fromUtf8(field)) << text;
}

TEST_F(GridExportTest, WorkbookReadsBackInLibreOfficeAsTheCsv)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP()
                << "soffice is not installed (Debian package libreoffice-calc-nogui): the workbook is not read back";

    GridExport exporter = GridExport::ofView(&view);
    exporter.setSheetName(QStringLiteral("Pesquisa: [clientes]"));
    ASSERT_EQ(exporter.write(path(QStringLiteral("lista.csv")), GridExport::Format::Csv).status,
              GridExport::Status::Done);
    const GridExport::Result r = exporter.write(path(QStringLiteral("lista.xlsx")), GridExport::Format::Xlsx);
    ASSERT_EQ(r.status, GridExport::Status::Done) << r.error.toStdString();

    // LibreOffice in Brazilian Portuguese: the cells as shown (';', UTF-8), and
    // a flat OpenDocument copy that tells numbers, dates and text apart
    const QString out = path(QStringLiteral("lido"));
    for (const QString &to :
         {QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1046,false,true,true"), QStringLiteral("fods")}) {
        QProcess office;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        office.setProcessEnvironment(env);
        office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("perfil")),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                               QStringLiteral("--outdir"), out, path(QStringLiteral("lista.xlsx"))});
        ASSERT_TRUE(office.waitForFinished(180000)) << "soffice did not finish";
        ASSERT_EQ(office.exitCode(), 0) << office.readAllStandardError().toStdString();
    }

    const QList<QStringList> ours = parseCsv(QString::fromUtf8(readAll(path(QStringLiteral("lista.csv")))), u';');
    const QByteArray theirs = readAll(QDir(out).filePath(QStringLiteral("lista.csv")));
    ASSERT_FALSE(theirs.isEmpty());
    const QList<QStringList> read = parseCsv(QString::fromUtf8(theirs), u';');
    ASSERT_EQ(read.size(), ours.size()) << theirs.toStdString();
    for (int row = 0; row < ours.size(); ++row)
        EXPECT_EQ(read[row], ours[row]) << "row " << row << ": " << read[row].join(u'|').toStdString() << " / "
                                        << ours[row].join(u'|').toStdString();

    // numbers and dates are real ones, text stays text, nothing is an empty cell; the titles are bold
    const int columns = int(exporter.columns().size());
    const QList<QList<SheetCell>> sheet =
            readFlatSheet(readAll(QDir(out).filePath(QStringLiteral("lista.fods"))), columns);
    ASSERT_GE(sheet.size(), 5);
    for (int c = 0; c < columns; ++c) {
        EXPECT_EQ(sheet[0][c].type, QStringLiteral("string"));
        EXPECT_TRUE(sheet[0][c].bold) << "title " << c;
    }
    QSet<QString> seen;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < columns; ++c) {
            QString want;
            switch (exporter.cell(row, c).kind) {
            case Kind::Empty:
                break;
            case Kind::Text:
                want = QStringLiteral("string");
                break;
            case Kind::Integer:
            case Kind::Number:
            case Kind::Money:
                want = QStringLiteral("float");
                break;
            case Kind::Date:
            case Kind::DateTime:
                want = QStringLiteral("date");
                break;
            case Kind::Time:
                want = QStringLiteral("time");
                break;
            }
            EXPECT_EQ(sheet[row + 1].value(c).type, want) << "row " << row << " column " << c;
            if (exporter.cell(row, c).kind == Kind::Money) {
                // the amount held, shown with two places (the CSV above): sums in the sheet add up
                const double held = exporter.cell(row, c).value.toDouble();
                EXPECT_EQ(sheet[row + 1].value(c).value.toDouble(), held) << "row " << row;
            }
            EXPECT_FALSE(sheet[row + 1].value(c).bold);
            seen.insert(want);
        }
    }
    EXPECT_EQ(seen,
              (QSet<QString> {QString(), QStringLiteral("string"), QStringLiteral("float"), QStringLiteral("date")}));
}

// Many rows, so that the progress is asked several times.
class LongListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({QStringLiteral("N"), QStringLiteral("Valor")});
        for (int i = 0; i < 3000; ++i)
            model.appendRow({shown(i), money(i * 1.25)});
    }
    QStringList filesIn() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QStandardItemModel model;
    QTemporaryDir dir;
};

TEST_F(LongListTest, CancelledExportLeavesNoFileAndKeepsTheOldOne)
{
    for (const GridExport::Format format : {GridExport::Format::Csv, GridExport::Format::Xlsx}) {
        for (const bool replacing : {false, true}) {
            const QString name = format == GridExport::Format::Csv ? QStringLiteral("a.csv") : QStringLiteral("a.xlsx");
            const QString target = dir.filePath(name);
            for (const QString &f : filesIn())
                QFile::remove(dir.filePath(f));
            if (replacing) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("anterior");
            }
            GridExport exporter(&model);
            qint64 lastTotal = -1;
            int calls = 0;
            exporter.setProgress([&](qint64 done, qint64 total) {
                lastTotal = total;
                ++calls;
                return done < 1000; // the user cancels a third of the way
            });
            const GridExport::Result r = exporter.write(target, format);
            EXPECT_EQ(r.status, GridExport::Status::Cancelled);
            EXPECT_EQ(lastTotal, 3000);
            EXPECT_GT(calls, 3);
            EXPECT_EQ(filesIn(), replacing ? QStringList {name} : QStringList {}) << name.toStdString();
            if (replacing) {
                EXPECT_EQ(readAll(target), QByteArray("anterior"));
            }

            // the same export, not cancelled, replaces the file
            GridExport again(&model);
            ASSERT_EQ(again.write(target, format).status, GridExport::Status::Done);
            EXPECT_EQ(filesIn(), QStringList {name});
            EXPECT_NE(readAll(target), QByteArray("anterior"));
        }
    }
}

TEST_F(LongListTest, FolderThatCannotTakeTheFileIsToldInPortuguese)
{
    QFile plain(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case
    {
        QString folder;
        const char *expected;
    };
    QList<Case> cases = {
            {dir.filePath(QStringLiteral("nao-existe")), "A pasta \"%1\" não existe. Escolha outra pasta."},
            {dir.filePath(QStringLiteral("arquivo")), "\"%1\" não é uma pasta. Escolha outra pasta."},
    };
    if (QFileInfo(QStringLiteral("/proc/self")).isDir()) // a folder nobody can create files in, root included
        cases.append({QStringLiteral("/proc"), "Não foi possível criar o arquivo \"lista.%2\": a pasta \"%1\" não "
                                               "permite gravação. Escolha outra pasta."});
    for (const Case &c : cases) {
        for (const char *suffix : {"csv", "xlsx"}) {
            const QString target = c.folder + QStringLiteral("/lista.") + QLatin1String(suffix);
            GridExport exporter(&model);
            const GridExport::Result r = exporter.write(target, GridExport::formatOfPath(target));
            EXPECT_EQ(r.status, GridExport::Status::Failed);
            QString want = QString::fromUtf8(c.expected).arg(QDir::toNativeSeparators(c.folder));
            if (want.contains(QLatin1String("%2"))) want = want.arg(QLatin1String(suffix));
            EXPECT_EQ(r.error, want) << target.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
    EXPECT_EQ(filesIn(), QStringList {QStringLiteral("arquivo")});
}

} // namespace
