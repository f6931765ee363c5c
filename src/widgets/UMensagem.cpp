/*
 * Builds the timed message window: a title strip, a bold heading, a read-only text box with
 * centred lines, and a navy footer holding the Esc hint. Each show centres the window on screen
 * and restarts a 3-second timer; on timeout the timer stops and the dialog is accepted. Esc does
 * the same at once: an event filter on the dialog and on each child it has at construction catches
 * it, and keyPressEvent is a second path. ShowTimedMessage reuses one instance, created on first
 * use, fills in the text and runs it modally.
 */
#include "widgets/UMensagem.h"

#include "widgets/RunModal.h"

#include "widgets/BorderlessWindow.h"
#include "widgets/Pictures.h"
#include "widgets/TitleStrip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

// A QPointer becomes null if the window is destroyed, so ShowTimedMessage then creates a new one.
QPointer<TFMensagem> FMensagem;

TFMensagem::TFMensagem(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FMensagem"));
    setWindowTitle(QStringLiteral("Atenção"));
    // 230/255 is about 0.9, which is the 90% opacity.
    setWindowOpacity(230.0 / 255.0);
    setFixedSize(420, 230);
    setStyleSheet(QStringLiteral("TFMensagem { background: white; border: 1px solid #9FB3C8; }"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);

    m_strip = new TitleStrip(QString(), this);
    m_strip->setFixedHeight(30);
    lay->addWidget(m_strip);

    m_title = new QLabel(QStringLiteral("Atenção"), this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: #1F4E79; padding-top: 6px;"));
    lay->addWidget(m_title);

    m_memo = new QTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mf = m_memo->font();
    mf.setPixelSize(15);
    m_memo->setFont(mf);
    lay->addWidget(m_memo, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PnRodape"));
    bottom->setStyleSheet(QStringLiteral("#PnRodape { background: #1F4E79; } QLabel { color: white; }"));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(10, 4, 10, 4);
    auto *hint = new QLabel(QStringLiteral("Esc para fechar a mensagem ou aguarde 3 seg"), bottom);
    auto *exit = new QLabel(QStringLiteral("Sair-esc"), bottom);
    QFont ef = exit->font();
    ef.setBold(true);
    exit->setFont(ef);
    bl->addWidget(hint, 1);
    bl->addWidget(exit);
    lay->addWidget(bottom);

    m_timer.setInterval(kTimeoutMs);
    // The timer repeats, but Timer1Timer stops it at the first timeout, so the window closes only
    // once.
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TFMensagem::Timer1Timer);

    // key preview: the window sees Esc before any control
    installEventFilter(this);
    // findChildren only returns the widgets built above; any child added later gets no Esc filter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TFMensagem::setMessage(const QString &text)
{
    // an empty first line, the message on the second
    m_memo->clear();
    // The leading newline gives an empty first block followed by the text. The loop centres every
    // block, including extra lines that come from newlines inside the text.
    m_memo->setPlainText(QLatin1Char('\n') + text);
    for (QTextBlock b = m_memo->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        QTextBlockFormat f = b.blockFormat();
        f.setAlignment(Qt::AlignHCenter);
        c.setBlockFormat(f);
    }
}

QString TFMensagem::messageText() const
{
    return m_memo->toPlainText();
}

// start() on a running timer restarts it from zero, which gives a message shown straight after
// another its full 3 s.
void TFMensagem::FormShow()
{
    // every show gets its full time, also a message shown right after another
    m_timer.start();
}

void TFMensagem::Timer1Timer()
{
    m_timer.stop();
    accept();
}

void TFMensagem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is centred after the base show handling and before the timer starts.
    CentreOnScreen(this);
    FormShow();
}

bool TFMensagem::eventFilter(QObject *watched, QEvent *event)
{
    // This catches Esc on the dialog and on every child that has the filter, before that control
    // sees the key.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_timer.stop();
        accept();
        return true; // swallowed
    }
    return QDialog::eventFilter(watched, event);
}

void TFMensagem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_timer.stop();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowTimedMessage(const QString &text)
{
    // usable at any moment, also before the main window exists
    if (!FMensagem) FMensagem = new TFMensagem;
    FMensagem->setMessage(text);
    // exec blocks until the timer or Esc accepts the dialog. The window is not deleted on close,
    // so the next call reuses it.
    runModal(*FMensagem);
}
