#pragma once
// The kinds of element a template may hold. Each kind brings, from a file of
// its own, its name in the file and in the designer, the properties the
// designer shows, how the designer draws it and, for a barcode kind, how a
// value becomes bars. Adding a kind is one file and one line in
// ElementKinds.cpp; the engine, the file reader and the designer ask here.
#include "reportengine/DesignerProperties.h"
#include "reportengine/Model.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QIcon;
class QPainter;

namespace report {

// The bars of one value, or why there are none.
struct EncodedSymbol
{
    std::vector<QRectF> bars; // mm from the element's top-left corner
    QString problem; // in Portuguese; set when nothing can be printed
};

struct ElementKindInfo
{
    ElementKind kind = ElementKind::Text;
    QString tag; // the element's tag in the template file
    QString label; // what the designer calls it
    QString icon; // the name of the designer's command that inserts one
    QString namePrefix; // of the names the designer gives new ones: "Texto1"
    QSizeF newSize; // mm, of an element the user inserts
    // Its content is text with [expressions], kept as the element's text and
    // evaluated as a text element's is.
    bool boundToExpression = false;
    // Empty: DesignerProperties' own table.
    std::vector<PropertyInfo> properties;
    // A barcode kind: the bars of `value` in an element of `size` (mm).
    EncodedSymbol (*encode)(const QString &value, const QSizeF &size) = nullptr;
    // The designer's drawing of it; `r` in pixels, `scale` pixels a millimetre.
    void (*paintInDesigner)(QPainter &p, const Element &e, const QRectF &r, double scale) = nullptr;
    // The icon of its command on a 24 x 24 pixel sheet, the pen already in the icons' ink.
    void (*paintIcon)(QPainter &p) = nullptr;
};

// In the order the designer offers them.
const std::vector<ElementKindInfo> &elementKinds();
const ElementKindInfo &elementKindInfo(ElementKind kind);
// nullptr for a tag no kind has.
const ElementKindInfo *elementKindByTag(const QString &tag);
QIcon elementKindIcon(const ElementKindInfo &kind);

// Each kind's file.
ElementKindInfo textElementKind();
ElementKindInfo lineElementKind();
ElementKindInfo rectElementKind();
ElementKindInfo imageElementKind();
ElementKindInfo itfElementKind();
ElementKindInfo qrElementKind();

} // namespace report
