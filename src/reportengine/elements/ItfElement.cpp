// Interleaved 2 of 5, the barcode of a bank slip: the 44 digits at the banks'
// sizes, a narrow bar of 0,254 mm and wide ones three times that (libzint's
// ratio), no check digit of its own, at least 5 mm of white on either side,
// 13 mm high (less only in a lower element). The bars are centred in the element.
#include "reportengine/elements/SymbolElement.h"

#include <QPainter>
#include <zint.h>

namespace report {

namespace {

constexpr double kNarrowMm = 0.254;
constexpr double kQuietMm = 5.0;
constexpr double kHeightMm = 13.0;

QString refused(const QString &why)
{
    return QStringLiteral("O código de barras não foi impresso: %1").arg(why);
}

EncodedSymbol encodeItf(const QString &raw, const QSizeF &size)
{
    EncodedSymbol out;
    const QString value = raw.trimmed();
    if (value.isEmpty()) {
        out.problem = refused(QStringLiteral("o valor está vazio"));
        return out;
    }
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            out.problem = refused(QStringLiteral("o valor \"%1\" tem caracteres que não são algarismos").arg(value));
            return out;
        }
    // libzint would add a leading zero: a different number.
    if (value.size() % 2 != 0) {
        out.problem = refused(QStringLiteral("o valor \"%1\" tem %2 algarismos, e este código precisa de um número par")
                                      .arg(value)
                                      .arg(value.size()));
        return out;
    }
    auto s = symbols::create(BARCODE_C25INTER);
    if (!symbols::encode(*s, value.toLatin1())) {
        out.problem = refused(QStringLiteral("o valor \"%1\" não cabe neste código").arg(value));
        return out;
    }
    const int modules = symbols::columns(*s);
    const double barsWidth = modules * kNarrowMm;
    if (size.width() + 1e-6 < barsWidth + 2 * kQuietMm) {
        out.problem = refused(QStringLiteral("para %1 algarismos o elemento precisa de pelo menos %2 mm de largura "
                                             "(as barras e 5 mm de margem branca de cada lado)")
                                      .arg(value.size())
                                      .arg(QString::number(barsWidth + 2 * kQuietMm, 'f', 1)
                                                   .replace(QLatin1Char('.'), QLatin1Char(','))));
        return out;
    }
    // Centred: the white beside the bars is the quiet zone.
    const double left = (size.width() - barsWidth) / 2;
    const double height = qMin(size.height(), kHeightMm), top = (size.height() - height) / 2;
    for (int c = 0; c < modules;) {
        if (!symbols::moduleSet(*s, 0, c)) {
            ++c;
            continue;
        }
        int end = c;
        while (end < modules && symbols::moduleSet(*s, 0, end))
            ++end;
        out.bars.emplace_back(left + c * kNarrowMm, top, (end - c) * kNarrowMm, height);
        c = end;
    }
    return out;
}

void paintItf(QPainter &p, const Element &e, const QRectF &r, double scale)
{
    symbols::paintInDesigner(p, e, r, scale, encodeItf(QString(44, QLatin1Char('0')), e.rect.size()));
}

void iconItf(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 90));
    double x = 3;
    for (double w : {1.0, 1.0, 3.0, 1.0, 1.0, 3.0, 3.0, 1.0, 1.0}) {
        p.drawRect(QRectF(x, 5, w, 14));
        x += w + 1;
    }
}

} // namespace

ElementKindInfo itfElementKind()
{
    ElementKindInfo k;
    k.kind = ElementKind::Itf;
    k.tag = QStringLiteral("itf");
    k.label = QStringLiteral("Código de barras (boleto)");
    k.icon = QStringLiteral("codigo-barras");
    k.namePrefix = QStringLiteral("CodigoBarras");
    k.newSize = QSizeF(115, 15); // room for the bars and their white, on the designer's grid
    k.boundToExpression = true;
    k.properties = symbols::properties(QStringLiteral("Números do código de barras"));
    k.encode = encodeItf;
    k.paintInDesigner = paintItf;
    k.paintIcon = iconItf;
    return k;
}

} // namespace report
