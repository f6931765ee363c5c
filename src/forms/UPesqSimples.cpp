/*
 * A chooser dialog: a one-column search over its own query on Dm's connection and transaction.
 * SearchTable, SearchField, FieldLabel and Subject are read when the dialog is shown and when it
 * searches. Each show runs the searchsql::nothing search, sets the title from Subject and clears
 * the edit. Enter in the edit searches by prefix. Enter or a double click on a non-empty grid
 * accepts, and Esc rejects.
 */
#include "forms/UPesqSimples.h"
#include "forms/SearchKeys.h"

#include "forms/FormsContext.h"
#include "forms/UPesqPadrao.h"

#include "widgets/DbGrid.h"
#include "data/UDm.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

TFPesqSimples::TFPesqSimples(QWidget *parent)
    : BorderlessWindow(QString(), parent), m_query(std::make_unique<sql::Query>(Dm->Db, Dm->Ts)),
      m_source(std::make_unique<sql::DataSource>(m_query.get()))
{
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(12, 10, 12, 12);
    lay->setSpacing(8);
    EdPesquisa = new QLineEdit;
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    lay->addWidget(CaptionBox(QStringLiteral("Digite a Pesquisa"), EdPesquisa, body()));

    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(m_source.get());
    // With titles hidden, the grid's single column needs no header.
    Grid->setTitlesVisible(false);
    Grid->setAlternateRowTint(true);
    lay->addWidget(Grid, 1);
    connect(Grid, &DbGrid::rowActivated, this, [this] { GridDblClick(); });

    // The pop-up "Excluir" has no action in the chooser.
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Excluir"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu->addAction(Grid->exportAction());
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(Grid->viewport()->mapToGlobal(p)); });
    resize(400, 420);
}

TFPesqSimples::~TFPesqSimples() = default;

void TFPesqSimples::RunSearch(const SearchStatement &where)
{
    searchsql::run(*m_query, SearchTable, SearchField, where);
    // The column is set again after every run. The search field's display label becomes FieldLabel
    // whenever that field is present in the result.
    showColumn();
}

void TFPesqSimples::showColumn()
{
    if (sql::Field *f = m_query->findField(SearchField)) f->setDisplayLabel(FieldLabel);
    Grid->setColumns({GridColumn {SearchField, FieldLabel, 355, QString()}});
}

void TFPesqSimples::showEvent(QShowEvent *e)
{
    BorderlessWindow::showEvent(e);
    FormShow();
}

void TFPesqSimples::FormShow()
{
    // A failed search is shown by guarded, and the title, focus and clearing below still happen.
    guarded(this, [&] { RunSearch(searchsql::nothing(SearchField)); });
    setTitle(QStringLiteral("Pesquisa por ") + Subject);
    EdPesquisa->setFocus();
    EdPesquisa->clear();
}

void TFPesqSimples::EdPesquisaKeyPress()
{
    guarded(this, [&] {
        RunSearch(searchsql::prefix(SearchField, EdPesquisa->text()));
        if (!m_query->isEmpty()) Grid->setFocus();
    });
}

void TFPesqSimples::GridKeyPress()
{
    // The dialog is accepted only with a current row, so an accepted dialog always has one.
    if (m_query->isActive() && !m_query->isEmpty()) accept();
}

void TFPesqSimples::GridDblClick()
{
    GridKeyPress();
}

bool TFPesqSimples::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Unlike TFPesqPadrao, Enter in any other control is left unhandled.
        return SearchEnter(
                focusWidget(), EdPesquisa, Grid, [this] { EdPesquisaKeyPress(); }, [this] { GridKeyPress(); });
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}
