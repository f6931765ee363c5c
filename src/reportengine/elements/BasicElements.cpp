// Text, line, rectangle and picture: the kinds every template uses.
#include "reportengine/elements/ElementKinds.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace report {

namespace {

// Fills if a fill is set and always outlines the box. The font size in points becomes millimetres
// (×25.4/72) and is multiplied by s. For example, 10 pt at s = 4 gives about 14 px. Anything under
// 6 px is raised to 6.
void paintText(QPainter &p, const Element &e, const QRectF &r, double s)
{
    if (e.look.fill) p.fillRect(r, *e.look.fill);
    p.drawRect(r);
    QFont f(e.look.fontFamily.value_or(QStringLiteral("Liberation Sans")));
    f.setPixelSize(qMax(6, int(e.look.fontSize.value_or(10) * 25.4 / 72 * s)));
    f.setBold(e.look.bold.value_or(false));
    f.setItalic(e.look.italic.value_or(false));
    p.setFont(f);
    p.setPen(e.look.textColor.value_or(QColor(Qt::black)));
    // Only Right and Center change the alignment; any other or unset hAlign draws left, and text
    // always starts at the top with a 2-unit side inset.
    int align = Qt::AlignLeft;
    if (e.look.hAlign == HAlign::Right) align = Qt::AlignRight;
    if (e.look.hAlign == HAlign::Center) align = Qt::AlignHCenter;
    p.drawText(r.adjusted(2, 0, -2, 0), align | Qt::AlignTop | Qt::TextWordWrap, e.text);
}

void paintRect(QPainter &p, const Element &e, const QRectF &r, double s)
{
    // Pen width scales with s but never drops below 1, so thin borders stay visible when zoomed
    // out.
    p.setPen(QPen(e.borderColor, qMax(1.0, e.borderWidth * s)));
    if (e.look.fill)
        p.setBrush(*e.look.fill);
    else
        p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // The brush is reset so later drawing on the same painter is not filled with this element's
    // color.
    p.setBrush(Qt::NoBrush);
}

void paintLine(QPainter &p, const Element &e, const QRectF &r, double s)
{
    p.setPen(QPen(e.borderColor, qMax(1.0, e.borderWidth * s)));
    // Vertical lines use the left edge; any direction not matched here draws along the top edge.
    if (e.direction == LineDirection::Vertical)
        p.drawLine(r.topLeft(), r.bottomLeft());
    else if (e.direction == LineDirection::DiagonalDown)
        p.drawLine(r.topLeft(), r.bottomRight());
    else if (e.direction == LineDirection::DiagonalUp)
        p.drawLine(r.bottomLeft(), r.topRight());
    else
        p.drawLine(r.topLeft(), r.topRight());
}

void paintImage(QPainter &p, const Element &e, const QRectF &r, double)
{
    // The image is decoded from its bytes on every paint and stretched to fill r; with no data or
    // undecodable data a labelled placeholder box is drawn instead.
    QImage img = e.imageData.isEmpty() ? QImage() : QImage::fromData(e.imageData);
    if (!img.isNull()) p.drawImage(r, img);
    p.drawRect(r);
    if (img.isNull()) p.drawText(r, Qt::AlignCenter, QStringLiteral("Imagem"));
}

// Icons are drawn on a 24 by 24 grid.
void iconText(QPainter &p)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(19);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
}

void iconLine(QPainter &p)
{
    // Keeps the pen color set by the caller and changes only the width.
    p.setPen(QPen(p.pen().color(), 2.2));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
}

void iconRect(QPainter &p)
{
    p.setPen(QPen(p.pen().color(), 2));
    p.drawRect(QRectF(4, 6, 16, 12));
}

void iconImage(QPainter &p)
{
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(3, 4, 18, 16));
    p.setBrush(QColor(90, 160, 90));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(4, 19), QPointF(10, 10), QPointF(14, 15), QPointF(16, 13), QPointF(20, 19)}));
    p.setBrush(QColor(230, 180, 40));
    p.drawEllipse(QRectF(14, 6, 4, 4));
}

// boundToExpression is left at its default here; of the four kinds built below only text sets it,
// so only text elements read and write child text.
ElementKindInfo basic(ElementKind kind, const char *tag, const QString &label, const char *icon, const char *prefix,
                      QSizeF size, void (*paint)(QPainter &, const Element &, const QRectF &, double),
                      void (*paintIcon)(QPainter &))
{
    ElementKindInfo k;
    k.kind = kind;
    k.tag = QString::fromLatin1(tag);
    k.label = label;
    k.icon = QString::fromLatin1(icon);
    k.newSize = size;
    k.namePrefix = QString::fromLatin1(prefix);
    k.paintInDesigner = paint;
    k.paintIcon = paintIcon;
    return k;
}

} // namespace

ElementKindInfo textElementKind()
{
    ElementKindInfo k = basic(ElementKind::Text, "text", QStringLiteral("Texto"), "texto", "Texto", QSizeF(30, 5),
                              paintText, iconText);
    k.boundToExpression = true;
    return k;
}

ElementKindInfo lineElementKind()
{
    return basic(ElementKind::Line, "line", QStringLiteral("Linha"), "linha", "Linha", QSizeF(30, 0), paintLine,
                 iconLine);
}

ElementKindInfo rectElementKind()
{
    return basic(ElementKind::Rect, "rect", QStringLiteral("Retângulo"), "retangulo", "Retangulo", QSizeF(30, 5),
                 paintRect, iconRect);
}

ElementKindInfo imageElementKind()
{
    return basic(ElementKind::Image, "image", QStringLiteral("Imagem"), "imagem", "Imagem", QSizeF(30, 5), paintImage,
                 iconImage);
}

} // namespace report
