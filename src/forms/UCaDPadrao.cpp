/*
 * Shared base of record windows: it builds the field grid and the Gravar/Cancelar buttons, routes
 * F6, Esc and Enter, and applies the save, cancel and close rules chosen by RecordProtocol. Save
 * flushes the editors, posts the row and commits retaining. Cancel discards the row and, when this
 * form applied a post whose commit failed, rolls back retaining. m_appliedUncommitted links save,
 * cancel and the close question; m_leaving lets closeEvent and reject pass once leave has called
 * done.
 */
#include "forms/UCaDPadrao.h"
#include "widgets/Look.h"

#include "forms/FormsContext.h"

#include "widgets/DbLookupCombo.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FieldLink.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The button takes no focus, so clicking it leaves the focus in the field being edited.
QPushButton *flatButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(96, 32);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #1F4E79; color: white; font-weight: bold; "
                                    "border-radius: 4px; padding: 4px 14px; }"
                                    "QPushButton:hover { background: #2E8B9A; }"));
    return b;
}

// Stacks the button over a small centred label with its shortcut; the button is reparented into
// the new container.
QWidget *buttonWithHint(QPushButton *button, const QString &hint, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    button->setParent(w);
    l->addWidget(button);
    QLabel *h = BoldLabel(hint, w);
    h->setAlignment(Qt::AlignHCenter);
    h->setStyleSheet(QStringLiteral("color: #5D6D7E;"));
    l->addWidget(h);
    return w;
}
} // namespace

DbLookupCombo *LookupCombo(sql::DataSource *source, const QString &dataField, sql::DataSource *list,
                           const QString &keyField, const QString &listField)
{
    auto *combo = new DbLookupCombo;
    combo->setListSource(list);
    combo->setKeyField(keyField);
    combo->setListField(listField);
    combo->setDataSource(source);
    combo->setDataField(dataField);
    return combo;
}

TFCaDPadrao::TFCaDPadrao(const QString &title, sql::Query &dataset, sql::Transaction &transaction,
                         const RecordProtocol &protocol, QWidget *parent)
    : BorderlessWindow(title, parent), m_dataset(&dataset), m_transaction(&transaction), m_protocol(protocol)
{
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(16, 12, 16, 10);
    lay->setSpacing(10);
    m_fields = new QGridLayout;
    m_fields->setHorizontalSpacing(10);
    m_fields->setVerticalSpacing(3);
    lay->addLayout(m_fields);
    lay->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnGravar = flatButton(QStringLiteral("Gravar"), body());
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = flatButton(QStringLiteral("Cancelar"), body());
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addWidget(buttonWithHint(BtnGravar, QStringLiteral("F6"), body()));
    buttons->addWidget(buttonWithHint(BtnCancelar, QStringLiteral("Esc"), body()));
    lay->addLayout(buttons);
    connect(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] { BtnCancelarClick(); });
}

TFCaDPadrao::~TFCaDPadrao() = default;

// Each label sits in grid row row*2 and its field in row*2+1; for example, row 2 puts the label at
// 4 and the field at 5. The first field added becomes the focus target, and its EnterRule is
// stored for FormKeyPress.
QLabel *TFCaDPadrao::addField(const QString &label, QWidget *field, int row, int column, int columnSpan,
                              EnterRule enter)
{
    QLabel *lb = nullptr;
    if (!label.isEmpty()) {
        lb = BoldLabel(label, body());
        if (row > 0) lb->setContentsMargins(0, 6, 0, 0); // air between one field and the next label
        m_fields->addWidget(lb, row * 2, column, 1, columnSpan);
    }
    field->setParent(body());
    m_fields->addWidget(field, row * 2 + 1, column, 1, columnSpan);
    m_enter.insert(field, enter);
    if (!m_first) m_first = field;
    return lb;
}

bool TFCaDPadrao::flushEditors()
{
    return UpdateRecord(m_dataset);
}

// flushEditors runs first so that text still in the focused editor counts. Its result is ignored,
// and only a row in Edit or Insert with modified() set counts as changed.
bool TFCaDPadrao::rowModified()
{
    flushEditors();
    const auto st = m_dataset->state();
    return (st == sql::DatasetState::Edit || st == sql::DatasetState::Insert) && m_dataset->modified();
}

void TFCaDPadrao::showEvent(QShowEvent *e)
{
    BorderlessWindow::showEvent(e);
    if (m_protocol.focusFirstOnShow && m_first) m_first->setFocus();
}

bool TFCaDPadrao::BtnGravarClick()
{
    try {
        if (m_protocol.focusFirstBeforeSave && m_first) m_first->setFocus();
        if (!flushEditors()) return false; // the editor said why; the focus stays in it
        const bool editing =
                m_dataset->state() == sql::DatasetState::Edit || m_dataset->state() == sql::DatasetState::Insert;
        // postBeforeStart chooses the order: post then start, or start then post. In both orders
        // the transaction is started only when none is open.
        if (m_protocol.postBeforeStart) {
            if (editing) m_dataset->post();
            if (!m_transaction->inTransaction()) m_transaction->start();
        } else {
            if (!m_transaction->inTransaction()) m_transaction->start();
            if (editing) m_dataset->post();
        }
        // The flag is raised before the commit and lowered only after it. If commitRetaining
        // throws, the row stays marked as applied but uncommitted, and BtnCancelarClick and
        // FormCloseQuery then act on that mark.
        m_appliedUncommitted = true;
        m_transaction->commitRetaining();
        m_appliedUncommitted = false;
    } catch (const std::exception &err) {
        // The row stays in edit with everything typed; the user corrects it
        // and saves again, or cancels.
        showFailure(this, err);
        return false;
    }
    leave(QDialog::Accepted);
    return true;
}

bool TFCaDPadrao::BtnCancelarClick()
{
    try {
        // With cancelTransaction, a transaction is started when none is open before the row is
        // cancelled.
        if (m_protocol.cancelTransaction && !m_transaction->inTransaction()) m_transaction->start();
        m_dataset->cancel();
        // Only what this form applied without committing is rolled back; rows
        // an enclosing form applied in the same transaction are kept.
        if (m_protocol.cancelTransaction && m_appliedUncommitted) {
            m_transaction->rollbackRetaining();
            m_appliedUncommitted = false;
        }
    } catch (const std::exception &err) {
        // Leaving now would look like all was undone, and the next save of any
        // window on this transaction would commit what is still applied.
        ShowError(UndoFailedText(err));
        return false;
    }
    leave(QDialog::Rejected);
    return true;
}

bool TFCaDPadrao::FormCloseQuery()
{
    // A row applied but not committed (its commit failed) would be lost too.
    if (!m_protocol.closeQuery || !(rowModified() || m_appliedUncommitted)) return true;
    // AskToSaveChanges answers false on Cancel, and also when the chosen save or discard fails, so
    // the window stays open.
    return AskToSaveChanges([this] { return BtnGravarClick(); }, [this] { return BtnCancelarClick(); });
}

// Save and Discard return what their callback answers; Cancel returns false.
bool AskToSaveChanges(const std::function<bool()> &save, const std::function<bool()> &discard)
{
    switch (dialogs().saveChanges(QStringLiteral("O Arquivo foi alterado! Deseja salvar as alterações?"))) {
    case Dialogs::SaveAnswer::Save:
        return save();
    case Dialogs::SaveAnswer::Discard:
        return discard();
    case Dialogs::SaveAnswer::Cancel:
        break;
    }
    return false;
}

// m_leaving is set before done(), so a closeEvent or reject that arrives afterwards passes
// straight through without asking again.
void TFCaDPadrao::leave(int result)
{
    m_leaving = true;
    done(result);
}

void TFCaDPadrao::closeEvent(QCloseEvent *e)
{
    if (m_leaving) {
        e->accept();
        return;
    }
    if (FormCloseQuery()) {
        // FormCloseQuery may already have left through save or cancel, both of which call leave;
        // leave is called here only if that did not happen.
        if (!m_leaving) leave(QDialog::Rejected);
        e->accept();
    } else {
        e->ignore();
    }
}

void TFCaDPadrao::reject()
{
    // Esc reaches us through the key preview; any other reject (the window
    // manager) is a close like the system close command.
    if (m_leaving) {
        BorderlessWindow::reject();
        return;
    }
    // close() goes through closeEvent, so a reject before leaving gets the same close question.
    close();
}

bool TFCaDPadrao::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F6) {
        BtnGravarClick();
        return true;
    }
    return false;
}

bool TFCaDPadrao::FormKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        BtnCancelarClick();
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *w = focusWidget();
        // The focused widget may be an inner part of a field (a combo's edit).
        while (w && w != this && !m_enter.contains(w))
            w = w->parentWidget();
        // A widget with no registered field gives None, so the form does not act on Enter there.
        switch (m_enter.value(w, EnterRule::None)) {
        case EnterRule::None:
            return false;
        case EnterRule::NextField:
            focusNextChild();
            return true;
        case EnterRule::Save:
            BtnGravarClick();
            return true;
        }
    }
    return false;
}

bool TFCaDPadrao::previewKeyPress(QKeyEvent *event)
{
    // F6 is tried first, then Esc and Enter; only keys that neither handles reach the base window.
    return FormKeyDown(event) || FormKeyPress(event) || BorderlessWindow::previewKeyPress(event);
}
