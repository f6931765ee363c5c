#pragma once

// The login: the gate run before the main window and the window TFLogin.

#include "widgets/BorderlessWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class TDm;

// Asks for a login and a password and closes only on an accepted one
// (accept()), or on "Sair-Esc" answered Yes (reject()). Afterwards
// QUsuarioLogado holds exactly the accepted user.
class TFLogin : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFLogin(TDm &dm, QWidget *parent = nullptr);

    static constexpr int kWidth = 355;
    static constexpr int kHeight = 199;
    static constexpr qreal kOpacity = 235.0 / 255.0;
    static constexpr int kAnimationMs = 150;

    QLineEdit *EdLogin = nullptr;
    QLineEdit *EdSenha = nullptr;
    QLabel *EdAjuda = nullptr;
    QPushButton *BtnSair = nullptr;

    // Handlers.
    void FormShow();
    void EdLoginEnter();
    void EdSenhaEnter();
    void EdLoginKeyPress(); // Enter in the login box
    void EdSenhaKeyPress(); // Enter in the password box
    void FormKeyPress(); // Esc anywhere
    void BtnSairClick();
    bool FormCloseQuery(); // the check; true accepts

    // The guidance line's colour.
    QColor helpColor() const;
    // The opening animation, while it runs (nullptr before and after).
    QVariantAnimation *openingAnimation() const { return m_animation; }

    void done(int result) override;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setHelp(const QString &text, const QColor &colour);
    void setHelpText(const QString &text);

    TDm &m_dm;
    bool m_leaving = false;
    QVariantAnimation *m_animation = nullptr;
};

// The login gate: when the database holds an active user, shows TFLogin
// modally and answers whether the run goes on; with no active user nobody
// logs in (QUsuarioLogado stays empty and every right is allowed) and it
// answers true at once.
bool LoginGate(TDm &dm);
