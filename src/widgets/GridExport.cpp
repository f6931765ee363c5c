#include "widgets/GridExport.h"

#include "widgets/Dialogs.h"

#include "money/Money.h"
#include "platform/Logging.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTableView>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr int kProgressStep = 256;
constexpr int kXlsxMaxText = 32767; // characters in one cell of a workbook
constexpr qint64 kNearlyFull = 256 * 1024;

const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// The shortest decimal of a double with a decimal comma, never in exponent form.
QString plainNumber(double value)
{
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s.replace(u'.', u',');
}

// value rounded half away from zero to `decimals` places, grouped: "1.234,560".
QString groupedNumber(double value, int decimals)
{
    const std::optional<double> r = money::rounded(value, decimals, money::Rounding::HalfAwayFromZero);
    QString s = brazil().toString(r ? *r : value, 'f', decimals);
    // a value that rounds to zero shows no sign
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u',').remove(u'.').isEmpty()) s.remove(0, 1);
    return s;
}

ExportValue fromShown(const QVariant &v)
{
    ExportValue out;
    if (!v.isValid() || v.isNull()) return out;
    switch (v.typeId()) {
    case QMetaType::QDate:
        out.kind = ExportValue::Kind::Date;
        out.value = v;
        break;
    case QMetaType::QDateTime:
        out.kind = ExportValue::Kind::DateTime;
        out.value = v;
        break;
    case QMetaType::QTime:
        out.kind = ExportValue::Kind::Time;
        out.value = v;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out.kind = ExportValue::Kind::Integer;
        out.value = v.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(v.toDouble())) {
            out.kind = ExportValue::Kind::Text;
            out.value = v.toString();
        } else {
            out.kind = ExportValue::Kind::Number;
            out.value = v.toDouble();
        }
        break;
    default:
        out.kind = ExportValue::Kind::Text;
        out.value = v.toString();
        break;
    }
    if (out.kind == ExportValue::Kind::Text && out.value.toString().isEmpty()) return ExportValue();
    return out;
}

QString sheetNameOf(const QString &wanted)
{
    QString name;
    for (QChar c : wanted)
        if (!QStringLiteral("[]:*?/\\").contains(c)) name += c;
    name = name.trimmed();
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    name = name.left(31);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    return name.isEmpty() ? QStringLiteral("Planilha1") : name;
}

QString xlsxText(QString text)
{
    if (text.size() > kXlsxMaxText) {
        text.truncate(kXlsxMaxText);
        if (text.back().isHighSurrogate()) text.chop(1);
    }
    return text;
}

bool nearlyFull(const QStorageInfo &disk)
{
    return disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kNearlyFull;
}

// Whether the folder of `path` can take a new file; the Portuguese reason when not.
QString folderProblem(const QString &path)
{
    const QFileInfo dir(QFileInfo(path).absolutePath());
    const QString shown = QDir::toNativeSeparators(dir.absoluteFilePath());
    if (!dir.exists()) return QStringLiteral("A pasta \"%1\" não existe. Escolha outra pasta.").arg(shown);
    if (!dir.isDir()) return QStringLiteral("\"%1\" não é uma pasta. Escolha outra pasta.").arg(shown);
    return QString();
}

QString cannotCreate(const QString &path)
{
    const QString problem = folderProblem(path);
    if (!problem.isEmpty()) return problem;
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (nearlyFull(disk))
        return QStringLiteral("Não há espaço livre no disco para gravar o arquivo \"%1\". Libere espaço ou escolha "
                              "outra pasta.")
                .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Não foi possível criar o arquivo \"%1\": a pasta \"%2\" não permite gravação. Escolha "
                          "outra pasta.")
            .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

QString cannotWrite(const QString &path, const QString &reason)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (nearlyFull(disk))
        return QStringLiteral("Não há espaço livre no disco para gravar o arquivo \"%1\". Libere espaço ou escolha "
                              "outra pasta. Nenhum arquivo foi gravado.")
                .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\". Nenhum arquivo foi gravado.\n\n%2")
            .arg(QDir::toNativeSeparators(path), reason);
}

GridExport::Result failed(const QString &text)
{
    GridExport::Result r;
    r.status = GridExport::Status::Failed;
    r.error = text;
    return r;
}

GridExport::Result cancelled()
{
    GridExport::Result r;
    r.status = GridExport::Status::Cancelled;
    return r;
}

} // namespace

GridExport::GridExport(QAbstractItemModel *model, const QHeaderView *header, const QHeaderView *rows)
    : m_model(model), m_rowHeader(rows)
{
    if (!m_model) return;
    if (header && header->count() == m_model->columnCount()) {
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical < 0 || header->isSectionHidden(logical)) continue;
            m_columns.append(Column {logical, m_model->headerData(logical, Qt::Horizontal).toString(),
                                     header->sectionSize(logical)});
        }
    } else {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_columns.append(Column {c, m_model->headerData(c, Qt::Horizontal).toString(), 0});
    }
}

GridExport GridExport::ofView(QTableView *view)
{
    return GridExport(view->model(), view->horizontalHeader(), view->verticalHeader());
}

GridExport::Format GridExport::formatOfPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? Format::Csv
                                                                                            : Format::Xlsx;
}

bool GridExport::report(qint64 done, qint64 total)
{
    return !m_progress || m_progress(done, total);
}

bool GridExport::readAll()
{
    // a grid over a dataset holds only the rows fetched so far
    while (m_model->canFetchMore(QModelIndex())) {
        const int before = m_model->rowCount();
        m_model->fetchMore(QModelIndex());
        if (m_model->rowCount() == before) break;
        if (!report(m_model->rowCount(), 0)) return false;
    }
    return true;
}

ExportValue GridExport::cell(int row, int column) const
{
    const QModelIndex idx = m_model->index(row, m_columns.value(column).section);
    const QVariant typed = idx.data(kExportValueRole);
    if (typed.metaType() == QMetaType::fromType<ExportValue>()) return typed.value<ExportValue>();
    return fromShown(idx.data(Qt::DisplayRole));
}

QString GridExport::csvText(const ExportValue &cell)
{
    switch (cell.kind) {
    case ExportValue::Kind::Empty:
        return QString();
    case ExportValue::Kind::Text:
        return cell.value.toString();
    case ExportValue::Kind::Integer:
        return QString::number(cell.value.toLongLong());
    case ExportValue::Kind::Number:
        return cell.decimals < 0 ? plainNumber(cell.value.toDouble())
                                 : groupedNumber(cell.value.toDouble(), cell.decimals);
    case ExportValue::Kind::Money:
        return money::display(cell.value.toDouble());
    case ExportValue::Kind::Date:
        return cell.value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case ExportValue::Kind::DateTime:
        return cell.value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case ExportValue::Kind::Time:
        return cell.value.toTime().toString(QStringLiteral("hh:mm:ss"));
    }
    return QString();
}

QString GridExport::csvField(const QString &text)
{
    static const QString special = QStringLiteral(";\"\r\n");
    bool quote = false;
    for (QChar c : text)
        if (special.contains(c)) {
            quote = true;
            break;
        }
    if (!quote) return text;
    QString out = text;
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

GridExport::Result GridExport::write(const QString &path, Format format)
{
    if (!m_model) return failed(QStringLiteral("Não há lista para exportar."));
    if (!readAll()) return cancelled();
    return format == Format::Csv ? writeCsv(path) : writeXlsx(path);
}

namespace {

// The rows in the order shown, without the hidden ones.
QList<int> shownRows(const QAbstractItemModel *model, const QHeaderView *rowHeader)
{
    QList<int> rows;
    const int count = model->rowCount();
    if (rowHeader && rowHeader->count() == count) {
        for (int visual = 0; visual < count; ++visual) {
            const int logical = rowHeader->logicalIndex(visual);
            if (logical >= 0 && !rowHeader->isSectionHidden(logical)) rows.append(logical);
        }
    } else {
        for (int r = 0; r < count; ++r)
            rows.append(r);
    }
    return rows;
}

} // namespace

GridExport::Result GridExport::writeCsv(const QString &path)
{
    const QList<int> rows = shownRows(m_model, m_rowHeader);
    if (const QString problem = folderProblem(path); !problem.isEmpty()) return failed(problem);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(cannotCreate(path));

    QByteArray buffer("\xEF\xBB\xBF");
    auto flush = [&](bool always) {
        if (!always && buffer.size() < 64 * 1024) return true;
        const bool ok = file.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    auto line = [&](const QStringList &fields) { buffer += fields.join(u';').toUtf8() + "\r\n"; };

    QStringList fields;
    for (const Column &c : std::as_const(m_columns))
        fields << csvField(c.title);
    line(fields);
    const qint64 total = rows.size();
    for (qint64 i = 0; i < total; ++i) {
        if (i % kProgressStep == 0 && !report(i, total)) {
            file.cancelWriting();
            return cancelled();
        }
        fields.clear();
        for (int c = 0; c < m_columns.size(); ++c)
            fields << csvField(csvText(cell(rows[i], c)));
        line(fields);
        if (!flush(false)) return failed(cannotWrite(path, file.errorString()));
    }
    if (!flush(true)) return failed(cannotWrite(path, file.errorString()));
    if (!report(total, total)) {
        file.cancelWriting();
        return cancelled();
    }
    if (!file.commit()) return failed(cannotWrite(path, file.errorString()));
    Result r;
    r.status = Status::Done;
    r.rows = int(total);
    return r;
}

namespace {

// The workbook being written, freed however the export ends.
struct Workbook
{
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        if (book) lxw_workbook_free(book);
    }
    lxw_error close()
    {
        lxw_workbook *b = book;
        book = nullptr;
        return workbook_close(b);
    }
};

QString numberFormat(int decimals)
{
    if (decimals <= 0) return QStringLiteral("#,##0");
    return QStringLiteral("#,##0.") + QString(decimals, u'0');
}

} // namespace

GridExport::Result GridExport::writeXlsx(const QString &path)
{
    const QList<int> rows = shownRows(m_model, m_rowHeader);
    if (rows.size() + 1 > kXlsxMaxRows)
        return failed(QStringLiteral("A lista tem %1 linhas, mais do que uma planilha do Excel comporta (%2). "
                                     "Exporte em CSV.")
                              .arg(brazil().toString(qlonglong(rows.size())),
                                   brazil().toString(qlonglong(kXlsxMaxRows - 1))));
    if (const QString problem = folderProblem(path); !problem.isEmpty()) return failed(problem);

    // written beside the target under a passing name, renamed only when complete
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                        QStringLiteral("-XXXXXX.xlsx"));
    if (!temp.open()) return failed(cannotCreate(path));
    const QString tempName = temp.fileName();
    temp.close();

    const QByteArray tempPath = QFile::encodeName(tempName);
    QByteArray tmpDir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir.data();
    Workbook wb;
    wb.book = workbook_new_opt(tempPath.constData(), &options);
    if (!wb.book) return failed(cannotCreate(path));
    const QByteArray sheetName = sheetNameOf(m_sheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(wb.book, sheetName.constData());
    if (!sheet) return failed(cannotCreate(path));

    lxw_format *bold = workbook_add_format(wb.book);
    format_set_bold(bold);
    lxw_format *integer = workbook_add_format(wb.book);
    format_set_num_format(integer, "0");
    lxw_format *general = workbook_add_format(wb.book);
    lxw_format *money = workbook_add_format(wb.book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(wb.book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *dateTime = workbook_add_format(wb.book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format *time = workbook_add_format(wb.book);
    format_set_num_format(time, "hh:mm:ss");
    QHash<int, lxw_format *> numbers;
    auto numberOf = [&](int decimals) {
        if (decimals < 0) return general;
        if (lxw_format *f = numbers.value(decimals)) return f;
        lxw_format *f = workbook_add_format(wb.book);
        format_set_num_format(f, numberFormat(decimals).toLatin1().constData());
        numbers.insert(decimals, f);
        return f;
    };

    lxw_error error = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR) error = e;
    };
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &col = m_columns[c];
        if (col.width > 0) check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), col.width / 7.0, nullptr));
        if (!col.title.isEmpty())
            check(worksheet_write_string(sheet, 0, lxw_col_t(c), xlsxText(col.title).toUtf8().constData(), bold));
    }
    worksheet_freeze_panes(sheet, 1, 0);

    const qint64 total = rows.size();
    for (qint64 i = 0; i < total && error == LXW_NO_ERROR; ++i) {
        if (i % kProgressStep == 0 && !report(i, total)) return cancelled();
        const lxw_row_t r = lxw_row_t(i + 1);
        for (int c = 0; c < m_columns.size(); ++c) {
            const ExportValue v = cell(rows[i], c);
            const lxw_col_t col = lxw_col_t(c);
            switch (v.kind) {
            case ExportValue::Kind::Empty:
                break;
            case ExportValue::Kind::Text:
                check(worksheet_write_string(sheet, r, col, xlsxText(v.value.toString()).toUtf8().constData(),
                                             nullptr));
                break;
            case ExportValue::Kind::Integer:
                check(worksheet_write_number(sheet, r, col, double(v.value.toLongLong()), integer));
                break;
            case ExportValue::Kind::Number: {
                double d = v.value.toDouble();
                if (v.decimals >= 0) d = money::rounded(d, v.decimals, money::Rounding::HalfAwayFromZero).value_or(d);
                check(worksheet_write_number(sheet, r, col, d, numberOf(v.decimals)));
                break;
            }
            case ExportValue::Kind::Money: {
                // the amount as held (four places), shown with two: a sum in
                // the sheet is the list's total, not a sum of rounded amounts
                const double d = v.value.toDouble();
                const std::optional<money::Held> held = money::held(d);
                check(worksheet_write_number(sheet, r, col, held ? money::toDouble(*held) : d, money));
                break;
            }
            case ExportValue::Kind::Date:
            case ExportValue::Kind::DateTime: {
                const QDateTime dt = v.kind == ExportValue::Kind::Date ? QDateTime(v.value.toDate(), QTime(0, 0))
                                                                       : v.value.toDateTime();
                if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999) {
                    check(worksheet_write_string(sheet, r, col, csvText(v).toUtf8().constData(), nullptr));
                    break;
                }
                lxw_datetime when {dt.date().year(),   dt.date().month(),
                                   dt.date().day(),    dt.time().hour(),
                                   dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                check(worksheet_write_datetime(sheet, r, col, &when,
                                               v.kind == ExportValue::Kind::Date ? date : dateTime));
                break;
            }
            case ExportValue::Kind::Time: {
                const QTime t = v.value.toTime();
                check(worksheet_write_number(sheet, r, col, t.msecsSinceStartOfDay() / 86400000.0, time));
                break;
            }
            }
        }
    }
    if (error != LXW_NO_ERROR) return failed(cannotWrite(path, QString::fromUtf8(lxw_strerror(error))));
    if (!report(total, total)) return cancelled();
    if (const lxw_error e = wb.close(); e != LXW_NO_ERROR)
        return failed(cannotWrite(path, QString::fromUtf8(lxw_strerror(e))));

    // the new file takes the old one's permissions, or the usual ones for a document
    const QFile::Permissions permissions = target.exists() ? QFile::permissions(path)
                                                           : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                              QFile::ReadOther | QFile::ReadUser | QFile::WriteUser);
    QFile::setPermissions(tempName, permissions);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tempPath.toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        return failed(QStringLiteral("Não foi possível substituir o arquivo \"%1\". Ele pode estar aberto em outro "
                                     "programa. Nenhum arquivo foi gravado.")
                              .arg(QDir::toNativeSeparators(path)));
    temp.setAutoRemove(false);
    Result res;
    res.status = Status::Done;
    res.rows = int(total);
    return res;
}

// ---------------------------------------------------------------------------

namespace {

ExportFileChooser &chooser()
{
    static ExportFileChooser c;
    return c;
}

QString &lastFolder()
{
    static QString folder;
    return folder;
}

std::optional<QString> qtChooser(QWidget *parent, const QString &suggestedPath)
{
    QString filter =
            GridExport::formatOfPath(suggestedPath) == GridExport::Format::Csv ? kExportFilterCsv : kExportFilterXlsx;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar"), suggestedPath,
                                                kExportFilterXlsx + QStringLiteral(";;") + kExportFilterCsv, &filter);
    if (path.isEmpty()) return std::nullopt;
    const QString wanted = filter == kExportFilterCsv ? QStringLiteral("csv") : QStringLiteral("xlsx");
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx")) path += u'.' + wanted;
    return path;
}

QString fileNameOf(const QString &wanted)
{
    QString name;
    for (QChar c : wanted)
        name += QStringLiteral("<>:\"/\\|?*").contains(c) || c.unicode() < 32 ? u'_' : c;
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Lista") : name;
}

} // namespace

void setExportFileChooser(ExportFileChooser c)
{
    chooser() = std::move(c);
}

void ExportList(QTableView *view, const QString &suggestedName)
{
    if (!view || !view->model()) return;
    QString folder = lastFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(fileNameOf(suggestedName) + QStringLiteral(".xlsx"));
    const std::optional<QString> chosen =
            chooser() ? chooser()(view->window(), suggested) : qtChooser(view->window(), suggested);
    if (!chosen || chosen->isEmpty()) return;
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    lastFolder() = QFileInfo(path).absolutePath();

    GridExport exporter = GridExport::ofView(view);
    exporter.setSheetName(suggestedName);
    QProgressDialog progress(QStringLiteral("Exportando a lista..."), QStringLiteral("Cancelar"), 0, 0, view->window());
    progress.setWindowTitle(QStringLiteral("Exportar"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400); // a short list goes without a window
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    exporter.setProgress([&progress](qint64 done, qint64 total) {
        if (total <= 0) {
            progress.setLabelText(QStringLiteral("Lendo a lista... %1 linhas").arg(brazil().toString(done)));
            progress.setMaximum(0);
            progress.setValue(0);
        } else {
            progress.setLabelText(QStringLiteral("Exportando a lista..."));
            progress.setMaximum(int(total));
            progress.setValue(int(done));
        }
        return !progress.wasCanceled();
    });
    const GridExport::Result result = exporter.write(path, GridExport::formatOfPath(path));
    progress.close();
    switch (result.status) {
    case GridExport::Status::Done:
        dialogs().message(QStringLiteral("Lista exportada (%1 linhas) para:\n%2")
                                  .arg(brazil().toString(result.rows), QDir::toNativeSeparators(path)));
        break;
    case GridExport::Status::Cancelled:
        dialogs().timedMessage(QStringLiteral("Exportação cancelada. Nenhum arquivo foi gravado."));
        break;
    case GridExport::Status::Failed:
        qCWarning(lcWidgets) << "export to" << path << "failed:" << result.error;
        dialogs().error(result.error);
        break;
    }
}
