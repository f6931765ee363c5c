#include "widgets/BorderlessWindow.h"

#include "widgets/DbGrid.h"
#include "widgets/TitleStrip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().isValid() ? window->frameGeometry().size() : window->size();
    window->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
}

BorderlessWindow::BorderlessWindow(const QString &title, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1); // a hairline frame, drawn in paintEvent
    outer->setSpacing(0);
    m_strip = new TitleStrip(title, this);
    outer->addWidget(m_strip);
    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    setWindowTitle(title);

    qApp->installEventFilter(this);
}

BorderlessWindow::~BorderlessWindow()
{
    qApp->removeEventFilter(this);
}

void BorderlessWindow::setTitle(const QString &title)
{
    m_strip->setTitle(title);
    setWindowTitle(title);
}

QString BorderlessWindow::title() const
{
    return m_strip->title();
}

bool BorderlessWindow::previewKeyPress(QKeyEvent *event)
{
    return keyPreview ? keyPreview(event) : false;
}

bool BorderlessWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Once per key: on its first receiver (the focused control, or the
        // window itself), not again while it travels up to the parents.
        QWidget *focus = QApplication::focusWidget();
        const bool first = (w == focus) || (!focus && w == this);
        if (first && w->window() == this && isVisible()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (previewKeyPress(key)) return true;
            // Ctrl+E exports the window's list also from its search box
            if (key->key() == Qt::Key_E && key->modifiers() == Qt::ControlModifier) {
                if (DbGrid *grid = DbGrid::exportTarget(this)) {
                    grid->exportList();
                    return true;
                }
            }
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BorderlessWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void BorderlessWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        CentreOnScreen(this);
        m_centred = true;
    }
}

bool BorderlessWindow::isDragPoint(const QPoint &pos) const
{
    QWidget *child = childAt(pos);
    if (!child || child == m_body) return true; // the window's own background or frame
    // labels are part of the background, as on a painted form
    if (qobject_cast<QLabel *>(child) && (child->parentWidget() == m_body || child->parentWidget() == this))
        return true;
    for (QWidget *w = child; w && w != this; w = w->parentWidget())
        if (w->property("dragsWindow").toBool()) return true;
    return false;
}

void BorderlessWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isDragPoint(event->position().toPoint())) {
        // the window manager moves it when it can; otherwise follow the mouse
        if (windowHandle() && windowHandle()->startSystemMove()) {
            event->accept();
            return;
        }
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BorderlessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void BorderlessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void BorderlessWindow::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0x9F, 0xB3, 0xC8));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
