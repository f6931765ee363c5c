/*
 * Paints a title strip. The named picture is stretched over the whole widget, or a navy fill is
 * used when that picture can't be loaded. The title is then drawn twice: a translucent black copy
 * one pixel down and to the right as a shadow, and white text on top. Each setter stores its value
 * and schedules a repaint; only the pixel size setter also changes the size hint.
 */
#include "widgets/TitleStrip.h"

#include "widgets/Pictures.h"

#include <QPainter>

TitleStrip::TitleStrip(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    // the borderless window starts a drag on presses over this strip
    setProperty("dragsWindow", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TitleStrip::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void TitleStrip::setPicture(const QString &pictureName)
{
    m_picture = pictureName;
    update();
}

void TitleStrip::setTitleAlignment(Qt::Alignment a)
{
    m_align = a;
    update();
}

void TitleStrip::setTitlePixelSize(int px)
{
    m_pixelSize = px;
    // Needed because the height in sizeHint depends on the pixel size, and the layout has to ask
    // again.
    updateGeometry();
    update();
}

QSize TitleStrip::sizeHint() const
{
    // The height is never below 40. For example, the default 20 px gives max(40, 42) = 42, while
    // 14 px gives 40.
    return QSize(300, qMax(40, m_pixelSize + 22));
}

void TitleStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPixmap pm = Pictures::get(m_picture);
    if (pm.isNull())
        p.fillRect(rect(), QColor(Palette::kNavy));
    else
        p.drawPixmap(rect(), pm);
    QFont f(QStringLiteral("BankGothic Md BT"));
    f.setStyleHint(QFont::SansSerif);
    // The later families are fallbacks used when the first one is not installed.
    f.setFamilies(
            {QStringLiteral("BankGothic Md BT"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(m_pixelSize);
    f.setBold(true);
    p.setFont(f);
    // The text keeps a 14 px margin at the left and right and stays 3 px clear of the bottom edge.
    const QRect r = rect().adjusted(14, 0, -14, -3);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(r.translated(1, 1), int(m_align), m_title);
    p.setPen(Qt::white);
    p.drawText(r, int(m_align), m_title);
}
