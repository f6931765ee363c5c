#pragma once

#include "forms/SearchSql.h"

#include "widgets/BorderlessWindow.h"

#include <memory>

class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class DbGrid;
class PictureButton;
namespace sql {
class Query;
class Transaction;
class DataSource;
} // namespace sql

// Grid columns by field name; titles come from the fields' display labels.
struct GridColumn;
QList<GridColumn> ColumnsOf(const QStringList &fieldNames);

// A rounded caption box ("Digite a Pesquisa") followed by an edit or combo box.
QWidget *CaptionBox(const QString &caption, QWidget *field, QWidget *parent);

// What every register search shares: title strip, "Digite a Pesquisa" with
// EdPesquisa, the grid over the dataset, the toolbar of picture buttons and
// the pop-up "Excluir". The register forms derive from it and name their
// dataset, table, search column, grid columns and record form.
class TFPesqPadrao : public BorderlessWindow
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title;
        sql::Query *dataset = nullptr;
        sql::DataSource *source = nullptr;
        QString searchTable;
        QString searchField;
        QStringList columns;
        bool locButton = true; // "Pesquisar" picture
        bool activateButton = true; // "Ativar\Inativar" picture (no action)
    };

    TFPesqPadrao(const Setup &setup, QWidget *parent);
    ~TFPesqPadrao() override;

    QString SearchField;
    QString SearchTable;

    sql::Query &dataset() const { return *m_dataset; }
    sql::Transaction &transaction() const;

    QLineEdit *EdPesquisa = nullptr;
    DbGrid *Grid = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *ExcluirArquivo1 = nullptr;
    PictureButton *ImLoc = nullptr, *ImNovo = nullptr, *ImAlterar = nullptr, *ImAtivar = nullptr, *ImSair = nullptr;

    // Replaces the dataset's text by the three lines and opens it.
    void RunSearch(const SearchStatement &where);

    // Handlers.
    void FormShow();
    virtual bool FormKeyDown(QKeyEvent *e);
    bool FormKeyPress(QKeyEvent *e);
    void ImNovoClick();
    void ImLocClick();
    void ImAlterarClick();
    void GridKeyPress();
    void GridDblClick();
    virtual void EdPesquisaKeyPress();
    void ImSairClick();
    void ExcluirArquivo1Click();
    void FormClose();

protected:
    // Opens the dataset (and what the instance needs with it). Called by the
    // instances at the end of their constructors.
    void FormCreate();
    virtual void openExtras() { }
    virtual void afterOpen() { }
    // The register's record form for the dataset's current (new or edited) row.
    virtual std::unique_ptr<QDialog> createRecordForm() = 0;
    virtual void afterRecordForm() { }
    virtual void closeExtras() { }
    // Enter in a control other than EdPesquisa and the grid.
    virtual bool enterIn(QWidget *) { return false; }

    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

    QHBoxLayout *searchRow() const { return m_searchRow; }
    void openRecordForm();

private:
    void build(const Setup &setup);
    sql::Query *m_dataset = nullptr;
    QHBoxLayout *m_searchRow = nullptr;
    bool m_closed = false;
};
