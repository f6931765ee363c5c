#pragma once
// What the barcode kinds share: libzint's symbol, the properties the designer
// shows for them and their drawing on the designer's canvas.
#include "reportengine/elements/ElementKinds.h"

#include <QByteArray>
#include <memory>

struct zint_symbol;

namespace report::symbols {

struct ZintDeleter
{
    void operator()(zint_symbol *s) const;
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// A fresh symbol of libzint's `symbology`, with no human-readable text.
ZintSymbol create(int symbology);
// false when libzint refused the data (warnings are fine).
bool encode(zint_symbol &s, const QByteArray &data);
bool moduleSet(const zint_symbol &s, int row, int column);
int columns(const zint_symbol &s);
int rows(const zint_symbol &s);

// Name, content (an expression), position, size and "visible when".
std::vector<PropertyInfo> properties(const QString &contentLabel);
// The element's frame, the bars of a sample value in grey and its expression.
void paintInDesigner(QPainter &p, const Element &e, const QRectF &r, double scale, const EncodedSymbol &sample);

} // namespace report::symbols
