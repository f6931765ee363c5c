#include "widgets/DataSetModel.h"

#include "widgets/ErrorDisplay.h"
#include "widgets/GridExport.h"

#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Query.h"

#include <QBrush>

namespace {

bool isNumeric(sql::FieldType t)
{
    switch (t) {
    case sql::FieldType::Integer:
    case sql::FieldType::BigInt:
    case sql::FieldType::Double:
    case sql::FieldType::Numeric:
        return true;
    default:
        return false;
    }
}

// Places after the decimal point of a display pattern ("###,##0.00" has 2); -1 without one.
int decimalsOf(const QString &pattern)
{
    const int point = pattern.indexOf(u'.');
    if (point < 0) return pattern.contains(u'0') || pattern.contains(u'#') ? 0 : -1;
    int n = 0;
    for (int i = point + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i)
        ++n;
    return n;
}

// A cell typed for a spreadsheet: a column shown with two places is money.
ExportValue exportValueOf(sql::Query &q, int row, int fi, const GridColumn &col)
{
    ExportValue out;
    const QVariant v = q.valueAt(row, fi);
    if (!v.isValid() || v.isNull()) return out;
    const sql::Field &f = q.field(fi);
    const QString format = col.displayFormat.isEmpty() ? f.displayFormat() : col.displayFormat;
    const int places = format.isEmpty() ? -1 : decimalsOf(format);
    switch (f.type()) {
    case sql::FieldType::Integer:
    case sql::FieldType::BigInt:
        if (places > 0) {
            out.kind = ExportValue::Kind::Number;
            out.value = v.toDouble();
            out.decimals = places;
        } else {
            out.kind = ExportValue::Kind::Integer;
            out.value = v.toLongLong();
        }
        return out;
    case sql::FieldType::Numeric:
    case sql::FieldType::Double:
        out.value = v.toDouble();
        if (places == 2) {
            out.kind = ExportValue::Kind::Money;
        } else {
            out.kind = ExportValue::Kind::Number;
            out.decimals = places >= 0 ? places : (f.type() == sql::FieldType::Numeric ? f.scale() : -1);
        }
        return out;
    case sql::FieldType::Date:
        out.kind = ExportValue::Kind::Date;
        out.value = v.toDate();
        return out;
    case sql::FieldType::Timestamp:
        out.kind = ExportValue::Kind::DateTime;
        out.value = v.toDateTime();
        return out;
    case sql::FieldType::Time:
        out.kind = ExportValue::Kind::Time;
        out.value = v.toTime();
        return out;
    default: {
        const QString text = q.displayTextAt(row, fi);
        if (text.isEmpty()) return out;
        out.kind = ExportValue::Kind::Text;
        out.value = text;
        return out;
    }
    }
}

} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) { }

void DataSetModel::setDataSource(sql::DataSource *source)
{
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) connect(m_source, &sql::DataSource::dataSetChanged, this, &DataSetModel::rebind);
    rebind();
}

void DataSetModel::rebind()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_query = m_source ? m_source->dataSet() : nullptr;
    if (sql::Query *q = m_query) {
        m_connections << connect(q, &sql::Query::opened, this, &DataSetModel::reset)
                      << connect(q, &sql::Query::closed, this, &DataSetModel::reset)
                      << connect(q, &sql::Query::layoutReset, this, &DataSetModel::reset)
                      << connect(q, &sql::Query::rowsFetched, this, [this](int, int) { rowsFetched(); })
                      << connect(q, &sql::Query::rowsInserted, this, &DataSetModel::rowsInserted)
                      << connect(q, &sql::Query::rowRemoved, this, &DataSetModel::rowRemoved)
                      << connect(q, &sql::Query::rowValuesChanged, this,
                                 [this](int row) {
                                     if (row >= 0 && row < m_rows && !m_effective.isEmpty())
                                         emit dataChanged(index(row, 0), index(row, int(m_effective.size()) - 1));
                                 })
                      << connect(q, &sql::Query::stateChanged, this,
                                 [this](sql::DatasetState) {
                                     // a cancelled insert or an applied row may change the count
                                     if (m_query && m_query->isActive() && m_query->fetchedCount() != m_rows) reset();
                                 })
                      << connect(q, &sql::Query::rowChanged, this, &DataSetModel::currentRowChanged);
    }
    reset();
}

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    reset();
}

QList<GridColumn> DataSetModel::effectiveColumns() const
{
    return m_effective;
}

int DataSetModel::fieldIndexOfColumn(int column) const
{
    return m_fieldIndex.value(column, -1);
}

void DataSetModel::setCellStyleHook(CellStyleHook hook)
{
    m_hook = std::move(hook);
    if (m_rows > 0 && !m_effective.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_effective.size()) - 1));
}

void DataSetModel::reset()
{
    beginResetModel();
    m_readFailureTold = false;
    m_effective.clear();
    m_fieldIndex.clear();
    m_rows = 0;
    sql::Query *q = m_query;
    if (q && q->isActive()) {
        if (m_columns.isEmpty()) {
            for (int i = 0; i < q->fieldCount(); ++i) {
                sql::Field &f = q->field(i);
                if (f.visible()) {
                    m_effective.append(GridColumn {f.fieldName(), QString(), -1, QString()});
                    m_fieldIndex.append(i);
                }
            }
        } else {
            for (const GridColumn &c : std::as_const(m_columns)) {
                m_effective.append(c);
                sql::Field *f = q->findField(c.fieldName);
                m_fieldIndex.append(f ? f->index() : -1);
            }
        }
        m_rows = q->fetchedCount();
    } else {
        m_effective = m_columns;
        for (int i = 0; i < m_columns.size(); ++i)
            m_fieldIndex.append(-1);
    }
    endResetModel();
}

void DataSetModel::rowsFetched()
{
    if (!m_query) return;
    const int now = m_query->fetchedCount();
    if (now > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    } else if (now < m_rows) {
        reset();
    }
}

void DataSetModel::rowsInserted(int first, int last)
{
    if (!m_query) return;
    const int now = m_query->fetchedCount();
    if (first < 0 || last < first || first > m_rows || now != m_rows + (last - first + 1)) {
        reset();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    m_rows = now;
    endInsertRows();
}

void DataSetModel::rowRemoved(int row)
{
    if (!m_query) return;
    const int now = m_query->fetchedCount();
    if (row < 0 || row >= m_rows || now != m_rows - 1) {
        reset();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows = now;
    endRemoveRows();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_effective.size());
}

CellStyle DataSetModel::styleOf(int row, const QString &fieldName) const
{
    CellStyle style;
    if (m_hook && m_query) m_hook(*m_query, row, fieldName, style);
    return style;
}

QVariant DataSetModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || !m_query || idx.row() >= m_rows || idx.column() >= m_effective.size()) return QVariant();
    const int fi = m_fieldIndex.value(idx.column(), -1);
    if (fi < 0) return QVariant();
    const GridColumn &col = m_effective[idx.column()];
    sql::Query *q = m_query;
    try {
        switch (role) {
        case Qt::DisplayRole: {
            if (!col.displayFormat.isEmpty()) {
                const QVariant v = q->valueAt(idx.row(), fi);
                if (v.isNull() || !v.isValid()) return QString();
                if (isNumeric(q->field(fi).type())) return sql::formatNumber(v.toDouble(), col.displayFormat);
            }
            return q->displayTextAt(idx.row(), fi);
        }
        case Qt::EditRole: {
            const QVariant v = q->valueAt(idx.row(), fi);
            if (v.isNull()) return QString();
            if (isNumeric(q->field(fi).type())) return q->displayTextAt(idx.row(), fi).remove(QLatin1Char('.'));
            return q->displayTextAt(idx.row(), fi);
        }
        case Qt::TextAlignmentRole:
            if (col.alignment) return QVariant::fromValue(col.alignment);
            return QVariant::fromValue(isNumeric(q->field(fi).type()) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                      : (Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::ForegroundRole: {
            const CellStyle s = styleOf(idx.row(), col.fieldName);
            return s.text.isValid() ? QVariant(QBrush(s.text)) : QVariant();
        }
        case Qt::BackgroundRole: {
            const CellStyle s = styleOf(idx.row(), col.fieldName);
            return s.background.isValid() ? QVariant(QBrush(s.background)) : QVariant();
        }
        case CellStyleRole:
            return styleOf(idx.row(), col.fieldName).overrideSelection;
        case kExportValueRole:
            return QVariant::fromValue(exportValueOf(*q, idx.row(), fi, col));
        default:
            return QVariant();
        }
    } catch (const std::exception &e) {
        // A paint cannot stop for a message box: the cell stays empty and the
        // failure is told once the paint is over, once until the list is read again.
        if (!m_readFailureTold) {
            m_readFailureTold = true;
            const QString text = QStringLiteral("Uma linha da lista não pôde ser lida do banco de dados e aparece "
                                                "em branco.\n\n") +
                                 ExceptionText(e);
            QMetaObject::invokeMethod(
                    const_cast<DataSetModel *>(this), [text] { ShowError(text); }, Qt::QueuedConnection);
        }
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_effective.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn &col = m_effective[section];
    if (!col.title.isEmpty()) return col.title;
    const int fi = m_fieldIndex.value(section, -1);
    if (fi >= 0 && m_query) return m_query->field(fi).displayLabel();
    return col.fieldName;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &idx) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    if (!m_readOnly && idx.isValid()) {
        const int fi = m_fieldIndex.value(idx.column(), -1);
        if (fi >= 0 && m_query && !m_query->field(fi).readOnly() && !m_query->field(fi).isLookup())
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    if (role != Qt::EditRole || m_readOnly || !idx.isValid() || !m_query) return false;
    const int fi = m_fieldIndex.value(idx.column(), -1);
    if (fi < 0) return false;
    sql::Query *q = m_query;
    try {
        if (q->recNo() != idx.row()) q->setRecNo(idx.row());
        if (q->state() == sql::DatasetState::Browse) q->edit();
        sql::Field &f = q->field(fi);
        const QString text = value.toString();
        if (text.isEmpty())
            f.clear();
        else
            f.setAsString(text);
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    emit dataChanged(idx, idx);
    return true;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query && m_query->isActive() && m_query->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query) return;
    try {
        m_query->fetchMore(kFetchBatch);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    rowsFetched(); // in case the dataset reports nothing for a batch it fetched itself
}
