#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QHeaderView;
class QTableView;
class QWidget;

// What one cell holds, typed, for a spreadsheet. A model gives it through
// kExportValueRole; a model that does not is read from its shown values.
struct ExportValue
{
    enum class Kind { Empty, Text, Integer, Number, Money, Date, DateTime, Time };
    Kind kind = Kind::Empty;
    QVariant value; // QString, qlonglong, double, QDate, QDateTime or QTime
    int decimals = -1; // Number: places shown; -1 is as many as the value needs
};
Q_DECLARE_METATYPE(ExportValue)

inline constexpr int kExportValueRole = Qt::UserRole + 50;

// Writes what a grid shows (the visible columns with their titles in the
// view's order, the rows as listed) to a CSV file for spreadsheets set to
// Brazilian Portuguese, or to an .xlsx workbook with real numbers and dates.
// The file appears only when complete: a cancelled or failed export leaves
// whatever was there before.
class GridExport
{
public:
    enum class Format { Csv, Xlsx };
    enum class Status { Done, Cancelled, Failed };

    struct Column
    {
        int section = 0; // the model's column
        QString title;
        int width = 0; // pixels on screen; 0 when unknown
    };

    struct Result
    {
        Status status = Status::Failed;
        QString error; // Portuguese, for the user
        int rows = 0;
    };

    // Rows done and the total (0 while the list is still being read); false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The model as the view shows it (a sort proxy included). Without a
    // header every column is written in the model's order.
    explicit GridExport(QAbstractItemModel *model, const QHeaderView *header = nullptr,
                        const QHeaderView *rows = nullptr);
    static GridExport ofView(QTableView *view);

    QList<Column> columns() const { return m_columns; }
    void setSheetName(const QString &name) { m_sheetName = name; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    Result write(const QString &path, Format format);

    // .csv is CSV, anything else the workbook.
    static Format formatOfPath(const QString &path);
    // A cell as the CSV writes it: "1.234,56", "31/12/2025", empty for nothing.
    static QString csvText(const ExportValue &cell);
    // One CSV field, quoted when it holds ';', '"' or a line break.
    static QString csvField(const QString &text);
    ExportValue cell(int row, int column) const; // column: index into columns()

    static constexpr int kXlsxMaxRows = 1048576; // the title row included

private:
    bool readAll();
    Result writeCsv(const QString &path);
    Result writeXlsx(const QString &path);
    bool report(qint64 done, qint64 total);

    QAbstractItemModel *m_model;
    const QHeaderView *m_rowHeader;
    QList<Column> m_columns;
    QString m_sheetName;
    Progress m_progress;
};

// The file dialog of the export, replaceable by tests: the chosen path (its
// suffix says the format), or nothing when the user gives up.
using ExportFileChooser = std::function<std::optional<QString>(QWidget *parent, const QString &suggestedPath)>;
void setExportFileChooser(ExportFileChooser chooser); // empty: the Qt file dialog
inline const QString kExportFilterXlsx = QStringLiteral("Planilha do Excel (*.xlsx)");
inline const QString kExportFilterCsv = QStringLiteral("CSV separado por ponto e vírgula (*.csv)");

// The "Exportar..." command of a list: asks for the file, writes it with a
// progress bar that can cancel, and says where the file went or why not.
// suggestedName is the file's name without the folder and suffix.
void ExportList(QTableView *view, const QString &suggestedName);
