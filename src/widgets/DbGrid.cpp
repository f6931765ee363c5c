#include "widgets/DbGrid.h"

#include "widgets/ErrorDisplay.h"
#include "widgets/FieldLink.h"
#include "widgets/GridExport.h"
#include "widgets/Pictures.h"

#include "sql/Field.h"
#include "sql/Query.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the hook's colours also on the selected row when the hook asks for it.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(DataSetModel::CellStyleRole).toBool() && (option->state & QStyle::State_Selected)) {
            option->state &= ~QStyle::State_Selected;
            const QVariant bg = index.data(Qt::BackgroundRole);
            if (bg.isValid()) option->backgroundBrush = bg.value<QBrush>();
        }
    }

public:
    // A cell takes what its column holds, as a record form's text box does: a
    // longer paste is cut there, in sight, instead of being refused by the
    // database when the row is posted.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        const auto *model = qobject_cast<const DataSetModel *>(index.model());
        if (line && model && model->dataSet()) {
            const int fi = model->fieldIndexOfColumn(index.column());
            if (fi >= 0) {
                const sql::Field &f = model->dataSet()->field(fi);
                if (f.size() > 0 && (f.type() == sql::FieldType::String || f.type() == sql::FieldType::FixedChar))
                    line->setMaxLength(f.size());
            }
        }
        return editor;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // a thin frame keeps the current row visible when its colours are overridden
        if (index.data(DataSetModel::CellStyleRole).toBool() && (option.state & QStyle::State_Selected)) {
            painter->save();
            painter->setPen(QColor(Palette::kTeal));
            painter->drawLine(option.rect.topLeft(), option.rect.topRight());
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->restore();
        }
    }
};

} // namespace

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)),
      m_exportAction(new QAction(QStringLiteral("Exportar..."), this))
{
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_exportAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_exportAction);
    connect(m_exportAction, &QAction::triggered, this, &DbGrid::exportList);

    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setStyleSheet(QStringLiteral(
            "QTableView { gridline-color: #D5DEE8; selection-background-color: #2E8B9A; selection-color: white; }"
            "QHeaderView::section { background: #1F4E79; color: white; font-weight: bold; padding: 4px; border: 0;"
            " border-right: 1px solid #3F6E99; }"));

    connect(m_model, &DataSetModel::currentRowChanged, this, &DbGrid::followDataSet);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        if (sql::Query *q = dataSet(); q && q->isActive()) followDataSet(q->recNo());
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (sql::Query *q = dataSet()) followDataSet(q->recNo());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &idx) {
        if (idx.isValid() && m_model->rowCount() > 0 && isReadOnly()) emit rowActivated(idx.row());
    });
}

void DbGrid::setDataSource(sql::DataSource *source)
{
    m_model->setDataSource(source);
}

void DbGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
}

void DbGrid::setReadOnly(bool on)
{
    m_model->setReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
}

void DbGrid::setTitlesVisible(bool on)
{
    horizontalHeader()->setVisible(on);
}

void DbGrid::setCellStyleHook(CellStyleHook hook)
{
    m_model->setCellStyleHook(std::move(hook));
}

CellStyleHook DbGrid::alternateRowTint()
{
    return [](sql::Query &, int row, const QString &, CellStyle &style) {
        if ((row + 1) % 2 == 1) {
            style.text = Qt::black;
            style.background = QColor(237, 244, 252);
            style.overrideSelection = true;
        }
    };
}

void DbGrid::setAlternateRowTint(bool on)
{
    setCellStyleHook(on ? alternateRowTint() : CellStyleHook());
}

void DbGrid::exportList()
{
    QString name = m_exportName;
    if (name.isEmpty()) name = window()->windowTitle();
    ExportList(this, name.isEmpty() ? QStringLiteral("Lista") : name);
}

DbGrid *DbGrid::exportTarget(QWidget *window)
{
    if (!window) return nullptr;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<DbGrid *>(w); grid && grid->window() == window) return grid;
        if (w == window) break;
    }
    DbGrid *only = nullptr;
    for (DbGrid *grid : window->findChildren<DbGrid *>()) {
        if (grid->window() != window || !grid->isVisible()) continue;
        if (only) return nullptr; // several lists: the user picks one by clicking it
        only = grid;
    }
    return only;
}

void DbGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // a window with a pop-up menu of its own gets the click, as before; it lists the entry itself
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (w->contextMenuPolicy() == Qt::CustomContextMenu || w->contextMenuPolicy() == Qt::ActionsContextMenu) {
            event->ignore();
            return;
        }
        if (w->isWindow()) break;
    }
    QMenu menu(this);
    menu.addAction(m_exportAction);
    menu.exec(event->globalPos());
}

int DbGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void DbGrid::applyWidths()
{
    const QList<GridColumn> cols = m_model->effectiveColumns();
    sql::Query *q = dataSet();
    for (int i = 0; i < cols.size(); ++i) {
        int w = cols[i].width;
        if (w < 0 && q && q->isActive()) {
            const int fi = m_model->fieldIndexOfColumn(i);
            if (fi >= 0) {
                const int chars = q->field(fi).displayWidth();
                if (chars > 0) w = qBound(40, fontMetrics().averageCharWidth() * qMin(chars, 40) + 12, 360);
            }
        }
        if (w > 0) setColumnWidth(i, w);
    }
}

void DbGrid::followDataSet(int row)
{
    if (m_syncing) return;
    m_syncing = true;
    if (row < 0 || m_model->rowCount() == 0) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
    } else {
        while (row >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
            m_model->fetchMore(QModelIndex());
        if (row < m_model->rowCount()) {
            const int col = currentIndex().isValid() ? currentIndex().column() : 0;
            const QModelIndex idx = m_model->index(row, qMax(0, col));
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(idx);
        }
    }
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid()) return;
    if (previous.isValid() && previous.row() == current.row()) return;
    sql::Query *q = dataSet();
    if (!q || !q->isActive() || q->recNo() == current.row()) return;
    m_syncing = true;
    try {
        int target = current.row();
        // leaving a row that is being edited posts it, as the dataset's grids do;
        // a new row left untouched is dropped instead of stored empty
        if (q->state() == sql::DatasetState::Edit || q->state() == sql::DatasetState::Insert) {
            if (!UpdateRecord(q)) {
                m_syncing = false;
                followDataSet(q->recNo());
                return;
            }
            if (q->modified()) {
                q->post();
            } else {
                const bool droppedRow = q->state() == sql::DatasetState::Insert;
                const int edited = q->recNo();
                q->cancel();
                if (droppedRow && target > edited) --target;
            }
        }
        q->setRecNo(target);
        m_syncing = false;
        followDataSet(q->recNo());
        return;
    } catch (const std::exception &e) {
        m_syncing = false;
        ShowException(e);
        followDataSet(q->recNo()); // stay on the row that was refused
        return;
    }
    m_syncing = false;
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isReadOnly()) {
        if (m_model->rowCount() > 0 && currentRow() >= 0) emit rowActivated(currentRow());
        event->ignore(); // the form may also want it
        return;
    }
    sql::Query *q = dataSet();
    if (!isReadOnly() && q && q->isActive() && state() != QAbstractItemView::EditingState &&
        event->modifiers() == Qt::NoModifier) {
        try {
            switch (event->key()) {
            case Qt::Key_Down:
                // below the last row a new row starts, unless the last is an untouched new one
                if (currentRow() == m_model->rowCount() - 1 && !q->canFetchMore()) {
                    if (q->state() == sql::DatasetState::Insert && !q->modified()) return;
                    if (!UpdateRecord(q)) return;
                    q->append();
                    return;
                }
                break;
            case Qt::Key_Insert:
                if (!UpdateRecord(q)) return;
                q->insert();
                return;
            case Qt::Key_Escape:
                if (q->state() == sql::DatasetState::Edit || q->state() == sql::DatasetState::Insert) {
                    q->cancel();
                    return;
                }
                break;
            default:
                break;
            }
        } catch (const std::exception &e) {
            ShowException(e);
            followDataSet(q->recNo());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
