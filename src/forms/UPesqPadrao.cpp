/*
 * The base search window shared by register searches. build lays out the caption box, grid, pop-up
 * menu and toolbar, and the derived constructors then call FormCreate, which runs openExtras,
 * opens the dataset and runs afterOpen. Keys pass through previewKeyPress to FormKeyDown, then
 * FormKeyPress, then the window base. New and edit put the shared dataset into insert or edit, run
 * the derived record form modally and then afterRecordForm. FormClose is reached from done, Esc or
 * the destructor and runs once, guarded by m_closed: it resets the dataset through
 * searchsql::reset and then calls closeExtras.
 */
#include "forms/UPesqPadrao.h"
#include "forms/SearchKeys.h"

#include "forms/FormsContext.h"

#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/PictureButton.h"
#include "widgets/Pictures.h"
#include "widgets/RunModal.h"
#include "widgets/TitleStrip.h"
#include "sql/DataSource.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

// Each column gets an empty title, width -1 and no display format.
QList<GridColumn> ColumnsOf(const QStringList &fieldNames)
{
    QList<GridColumn> out;
    for (const QString &name : fieldNames)
        out.append(GridColumn {name, QString(), -1, QString()});
    return out;
}

TFPesqPadrao::TFPesqPadrao(const Setup &setup, QWidget *parent)
    : BorderlessWindow(setup.title, parent), SearchField(setup.searchField), SearchTable(setup.searchTable),
      m_dataset(setup.dataset)
{
    build(setup);
}

TFPesqPadrao::~TFPesqPadrao()
{
    // Destroyed without closing (an opener that deletes it): still leave the
    // shared dataset closed and unfiltered.
    if (!m_closed) {
        m_closed = true;
        // Only the reset runs here. Inside a base destructor a virtual call resolves to the base
        // class, so closeExtras could not reach the derived form.
        searchsql::reset(*m_dataset, SearchTable, SearchField);
    }
}

void TFPesqPadrao::FormCreate()
{
    // openExtras runs before the dataset opens, so lookup datasets such as QUf for cities are
    // active first. A failure is shown and the form stays open.
    guarded(this, [&] {
        openExtras();
        if (!m_dataset->isActive()) m_dataset->open();
        afterOpen();
    });
}

sql::Transaction &TFPesqPadrao::transaction() const
{
    return m_dataset->transaction();
}

void TFPesqPadrao::RunSearch(const SearchStatement &where)
{
    searchsql::run(*m_dataset, SearchTable, SearchField, where);
}

bool TFPesqPadrao::previewKeyPress(QKeyEvent *event)
{
    // FormKeyDown comes first so derived overrides, such as Ctrl+P in the provider search, win.
    // Esc is tried next and the window base last.
    return FormKeyDown(event) || FormKeyPress(event) || BorderlessWindow::previewKeyPress(event);
}

void TFPesqPadrao::showEvent(QShowEvent *e)
{
    BorderlessWindow::showEvent(e);
    FormShow();
}

void TFPesqPadrao::FormShow()
{
    EdPesquisa->setFocus();
    EdPesquisa->clear();
}

bool TFPesqPadrao::FormKeyDown(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        ImNovoClick();
        return true;
    case Qt::Key_F3:
        ImLocClick();
        return true;
    case Qt::Key_F4:
        ImAlterarClick();
        return true;
    case Qt::Key_Delete:
        // The grid menu's shortcut: in the search text Ctrl+Del keeps its editing
        // meaning, never deleting a row the user did not point at.
        if ((e->modifiers() & Qt::ControlModifier) && focusWidget() == Grid) {
            ExcluirArquivo1Click();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // SearchEnter acts according to the focused widget: a search from EdPesquisa, or opening
        // the row from the grid. When it returns false, enterIn lets the derived form handle Enter
        // in its own controls.
        return SearchEnter(
                       focusWidget(), EdPesquisa, Grid, [this] { EdPesquisaKeyPress(); }, [this] { GridKeyPress(); }) ||
               enterIn(focusWidget());
    default:
        return false;
    }
}

bool TFPesqPadrao::FormKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        ImSairClick();
        return true;
    }
    return false;
}

void TFPesqPadrao::openRecordForm()
{
    // afterRecordForm runs once runModal returns, whatever the record form's result.
    runModal(*createRecordForm());
    afterRecordForm();
}

void TFPesqPadrao::ImNovoClick()
{
    guarded(this, [&] {
        if (!m_dataset->isActive()) m_dataset->open();
        // Append runs even when rows exist: "Novo" always starts a new row.
        m_dataset->append();
        openRecordForm();
    });
}

void TFPesqPadrao::ImAlterarClick()
{
    guarded(this, [&] {
        if (!m_dataset->isActive()) m_dataset->open();
        if (m_dataset->isEmpty())
            m_dataset->append(); // an empty dataset put into edit starts a new row
        else
            m_dataset->edit();
        openRecordForm();
    });
}

void TFPesqPadrao::ImLocClick()
{
    EdPesquisa->setFocus();
    EdPesquisa->selectAll();
}

void TFPesqPadrao::GridKeyPress()
{
    // The form opens only when there is a current row, so Enter or a double click on an empty grid
    // never reaches ImAlterarClick's append branch.
    if (m_dataset->isActive() && !m_dataset->isEmpty()) ImAlterarClick();
}

void TFPesqPadrao::GridDblClick()
{
    GridKeyPress();
}

void TFPesqPadrao::EdPesquisaKeyPress()
{
    guarded(this, [&] {
        RunSearch(searchsql::prefix(SearchField, EdPesquisa->text()));
        if (!m_dataset->isEmpty()) Grid->setFocus();
    });
}

void TFPesqPadrao::ImSairClick()
{
    FormClose();
    close();
}

void TFPesqPadrao::ExcluirArquivo1Click()
{
    if (!m_dataset->isActive() || m_dataset->isEmpty()) return;
    if (!dialogs().yesNo(QStringLiteral("Excluir Arquivo?"))) return;
    sql::Transaction &tr = transaction();
    try {
        // A transaction is started only when none is active, so one already running for other
        // forms is reused rather than nested.
        if (!tr.inTransaction()) tr.start();
        m_dataset->deleteRecord();
        tr.commitRetaining();
    } catch (const sql::Error &err) {
        // A refused statement changes nothing on the server, so nothing is
        // rolled back: rows applied by an enclosing form stay pending.
        showDatabaseError(this, err);
    }
}

void TFPesqPadrao::done(int r)
{
    FormClose();
    // FormClose runs before the base's done, so the dataset is reset before the window's modal run
    // ends.
    BorderlessWindow::done(r);
}

void TFPesqPadrao::FormClose()
{
    // A second call, for example done after ImSairClick's FormClose, does nothing.
    if (m_closed) return;
    m_closed = true;
    guarded(this, [&] {
        searchsql::reset(*m_dataset, SearchTable, SearchField);
        closeExtras();
    });
}

QWidget *CaptionBox(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    auto *label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("CaptionBox"));
    label->setStyleSheet(QStringLiteral("QLabel#CaptionBox { background: #1F4E79; color: white; font-weight: bold;"
                                        " border-radius: 9px; padding: 5px 12px; }"));
    lay->addWidget(label);
    // The field is reparented into the box and belongs to it from then on, so callers may create
    // it without a parent.
    field->setParent(box);
    field->setMinimumHeight(28);
    lay->addWidget(field, 1);
    return box;
}

void TFPesqPadrao::build(const Setup &setup)
{
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(8);

    m_searchRow = new QHBoxLayout;
    m_searchRow->setSpacing(12);
    EdPesquisa = new QLineEdit;
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    m_searchRow->addWidget(CaptionBox(QStringLiteral("Digite a Pesquisa"), EdPesquisa, body()), 1);
    lay->addLayout(m_searchRow);

    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(setup.source);
    Grid->setColumns(ColumnsOf(setup.columns));
    Grid->setAlternateRowTint(true);
    Grid->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(Grid, 1);
    connect(Grid, &DbGrid::rowActivated, this, [this] { GridDblClick(); });

    PopupMenu = new QMenu(this);
    ExcluirArquivo1 = PopupMenu->addAction(QStringLiteral("Excluir"));
    ExcluirArquivo1->setObjectName(QStringLiteral("ExcluirArquivo1"));
    ExcluirArquivo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ExcluirArquivo1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ExcluirArquivo1, &QAction::triggered, this, [this] { ExcluirArquivo1Click(); });
    // The grid's export action appears in the same pop-up menu as "Excluir".
    PopupMenu->addAction(Grid->exportAction());
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(Grid->viewport()->mapToGlobal(p)); });

    auto *toolbar = new QWidget(body());
    toolbar->setObjectName(QStringLiteral("Toolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("QWidget#Toolbar { background: #EEF3F8; border-top: 1px solid #C9D6E3; }"));
    auto *tl = new QHBoxLayout(toolbar);
    tl->setContentsMargins(10, 4, 10, 4);
    tl->setSpacing(18);
    auto add = [&](PictureButton *&slot, const QString &caption, const QString &picture, const QString &hint,
                   const char *name, std::function<void()> action) {
        slot = new PictureButton(caption, picture, hint, toolbar);
        slot->setObjectName(QString::fromLatin1(name));
        tl->addWidget(slot);
        // A null action leaves the button with no click handler, which is how ImAtivar is added.
        if (action) connect(slot, &PictureButton::clicked, this, std::move(action));
    };
    // When a flag is off, the button is not created and its pointer stays null.
    if (setup.locButton)
        add(ImLoc, QStringLiteral("Pesquisar"), QStringLiteral("pesquisar"), QStringLiteral("F3"), "ImLoc",
            [this] { ImLocClick(); });
    add(ImNovo, QStringLiteral("Novo"), QStringLiteral("novo"), QStringLiteral("F2"), "ImNovo",
        [this] { ImNovoClick(); });
    add(ImAlterar, QStringLiteral("Alterar"), QStringLiteral("alterar"), QStringLiteral("F4"), "ImAlterar",
        [this] { ImAlterarClick(); });
    if (setup.activateButton)
        add(ImAtivar, QStringLiteral("Ativar\\Inativar"), QStringLiteral("ativar"), QStringLiteral("F5"), "ImAtivar",
            nullptr);
    tl->addStretch(1);
    add(ImSair, QStringLiteral("Sair"), QStringLiteral("sair"), QStringLiteral("Esc"), "ImSair",
        [this] { ImSairClick(); });
    lay->addWidget(toolbar);

    resize(640, 480);
}
