#include "admin/AdminPictures.h"

#include "widgets/DbGrid.h"

#include <QPainter>
#include <QPainterPath>

namespace admin {

namespace {

QPixmap blank()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap key(const QColor &body, const QColor &edge)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    p.setBrush(body);
    // bow
    p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    // shaft and bits
    QPainterPath shaft;
    shaft.addRect(QRectF(8, 7, 7, 2));
    shaft.addRect(QRectF(11, 9, 1.5, 2.5));
    shaft.addRect(QRectF(13.5, 9, 1.5, 3));
    p.drawPath(shaft.simplified());
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3.5, 6.5, 3, 3));
    return pm;
}

QPixmap cross()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD3, 0x2F, 0x2F), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return pm;
}

QPixmap tick()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2E, 0x9D, 0x3A), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    p.drawPath(path);
    return pm;
}

QPixmap dot(const QColor &c)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(4, 4, 8, 8));
    return pm;
}

} // namespace

QList<QPixmap> KeyPictures()
{
    return {key(QColor(0xB0, 0xB4, 0xB8), QColor(0x70, 0x74, 0x78)),
            key(QColor(0xF2, 0xC1, 0x2E), QColor(0xA6, 0x7C, 0x00))};
}

QList<QPixmap> RightPictures()
{
    return {cross(),
            tick(),
            dot(QColor(0xE8, 0x91, 0x2D)),
            dot(QColor(0x2E, 0x8B, 0x9A)),
            dot(Qt::gray),
            dot(QColor(0x1F, 0x4E, 0x79))};
}

int KeyPictureIndex(const QString &adm)
{
    if (adm == QLatin1String("T")) return 1;
    if (adm == QLatin1String("F")) return 0;
    return -1;
}

int RightPictureIndex(const QString &status)
{
    if (status == QLatin1String("S")) return 1;
    if (status == QLatin1String("N")) return 0;
    return -1;
}

PictureCellDelegate::PictureCellDelegate(DbGrid *grid, QList<QPixmap> pictures, std::function<int(int)> pictureOf)
    : QStyledItemDelegate(grid), m_grid(grid), m_pictures(std::move(pictures)), m_pictureOf(std::move(pictureOf))
{ }

int PictureCellDelegate::pictureDrawn(int row) const
{
    if (row == m_grid->currentRow()) return -1;
    const int i = m_pictureOf ? m_pictureOf(row) : -1;
    return i >= 0 && i < m_pictures.size() ? i : -1;
}

void PictureCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) return;
    const int i = pictureDrawn(index.row());
    if (i < 0) return;
    const int width = m_grid->columnWidth(index.column());
    painter->drawPixmap(option.rect.left() + width - 20, option.rect.top(), m_pictures.at(i));
}

} // namespace admin
