#pragma once

#include "widgets/BorderlessWindow.h"

#include <QHash>

#include <functional>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
namespace sql {
class Query;
class Transaction;
} // namespace sql

class DbLookupCombo;
namespace sql {
class DataSource;
}

// A drop-down list that stores `keyField` of the edited row and shows
// `listField` of the list dataset.
DbLookupCombo *LookupCombo(sql::DataSource *source, const QString &dataField, sql::DataSource *list,
                           const QString &keyField, const QString &listField);

// The close question of every record window with changes not saved: "O
// Arquivo foi alterado! Deseja salvar as alterações?". "Sim" runs `save`,
// "Não" runs `discard`, each answering whether the window may close;
// "Cancelar" keeps it open.
bool AskToSaveChanges(const std::function<bool()> &save, const std::function<bool()> &discard);

// What Enter does in a field of a record form.
enum class EnterRule { None, NextField, Save };

// How a record form saves and cancels (the company and the configuration
// forms order the steps differently and ask nothing on close).
struct RecordProtocol
{
    bool postBeforeStart = false; // post, then start the transaction if needed
    bool closeQuery = true; // ask "O Arquivo foi alterado!..." on a modified close
    bool cancelTransaction = true; // Cancel touches the transaction
    bool focusFirstOnShow = true;
    bool focusFirstBeforeSave = false;
};

// The layout and protocol every record form shares: title strip, bold labels
// above the fields, "Gravar" (F6) and "Cancelar" (Esc) at the bottom right;
// save posts and commits retaining, cancel discards, the close question.
class TFCaDPadrao : public BorderlessWindow
{
    Q_OBJECT
public:
    TFCaDPadrao(const QString &title, sql::Query &dataset, sql::Transaction &transaction,
                const RecordProtocol &protocol, QWidget *parent);
    ~TFCaDPadrao() override;

    sql::Query &dataset() const { return *m_dataset; }
    sql::Transaction &transaction() const { return *m_transaction; }

    QPushButton *BtnGravar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    // Handlers. BtnGravarClick answers whether the row was saved.
    bool BtnGravarClick();
    // Answers whether the window could leave: false when what it applied could
    // not be undone (it then stays open and says so).
    bool BtnCancelarClick();
    // Whether the window may close now (asks when the row is modified).
    bool FormCloseQuery();
    bool FormKeyDown(QKeyEvent *e);
    bool FormKeyPress(QKeyEvent *e);

    // The row carries changes not yet posted (typed text in the focused
    // field included).
    bool rowModified();

protected:
    // A labelled field in the grid of fields; `row`, `column`, `span` place it.
    QLabel *addField(const QString &label, QWidget *field, int row, int column = 0, int columnSpan = 1,
                     EnterRule enter = EnterRule::NextField);
    QWidget *firstField() const { return m_first; }
    QGridLayout *fields() const { return m_fields; }

    // Writes what is typed in the editors into the row; false when one refuses it.
    bool flushEditors();

    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void leave(int result);
    sql::Query *m_dataset;
    sql::Transaction *m_transaction;
    RecordProtocol m_protocol;
    QGridLayout *m_fields = nullptr;
    QHash<QWidget *, EnterRule> m_enter;
    QWidget *m_first = nullptr;
    bool m_leaving = false;
    bool m_appliedUncommitted = false;
};
