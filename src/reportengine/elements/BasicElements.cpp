// Text, line, rectangle and picture: the kinds every template uses.
#include "reportengine/elements/ElementKinds.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace report {

namespace {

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
    int align = Qt::AlignLeft;
    if (e.look.hAlign == HAlign::Right) align = Qt::AlignRight;
    if (e.look.hAlign == HAlign::Center) align = Qt::AlignHCenter;
    p.drawText(r.adjusted(2, 0, -2, 0), align | Qt::AlignTop | Qt::TextWordWrap, e.text);
}

void paintRect(QPainter &p, const Element &e, const QRectF &r, double s)
{
    p.setPen(QPen(e.borderColor, qMax(1.0, e.borderWidth * s)));
    if (e.look.fill)
        p.setBrush(*e.look.fill);
    else
        p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setBrush(Qt::NoBrush);
}

void paintLine(QPainter &p, const Element &e, const QRectF &r, double s)
{
    p.setPen(QPen(e.borderColor, qMax(1.0, e.borderWidth * s)));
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
    QImage img = e.imageData.isEmpty() ? QImage() : QImage::fromData(e.imageData);
    if (!img.isNull()) p.drawImage(r, img);
    p.drawRect(r);
    if (img.isNull()) p.drawText(r, Qt::AlignCenter, QStringLiteral("Imagem"));
}

ElementKindInfo basic(ElementKind kind, const char *tag, const QString &label, const char *icon, QSizeF size,
                      void (*paint)(QPainter &, const Element &, const QRectF &, double))
{
    ElementKindInfo k;
    k.kind = kind;
    k.tag = QString::fromLatin1(tag);
    k.label = label;
    k.icon = QString::fromLatin1(icon);
    k.newSize = size;
    k.paintInDesigner = paint;
    return k;
}

} // namespace

ElementKindInfo textElementKind()
{
    ElementKindInfo k = basic(ElementKind::Text, "text", QStringLiteral("Texto"), "texto", QSizeF(30, 5), paintText);
    k.boundToExpression = true;
    return k;
}

ElementKindInfo lineElementKind()
{
    return basic(ElementKind::Line, "line", QStringLiteral("Linha"), "linha", QSizeF(30, 0), paintLine);
}

ElementKindInfo rectElementKind()
{
    return basic(ElementKind::Rect, "rect", QStringLiteral("Retângulo"), "retangulo", QSizeF(30, 5), paintRect);
}

ElementKindInfo imageElementKind()
{
    return basic(ElementKind::Image, "image", QStringLiteral("Imagem"), "imagem", QSizeF(30, 5), paintImage);
}

} // namespace report
