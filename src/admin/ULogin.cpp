#include "admin/ULogin.h"
#include "admin/UpperCaseValidator.h"

#include "admin/Passwords.h"

#include "platform/BusyCursor.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/Pictures.h"
#include "widgets/TitleStrip.h"
#include "data/UDm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor kBlack(Qt::black);
const QColor kRed(Qt::red);

} // namespace

TFLogin::TFLogin(TDm &dm, QWidget *parent) : BorderlessWindow(QStringLiteral("Velmora"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FLogin"));
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(kOpacity);
    titleStrip()->setFixedHeight(34);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(14, 10, 10, 4);
    outer->setSpacing(4);
    auto *lay = new QHBoxLayout;
    lay->setSpacing(14);
    outer->addLayout(lay, 1);

    auto *picture = new QLabel(body());
    picture->setPixmap(
            Pictures::get(QStringLiteral("usuario")).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lay->addWidget(picture);

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, body());
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1F4E79;"));
        return l;
    };
    const auto box = [this](const char *name) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new admin::UpperCaseValidator(e));
        // Enter moves on, not Tab.
        e->setFocusPolicy(Qt::ClickFocus);
        e->installEventFilter(this);
        return e;
    };
    col->addWidget(label(QStringLiteral("Usuário")));
    EdLogin = box("EdLogin");
    col->addWidget(EdLogin);
    col->addSpacing(4);
    col->addWidget(label(QStringLiteral("Senha")));
    EdSenha = box("EdSenha");
    EdSenha->setEchoMode(QLineEdit::Password);
    // "*" for every character, whatever the style's own mask character.
    EdSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    col->addWidget(EdSenha);
    col->addStretch(1);

    auto *bottom = new QHBoxLayout;
    EdAjuda = new QLabel(body());
    EdAjuda->setObjectName(QStringLiteral("EdAjuda"));
    bottom->addWidget(EdAjuda, 1);
    BtnSair = new QPushButton(QStringLiteral("Sair-Esc"), body());
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setFlat(true);
    BtnSair->setFocusPolicy(Qt::NoFocus);
    BtnSair->setCursor(Qt::PointingHandCursor);
    BtnSair->setStyleSheet(QStringLiteral("QPushButton { color: #1F4E79; font-weight: bold; border: none; }"
                                          "QPushButton:hover { color: #E8912D; }"));
    bottom->addWidget(BtnSair);
    lay->addLayout(col, 1);
    outer->addLayout(bottom);

    setHelp(QStringLiteral("Digite o usuário e pressione enter"), kBlack);
    connect(BtnSair, &QPushButton::clicked, this, &TFLogin::BtnSairClick);
}

void TFLogin::setHelp(const QString &text, const QColor &colour)
{
    EdAjuda->setText(text);
    EdAjuda->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    EdAjuda->setProperty("helpColor", colour);
}

void TFLogin::setHelpText(const QString &text)
{
    EdAjuda->setText(text);
}

QColor TFLogin::helpColor() const
{
    return EdAjuda->property("helpColor").value<QColor>();
}

void TFLogin::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFLogin::FormShow()
{
    repaint();
    EdLogin->setFocus();
    EdLoginEnter(); // the focus may only arrive once the window is active

    // Expands from its centre to its full size.
    if (m_animation) m_animation->stop();
    const QRect full = geometry();
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setStartValue(QRect(full.center(), QSize(1, 1)));
    m_animation->setEndValue(full);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setGeometry(v.toRect()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this, full] {
        setFixedSize(kWidth, kHeight);
        setGeometry(full);
        m_animation->deleteLater();
        m_animation = nullptr;
    });
    setMinimumSize(1, 1);
    setGeometry(QRect(full.center(), QSize(1, 1)));
    m_animation->start();
}

bool TFLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == EdLogin)
            EdLoginEnter();
        else if (watched == EdSenha)
            EdSenhaEnter();
    }
    return BorderlessWindow::eventFilter(watched, event);
}

void TFLogin::EdLoginEnter()
{
    setHelp(QStringLiteral("Digite o usuário e pressione enter"), kBlack);
}

void TFLogin::EdSenhaEnter()
{
    setHelp(QStringLiteral("Digite a senha e pressione enter"), kBlack);
}

bool TFLogin::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        FormKeyPress();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (EdLogin->hasFocus()) {
            EdLoginKeyPress();
            return true;
        }
        if (EdSenha->hasFocus()) {
            EdSenhaKeyPress();
            return true;
        }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true; // the boxes are skipped by Tab
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}

void TFLogin::EdLoginKeyPress()
{
    BusyCursor busy;
    try {
        m_dm.OpenLoggedUser(EdLogin->text());
    } catch (const std::exception &e) {
        ShowException(e);
        EdLogin->setFocus();
        return;
    }
    if (m_dm.QUsuarioLogado.isEmpty()) {
        EdLogin->setFocus();
        EdLogin->selectAll();
        setHelp(QStringLiteral("Usuário não cadastrado"), kRed);
        return;
    }
    EdSenha->setFocus();
    EdSenhaEnter();
}

void TFLogin::EdSenhaKeyPress()
{
    close();
}

void TFLogin::FormKeyPress()
{
    BtnSairClick();
}

void TFLogin::BtnSairClick()
{
    if (!dialogs().yesNo(QStringLiteral("Sair do sistema?"))) return;
    m_leaving = true;
    reject();
}

bool TFLogin::FormCloseQuery()
{
    if (EdLogin->text().isEmpty()) {
        dialogs().warning(QStringLiteral("Digite um Login"));
        EdLogin->setFocus();
        return false;
    }
    try {
        m_dm.OpenLoggedUser(EdLogin->text());
        sql::Query &user = m_dm.QUsuarioLogado;
        if (user.isEmpty()) {
            setHelpText(QStringLiteral("Usuário não cadastrado!"));
            return false;
        }
        // Two active users may share a login (the user record does not stop
        // it): the one whose password was typed is the one logged in.
        int accepted = -1;
        for (user.first(); !user.eof() && accepted < 0; user.next()) {
            const int code = user.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
            const QByteArray stored = user.fieldByName(QStringLiteral("SENHA")).asBytes();
            if (admin::PasswordMatches(EdSenha->text(), stored, code)) accepted = code;
        }
        if (accepted < 0) {
            EdSenha->clear();
            setHelp(QStringLiteral("Senha Inválida!"), kRed);
            return false;
        }
        // Only the accepted row stays: no other user's row can become current.
        m_dm.KeepLoggedUser(accepted);
        if (user.isEmpty()) { // deactivated in the meantime
            setHelpText(QStringLiteral("Usuário não cadastrado!"));
            return false;
        }
        m_dm.SetSessionUser(user.fieldByName(QStringLiteral("LOGIN")).asString());
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    return true;
}

void TFLogin::done(int result)
{
    // Every way of closing runs the check, except leaving the program.
    if (m_leaving) {
        BorderlessWindow::done(QDialog::Rejected);
        return;
    }
    (void)result;
    if (FormCloseQuery()) BorderlessWindow::done(QDialog::Accepted);
}

bool LoginGate(TDm &dm)
{
    if (!dm.QUsuarioLogado.isActive()) dm.OpenLoggedUser(QString());
    if (dm.QUsuarioLogado.isEmpty()) {
        dm.SetNobodyLogsIn();
        dm.SetSessionUser(TDm::OperatingSystemUser());
        return true;
    }
    TFLogin form(dm);
    return form.exec() == QDialog::Accepted;
}
