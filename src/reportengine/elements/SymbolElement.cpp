/*
 * Wraps the parts of libzint the barcode kinds use: creating a symbol whose memory ZintDeleter
 * releases, encoding bytes into it, and reading its grid of modules back by row and column. A kind
 * calls create, then encode, and only after a successful encode reads columns, rows and moduleSet
 * to turn dark modules into rectangles. It also supplies the property list both barcode kinds
 * share and the designer's grey preview of a sample encoding with the element's expression written
 * over it.
 */
#include "reportengine/elements/SymbolElement.h"

#include <QPainter>
#include <zint.h>

namespace report::symbols {

void ZintDeleter::operator()(zint_symbol *s) const
{
    ZBarcode_Delete(s);
}

ZintSymbol create(int symbology)
{
    ZintSymbol s(ZBarcode_Create());
    // Throws rather than return an empty pointer, so callers dereference the result directly.
    if (!s) throw std::bad_alloc();
    s->symbology = symbology;
    s->show_hrt = 0;
    return s;
}

bool encode(zint_symbol &s, const QByteArray &data)
{
    // Results below ZINT_ERROR are success or warnings, so a warning still counts as encoded.
    return ZBarcode_Encode(&s, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) <
           ZINT_ERROR;
}

// Example: column 10 reads bit 2 (10 & 7) of byte 1 (10 >> 3) of the row.
bool moduleSet(const zint_symbol &s, int row, int column)
{
    // libzint keeps eight modules a byte, the first in the lowest bit.
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

int columns(const zint_symbol &s)
{
    return s.width;
}

int rows(const zint_symbol &s)
{
    return s.rows;
}

std::vector<PropertyInfo> properties(const QString &contentLabel)
{
    using E = EditorKind;
    return {{QStringLiteral("name"), QStringLiteral("Nome"), E::Text},
            {QStringLiteral("text"), contentLabel, E::Content},
            {QStringLiteral("x"), QStringLiteral("Esquerda"), E::Millimetres},
            {QStringLiteral("y"), QStringLiteral("Topo"), E::Millimetres},
            {QStringLiteral("width"), QStringLiteral("Largura"), E::Millimetres},
            {QStringLiteral("height"), QStringLiteral("Altura"), E::Millimetres},
            {QStringLiteral("visibleWhen"), QStringLiteral("Visível quando"), E::Condition}};
}

void paintInDesigner(QPainter &p, const Element &e, const QRectF &r, double scale, const EncodedSymbol &sample)
{
    p.save();
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 170, 170));
    // Bars are in millimetres from the element's corner. scale turns them into pixels offset from
    // r's top-left.
    for (const QRectF &b : sample.bars)
        p.drawRect(QRectF(r.left() + b.x() * scale, r.top() + b.y() * scale, b.width() * scale, b.height() * scale));
    if (!e.text.isEmpty()) {
        QFont f = p.font();
        // At least 8 pixels, otherwise 3 mm at the current scale.
        f.setPixelSize(qMax(8, int(3 * scale)));
        p.setFont(f);
        // The text's box, widened by 2 pixels on each side, is filled almost opaque white so the
        // expression reads over the grey bars.
        const QRectF label = p.boundingRect(r, Qt::AlignCenter, e.text).adjusted(-2, 0, 2, 0);
        p.fillRect(label, QColor(255, 255, 255, 220));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, e.text);
    }
    p.restore();
}

} // namespace report::symbols
