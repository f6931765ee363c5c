#include "admin/UCadUsuario.h"

#include "admin/AdminPictures.h"
#include "admin/Passwords.h"
#include "admin/UpperCaseValidator.h"

#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/PictureButton.h"
#include "data/UDm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

TFCadUsuario::TFCadUsuario(TDm &dm, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Usuário"), parent), m_dm(dm), m_record(dm)
{
    setObjectName(QStringLiteral("FCadUsuario"));
    setFixedSize(420, 400);

    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(16, 12, 16, 10);
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(2);
    fields->setHorizontalSpacing(12);
    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, body());
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1F4E79;"));
        return l;
    };

    fields->addWidget(label(QStringLiteral("LOGIN")), 0, 0);
    DBEdit2 = new DbEdit(&dm.Dsusuarios, QStringLiteral("LOGIN"), body());
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setValidator(new admin::UpperCaseValidator(DBEdit2));
    fields->addWidget(DBEdit2, 1, 0);

    fields->addWidget(label(QStringLiteral("SENHA")), 0, 1);
    EdSenha = new QLineEdit(body());
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    EdSenha->setValidator(new admin::UpperCaseValidator(EdSenha));
    EdSenha->setEchoMode(QLineEdit::Password);
    EdSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    fields->addWidget(EdSenha, 1, 1);
    lay->addLayout(fields);

    lay->addSpacing(8);
    auto *hint = new QLabel(QStringLiteral("Acessos (F5 libera ou bloqueia)"), body());
    hint->setStyleSheet(QStringLiteral("color: #5D6D7E;"));
    lay->addWidget(hint);
    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dm.DsAcessoUsu);
    Grid->setColumns({GridColumn {QStringLiteral("DESCRICAO"), QStringLiteral("Acesso"), 300, {}}});
    Grid->installEventFilter(this);
    ImageList1 = admin::RightPictures();
    m_pictures = new admin::PictureCellDelegate(Grid, ImageList1, [this](int row) {
        sql::Query &q = m_dm.QAcessoUsu;
        sql::Field *f = q.findField(QStringLiteral("STATUS"));
        return f ? admin::RightPictureIndex(q.valueAt(row, f->index()).toString().trimmed()) : -1;
    });
    Grid->setItemDelegate(m_pictures);
    lay->addWidget(Grid, 1);

    DBCheckBox1 = new DbCheckBox(QStringLiteral("Administrador"), &dm.Dsusuarios, QStringLiteral("ADM"),
                                 QStringLiteral("T"), QStringLiteral("F"), body());
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    lay->addWidget(DBCheckBox1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnGravar = new PictureButton(QStringLiteral("Gravar"), QStringLiteral("gravar"), QStringLiteral("F6"), body());
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar =
            new PictureButton(QStringLiteral("Cancelar"), QStringLiteral("cancelar"), QStringLiteral("Esc"), body());
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnCancelar);
    lay->addLayout(buttons);
    connect(BtnGravar, &PictureButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnCancelar, &PictureButton::clicked, this, &TFCadUsuario::BtnCancelarClick);

    setTabOrder(DBEdit2, EdSenha);
    setTabOrder(EdSenha, Grid);
    setTabOrder(Grid, DBCheckBox1);

    // FormCreate: the rights of the user being edited (none yet for a new one).
    try {
        m_record.openRights();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

TFCadUsuario::~TFCadUsuario()
{
    FormClose();
}

void TFCadUsuario::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
        DBEdit2->setFocus();
    }
}

void TFCadUsuario::FormShow()
{
    const QString shown = m_record.shownPassword();
    if (!shown.isEmpty()) EdSenha->setText(shown);
}

bool TFCadUsuario::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress && GridKeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return BorderlessWindow::eventFilter(watched, event);
}

bool TFCadUsuario::GridKeyDown(QKeyEvent *e)
{
    if (e->key() != Qt::Key_F5) return false;
    SwitchCurrentRight();
    return true;
}

void TFCadUsuario::SwitchCurrentRight()
{
    try {
        m_record.switchCurrentRight();
    } catch (const std::exception &e) {
        ShowException(e);
    }
    Grid->viewport()->update();
}

bool TFCadUsuario::BtnGravarClick()
{
    sql::Query &users = m_dm.Qusuarios;
    const QString typed = EdSenha->text();
    if (const auto problem = admin::PasswordProblem(typed)) {
        dialogs().message(*problem);
        EdSenha->setFocus();
        return false;
    }
    try {
        if (!FieldLink::UpdateRecord(&users)) return false;
        m_record.save(typed);
    } catch (const std::exception &e) {
        ShowException(e); // the record stays open with what was typed
        return false;
    }
    m_finished = true;
    accept();
    return true;
}

void TFCadUsuario::BtnCancelarClick()
{
    try {
        m_record.cancel();
    } catch (const std::exception &e) {
        // Rights switched with F5 are still applied: leaving would let the next
        // save of any window commit them.
        ShowError(UndoFailedText(e));
        return;
    }
    m_finished = true;
    reject();
}

void TFCadUsuario::done(int result)
{
    // Closed some other way: the same as "Cancelar", so nothing stays half-edited.
    if (!m_finished) {
        BtnCancelarClick();
        return;
    }
    BorderlessWindow::done(result);
}

bool TFCadUsuario::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F6:
        BtnGravarClick();
        return true;
    case Qt::Key_Escape:
        BtnCancelarClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget *w = focusWidget(); w && w != Grid) {
            if (auto *edit = qobject_cast<DbEdit *>(w)) edit->updateData();
            focusNextChild();
            return true;
        }
        return false;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}

void TFCadUsuario::FormClose()
{
    m_record.closeRights();
}
