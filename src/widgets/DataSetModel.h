#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <functional>

#include "sql/DataSource.h"
#include "sql/Query.h"

// One column of a grid: the field, and optionally its own title, width in
// pixels, display format ("###,##0.00") and alignment; empty ones come from
// the field (numbers to the right, the rest to the left).
struct GridColumn
{
    QString fieldName;
    QString title;
    int width = -1;
    QString displayFormat;
    Qt::Alignment alignment = {};
};

// Colours of one cell, set by a grid's cell hook. overrideSelection draws
// these colours also on the selected row, instead of the highlight.
struct CellStyle
{
    QColor text;
    QColor background;
    bool overrideSelection = false;
};

// The hook: the dataset, the row (0-based) and the column's field name.
using CellStyleHook = std::function<void(sql::Query &dataSet, int row, const QString &fieldName, CellStyle &style)>;

// A table model over the dataset of a DataSource: rows as far as fetched
// (more are fetched as the view scrolls), columns from the field labels or a
// chosen column list. Editing a cell edits the dataset's current row.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kFetchBatch = 200;
    static constexpr int CellStyleRole = Qt::UserRole + 1; // whether the hook asks to override the selection

    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSource(sql::DataSource *source);
    sql::DataSource *dataSource() const { return m_source; }
    sql::Query *dataSet() const { return m_query; }

    // Empty: every visible field, titled by its display label.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    // The columns in use (chosen or from the fields).
    QList<GridColumn> effectiveColumns() const;
    int fieldIndexOfColumn(int column) const; // -1 when the field is missing

    void setCellStyleHook(CellStyleHook hook);
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Re-reads everything from the dataset.
    void reset();

signals:
    // The dataset's current row moved (to follow in the view).
    void currentRowChanged(int row);

private:
    void rebind();
    void rowsFetched();
    void rowsInserted(int first, int last);
    void rowRemoved(int row);
    CellStyle styleOf(int row, const QString &fieldName) const;

    QPointer<sql::DataSource> m_source;
    QPointer<sql::Query> m_query;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    QList<GridColumn> m_effective;
    QList<int> m_fieldIndex;
    CellStyleHook m_hook;
    int m_rows = 0;
    bool m_readOnly = true;
    mutable bool m_readFailureTold = false; // until the list is laid out again
};
