// QR Code, as the PIX "copia e cola" payload is printed: error correction M,
// the symbol at least 25 mm wide and four modules of white around it.
#include "reportengine/elements/SymbolElement.h"

#include <cmath>
#include <QHash>
#include <QPainter>
#include <zint.h>

namespace report {

namespace {

constexpr double kMinSymbolMm = 25.0;
// The quiet zone in modules on each side. It is counted into the element's shorter side when the
// module size is worked out.
constexpr int kQuietModules = 4;
constexpr int kLevelM = 2; // libzint's option_1: 1 L, 2 M, 3 Q, 4 H

QString refused(const QString &why)
{
    return QStringLiteral("O QR Code não foi impresso: %1").arg(why);
}

EncodedSymbol encodeQr(const QString &value, const QSizeF &size)
{
    EncodedSymbol out;
    // Only an empty or all-blank value is refused. The value itself is encoded untrimmed.
    if (value.trimmed().isEmpty()) {
        out.problem = refused(QStringLiteral("o valor está vazio"));
        return out;
    }
    auto s = symbols::create(BARCODE_QRCODE);
    s->option_1 = kLevelM;
    // UNICODE_MODE has libzint read the bytes as UTF-8, matching value.toUtf8() below.
    s->input_mode = UNICODE_MODE;
    // Any refusal from libzint is reported to the user as the value being too long.
    if (!symbols::encode(*s, value.toUtf8())) {
        out.problem =
                refused(QStringLiteral("o valor tem %1 caracteres, mais do que um QR Code guarda").arg(value.size()));
        return out;
    }
    const int n = symbols::columns(*s);
    // The symbol is square, so the shorter side bounds it. Example: a 29-module symbol in a 35 mm
    // element gives module = 35 / (29 + 8) ≈ 0.946 mm, so 27.4 mm of code.
    const double side = qMin(size.width(), size.height());
    const double module = side / (n + 2 * kQuietModules);
    // The 1e-6 keeps an element of exactly the minimum size from failing by rounding.
    if (module * n + 1e-6 < kMinSymbolMm) {
        // Inverts the check: 25 mm of code spread over n modules, plus the quiet zone. For n = 29
        // this is 25 × 37 / 29 ≈ 31.897, rounded up to one decimal and shown as 31,9.
        const double needed = kMinSymbolMm * (n + 2 * kQuietModules) / n;
        out.problem = refused(QStringLiteral("para este valor o elemento precisa de pelo menos %1 mm de largura e de "
                                             "altura (25 mm de código e a margem branca em volta)")
                                      .arg(QString::number(std::ceil(needed * 10) / 10, 'f', 1)
                                                   .replace(QLatin1Char('.'), QLatin1Char(','))));
        return out;
    }
    // Centred in the element. Each run of dark modules in a row is one rectangle,
    // and the same run in the rows below makes it taller: fewer shapes to paint and store.
    const double left = (size.width() - module * n) / 2, top = (size.height() - module * n) / 2;
    // open holds the runs of the previous row and next those of this row. A run extends a
    // rectangle only when its first column and its end are both the same.
    QHash<quint32, size_t> open, next; // run (first column, end) -> its rectangle
    for (int r = 0; r < symbols::rows(*s); ++r) {
        next.clear();
        for (int c = 0; c < n;) {
            if (!symbols::moduleSet(*s, r, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < n && symbols::moduleSet(*s, r, end))
                ++end;
            // QR widths fit in 16 bits, so the first column and the end pack into one key.
            // Example: first column 3 and end 7 give 0x00030007.
            const quint32 key = quint32(c) << 16 | quint32(end);
            auto above = open.constFind(key);
            if (above != open.constEnd()) {
                // Grows the rectangle of the identical run above by one module instead of adding a
                // new one.
                out.bars[*above].setHeight(out.bars[*above].height() + module);
                next.insert(key, *above);
            } else {
                // The index is taken before emplace_back, so it names the rectangle about to be
                // added.
                next.insert(key, out.bars.size());
                out.bars.emplace_back(left + c * module, top + r * module, (end - c) * module, module);
            }
            c = end;
        }
        // This row's runs become the ones the next row can extend. A run missing from a row ends
        // its rectangle.
        open.swap(next);
    }
    return out;
}

void paintQr(QPainter &p, const Element &e, const QRectF &r, double scale)
{
    // The sample text gives the designer a symbol to preview. An element too small for it gets no
    // bars, only its frame and expression.
    symbols::paintInDesigner(p, e, r, scale, encodeQr(QStringLiteral("QR Code"), e.rect.size()));
}

void iconQr(QPainter &p)
{
    const QColor ink(40, 60, 90);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    // Three finder patterns at the corners of the sheet, each a 7-pixel frame with a filled
    // centre.
    for (QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
        p.drawRect(QRectF(corner, QSizeF(7, 7)));
        p.fillRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)), ink);
    }
    for (QPointF m : {QPointF(15, 15), QPointF(18, 18), QPointF(15, 19), QPointF(19, 14)})
        p.fillRect(QRectF(m, QSizeF(2.5, 2.5)), ink);
}

} // namespace

ElementKindInfo qrElementKind()
{
    ElementKindInfo k;
    k.kind = ElementKind::QrCode;
    k.tag = QStringLiteral("qrcode");
    k.label = QStringLiteral("QR Code (PIX)");
    k.icon = QStringLiteral("qrcode");
    k.namePrefix = QStringLiteral("QrCode");
    k.newSize = QSizeF(35, 35);
    k.boundToExpression = true;
    k.properties = symbols::properties(QStringLiteral("Conteúdo do QR Code"));
    k.encode = encodeQr;
    k.paintInDesigner = paintQr;
    k.paintIcon = iconQr;
    return k;
}

} // namespace report
