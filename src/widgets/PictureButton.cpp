/*
 * A clickable picture widget built from three stacked labels: a bold caption, the picture and a
 * bold hint, with each text label hidden while its text is empty. The widget filters the picture
 * label's mouse events itself and turns a left press followed by a left release into clicked().
 * Pictures come from Pictures::get by name. When the enabled state changes, changeEvent calls
 * setPicture again with the stored name and size, so the picture shows in colour when enabled and
 * half-transparent grey when disabled.
 */
#include "widgets/PictureButton.h"

#include "widgets/Pictures.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

PictureButton::PictureButton(const QString &caption, const QString &pictureName, const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(1);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setCursor(Qt::PointingHandCursor);
    // The filter sits on the picture label only, so only presses over the picture count, not
    // presses on the caption or hint.
    m_picture->installEventFilter(this);
    m_hint = new QLabel(hint, this);
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_hint->setFont(bold);
    m_hint->setStyleSheet(QStringLiteral("color: #5D6D7E;"));
    lay->addWidget(m_caption);
    lay->addWidget(m_picture, 0, Qt::AlignHCenter);
    lay->addWidget(m_hint);
    // A hidden label takes no room in the layout, so a button without a caption or hint shrinks to
    // the picture.
    m_caption->setVisible(!caption.isEmpty());
    m_hint->setVisible(!hint.isEmpty());
    // Called last, once every label exists. The size is the default 40, and setPicture stores it
    // in m_size for later reloads.
    setPicture(pictureName);
}

QString PictureButton::caption() const
{
    return m_caption->text();
}
QString PictureButton::hint() const
{
    return m_hint->text();
}

void PictureButton::setCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

void PictureButton::setHint(const QString &hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

void PictureButton::setPicture(const QString &pictureName, int size)
{
    m_pictureName = pictureName;
    m_size = size;
    QPixmap pm = Pictures::get(pictureName);
    // The picture is scaled to fit within size x size and keeps its shape; for example, a 64x64
    // icon at the default 40 becomes 40x40. An unknown name gives a null pixmap, which stays null,
    // and the label shows nothing.
    if (!pm.isNull()) pm = pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // When the widget is disabled, each pixel becomes its grey value and its alpha is halved, so a
    // fully opaque pixel (255) ends at 127.
    if (!isEnabled() && !pm.isNull()) {
        QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const int g = qGray(c.rgb());
                img.setPixelColor(x, y, QColor(g, g, g, c.alpha() / 2));
            }
        pm = QPixmap::fromImage(img);
    }
    m_picture->setPixmap(pm);
    // The label is 4 pixels larger than the picture in each direction, for example 44x44 for the
    // default 40.
    m_picture->setFixedSize(size + 4, size + 4);
}

void PictureButton::setToolTipText(const QString &text)
{
    m_picture->setToolTip(text);
}

void PictureButton::click()
{
    // On a disabled button nothing is emitted, so keyboard shortcuts that call click() do nothing
    // either.
    if (isEnabled()) emit clicked();
}

void PictureButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base handler runs first, so isEnabled() already reports the new state when the picture
    // is redrawn.
    if (event->type() == QEvent::EnabledChange) setPicture(m_pictureName, m_size);
}

bool PictureButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            m_picture->move(m_picture->pos() + QPoint(1, 1)); // pressed look
            // Returning true consumes the press, so the label never handles it itself.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            const bool wasPressed = m_pressed;
            m_pressed = false;
            m_picture->move(m_picture->pos() - QPoint(1, 1));
            // A click needs both a press that started on the picture and a release inside the
            // picture's rectangle. Pressing and then dragging off the picture before releasing
            // gives no click.
            if (wasPressed && m_picture->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
