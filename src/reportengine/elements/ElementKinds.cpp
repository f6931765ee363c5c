/*
 * Gathers each element kind's description into one list, built once on first use, and looks kinds
 * up in it by enum value or by template tag. It also renders a kind's icon into a transparent 24
 * by 24 pixel pixmap.
 */
#include "reportengine/elements/ElementKinds.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <stdexcept>

namespace report {

const std::vector<ElementKindInfo> &elementKinds()
{
    static const std::vector<ElementKindInfo> kinds = {textElementKind(),  lineElementKind(), rectElementKind(),
                                                       imageElementKind(), itfElementKind(),  qrElementKind()};
    return kinds;
}

const ElementKindInfo &elementKindInfo(ElementKind kind)
{
    for (const ElementKindInfo &k : elementKinds())
        if (k.kind == kind) return k;
    // Reached only when a kind's entry is missing from the list in elementKinds(). An unknown tag,
    // by contrast, yields nullptr.
    throw std::logic_error("element kind without an entry in elementKinds()");
}

const ElementKindInfo *elementKindByTag(const QString &tag)
{
    for (const ElementKindInfo &k : elementKinds())
        if (k.tag == tag) return &k;
    return nullptr;
}

QIcon elementKindIcon(const ElementKindInfo &kind)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    // A kind without an icon painter gets a fully transparent icon.
    if (kind.paintIcon) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 60, 90), 1.6)); // the designer's ink
        kind.paintIcon(p);
    }
    return QIcon(pm);
}

} // namespace report
