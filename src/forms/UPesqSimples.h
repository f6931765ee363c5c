#pragma once

#include "forms/SearchSql.h"

#include "widgets/BorderlessWindow.h"

#include <memory>

class QLineEdit;
class QMenu;
class DbGrid;
namespace sql {
class DataSource;
class Query;
} // namespace sql

// The generic row chooser. The caller sets the four public fields, shows it
// modally, and on Accepted reads the picked row from QPadrao by column name.
//
//   TFPesqSimples f;
//   f.SearchField = "DESCRICAO"; f.SearchTable = "CIDADES";
//   f.FieldLabel = "Descrição"; f.Subject = "Cidade";
//   if (f.exec() == QDialog::Accepted) cod = f.QPadrao().fieldByName("CODCIDADE").asInteger();
class TFPesqSimples : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFPesqSimples(QWidget *parent = nullptr);
    ~TFPesqSimples() override;

    QString SearchField;
    QString SearchTable;
    QString FieldLabel;
    QString Subject;

    sql::Query &QPadrao() const { return *m_query; }
    QLineEdit *EdPesquisa = nullptr;
    DbGrid *Grid = nullptr;
    QMenu *PopupMenu = nullptr;

    void RunSearch(const SearchStatement &where);
    void FormShow();
    void EdPesquisaKeyPress();
    void GridKeyPress();
    void GridDblClick();

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    void showColumn();
    std::unique_ptr<sql::Query> m_query;
    std::unique_ptr<sql::DataSource> m_source;
};
