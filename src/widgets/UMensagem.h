#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QLabel;
class QTextEdit;
class TitleStrip;

// The timed message window: borderless, on top, centred, 90% opaque; closes
// by itself 3 seconds after it is shown, or at once on Esc.
class TFMensagem : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 3000;

    explicit TFMensagem(QWidget *parent = nullptr);

    // Clears the box, adds an empty line and the message as the second line.
    void setMessage(const QString &text);
    QString messageText() const;

    QTimer *Timer1() { return &m_timer; }
    QTextEdit *Memo() const { return m_memo; }

    // Handlers under the names of the design.
    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTimer m_timer;
    TitleStrip *m_strip;
    QLabel *m_title;
    QTextEdit *m_memo;
};

// The one instance for the whole run (created on first use).
extern QPointer<TFMensagem> FMensagem;

// Shows the timed message window modally; returns when it closes.
void ShowTimedMessage(const QString &text);
