/*
 * Measures text for layout and paints laid-out pages onto a screen, image, PDF or printer.
 * TextMeasurer gives each distinct font one index, which names both the caller's FontDef and a
 * FontMeasure whose metrics are taken on a small image set to the reference resolution, so widths
 * come out in reference units and are turned into millimetres with kMmPerRef. breakLines and
 * fitLines turn a value into the lines that fit a box, and they try a cheap sum of advances before
 * shaping. paintPage draws one page's primitives scaled from millimetres to the device, and
 * renderPage, writePdf and printReport each set up a device and call it page by page.
 */
#include "reportengine/Render.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <array>
#include <memory>
#include <stdexcept>

namespace report {

// ---------- measuring -------------------------------------------------------------
// Shaping a text (harfbuzz) is what measuring costs, and a list measures every
// value it prints. Most texts are far from their box's edge: the sum of their
// characters' own advances, with room for kerning, tells that without shaping.
// Only texts near the edge, and those whose exact width places them (right,
// centre, justified), are shaped; the latter are kept, as values repeat.
struct FontMeasure
{
    // Made by fontIndex on the measurer's reference image, so every width and height it reports is
    // in reference units.
    std::unique_ptr<QFontMetricsF> metrics;
    static constexpr char16_t kQuick = 0x250; // Latin up to Extended-B: one character, one glyph
    // Indexed by UTF-16 code unit; stored values are clamped to at least 1e-3, so 0 can mark an
    // advance that was never measured.
    std::array<float, kQuick> advance {}; // reference units; 0 until asked
    double kerningRoom = 0; // the most a pair may widen a shaped text, generously
    // Exact widths of shaped texts, used by width() for right, centred and justified values.
    QHash<QString, double> widths;

    // An upper bound of the shaped width, or -1 for a text outside the quick range.
    double bound(QStringView text)
    {
        // Control characters (below 0x20, 0x7f to 0x9f) and anything from kQuick upward give -1,
        // so the caller shapes those texts.
        double sum = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= kQuick || (u >= 0x7f && u < 0xa0)) return -1;
            if (advance[u] == 0) advance[u] = float(qMax(1e-3, metrics->horizontalAdvance(c)));
            sum += advance[u];
        }
        // Each gap between neighbours gets kerningRoom; for example "AB" with advances 10 and 11
        // and a room of 2 bounds at 10 + 11 + 2 = 23.
        return sum + kerningRoom * double(qMax<qsizetype>(0, text.size() - 1));
    }
    bool fits(const QString &text, double limit)
    {
        const double b = bound(text);
        // The bound can only say yes: a -1 or a bound over the limit falls through to real
        // shaping, which decides.
        if (b >= 0 && b <= limit) return true;
        return metrics->horizontalAdvance(text) <= limit;
    }
    double width(const QString &text)
    {
        auto it = widths.constFind(text);
        if (it != widths.constEnd()) return *it;
        // Clearing everything keeps memory bounded; values seen before the clear are shaped again
        // on their next use.
        if (widths.size() > 20000) widths.clear(); // a long run of distinct values: start again
        const double w = metrics->horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    }
};

struct TextMeasurer::Impl
{
    // Serves only as the paint device for font metrics; it is never painted on.
    QImage device {1, 1, QImage::Format_ARGB32};
    std::vector<FontMeasure> fonts;
    QHash<QString, int> index;
    Impl()
    {
        // Dots per inch over 0.0254 metres per inch gives dots per metre, rounded to the nearest
        // whole number.
        int dpm = int(kReferenceDpi / 0.0254 + 0.5);
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
    }
};

TextMeasurer::TextMeasurer() : d(new Impl) { }
TextMeasurer::~TextMeasurer()
{
    delete d;
}

// No hinting and outline glyphs keep advances off the device's pixel grid, so widths measured at
// the reference resolution also hold on screen, printer and PDF.
QFont TextMeasurer::makeFont(const FontDef &s, double pointSize)
{
    QFont f(s.family);
    f.setPointSizeF(pointSize);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return f;
}

// The key joins family, size and the three flags, so an equal definition gets its earlier index
// back and `fonts` is left untouched.
int TextMeasurer::fontIndex(const FontDef &def, std::vector<FontDef> &fonts)
{
    QString key = QStringLiteral("%1|%2|%3%4%5")
                          .arg(def.family)
                          .arg(def.size)
                          .arg(def.bold)
                          .arg(def.italic)
                          .arg(def.underline);
    auto it = d->index.find(key);
    if (it != d->index.end()) return *it;
    // The new index is the caller's list length, and the same index then names the slot in the
    // measurer's own list.
    int i = int(fonts.size());
    fonts.push_back(def);
    d->index.insert(key, i);
    // Grows the measurer's list so that slot i exists.
    if (d->fonts.size() <= size_t(i)) d->fonts.resize(size_t(i) + 1);
    FontMeasure &f = d->fonts[size_t(i)];
    f.metrics = std::make_unique<QFontMetricsF>(makeFont(def, def.size), &d->device);
    // A fifth of an em a pair: kerning in text fonts moves a pair by far less, and mostly closer.
    f.kerningRoom = def.size * kReferenceDpi / 72.0 * 0.2;
    return i;
}

double TextMeasurer::width(int font, const QString &text)
{
    // Converts the cached reference-unit width to millimetres.
    return d->fonts[size_t(font)].width(text) * kMmPerRef;
}
double TextMeasurer::lineHeight(int font)
{
    return d->fonts[size_t(font)].metrics->lineSpacing() * kMmPerRef;
}
double TextMeasurer::ascent(int font)
{
    return d->fonts[size_t(font)].metrics->ascent() * kMmPerRef;
}

// Paragraphs split at '\n' with a trailing '\r' dropped; each one that is too wide is filled
// greedily, word by word, and a word carries the blanks in front of it.
QStringList TextMeasurer::breakLines(int font, const QString &text, double widthMm, bool wordWrap)
{
    QStringList out;
    FontMeasure &measure = d->fonts[size_t(font)];
    const QFontMetricsF &fm = *measure.metrics;
    const double limit = widthMm / kMmPerRef;
    // A lone '\r' at the end also takes the slow path, because only the split loop chops it.
    if (!text.contains(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')) &&
        (!wordWrap || text.isEmpty() || measure.fits(text, limit)))
        return {text}; // one line, the usual case
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        QString p = para;
        if (p.endsWith(QLatin1Char('\r'))) p.chop(1);
        if (!wordWrap || p.isEmpty() || measure.fits(p, limit)) {
            out << p;
            continue;
        }
        QString line;
        qsizetype i = 0;
        while (i < p.size()) {
            qsizetype j = i;
            // For "ab  cd" this gives "ab" first, then "  cd", so blanks travel with the word that
            // follows them.
            while (j < p.size() && p[j] == QLatin1Char(' '))
                ++j;
            while (j < p.size() && p[j] != QLatin1Char(' '))
                ++j;
            QString word = p.mid(i, j - i);
            QString candidate = line + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                i = j;
                continue;
            }
            // The line is full: it is emitted, the blanks in front of the next word are skipped,
            // and that word is tried again on an empty line.
            if (!line.isEmpty()) {
                out << line;
                line.clear();
                while (i < p.size() && p[i] == QLatin1Char(' '))
                    ++i; // no leading blanks on a new line
                continue;
            }
            // one word wider than the box: cut it
            qsizetype lead = 0;
            while (lead < word.size() && word[lead] == QLatin1Char(' '))
                ++lead;
            QString w = word.mid(lead);
            // k starts at 1, so at least one character always leaves, even when it alone is wider
            // than the box; this keeps the loop moving.
            qsizetype k = 1;
            while (k < w.size() && fm.horizontalAdvance(w.left(k + 1)) <= limit)
                ++k;
            out << w.left(k);
            // Only the cut part is consumed; the rest of the word is handled on the next pass as a
            // fresh word.
            i += lead + k;
        }
        if (!line.isEmpty()) out << line;
    }
    return out;
}

// With maxLines at 0 or below every line is kept; otherwise the overflow is folded into the last
// kept line, which is marked with an ellipsis.
QStringList TextMeasurer::fitLines(int font, const QString &text, double widthMm, bool wordWrap, int maxLines)
{
    QStringList out = breakLines(font, text, widthMm, wordWrap);
    FontMeasure &measure = d->fonts[size_t(font)];
    const QFontMetricsF &fm = *measure.metrics;
    const double limit = widthMm / kMmPerRef;
    const QChar mark(0x2026);
    if (maxLines > 0 && out.size() > maxLines) {
        // The last line shown runs on into what is left out, as far as it goes.
        QString rest = out[maxLines - 1];
        bool lost = false;
        // For lines "a", "b", "c" with maxLines 2, rest becomes "b c", and lost is set because "c"
        // has text.
        for (qsizetype i = maxLines; i < out.size(); ++i) {
            rest += QLatin1Char(' ') + out[i];
            lost = lost || !out[i].trimmed().isEmpty();
        }
        out.resize(maxLines);
        if (lost) { // only blank lines left out need no mark
            // Eliding the joined text lets the last line show as much of what was dropped as the
            // width holds.
            QString last = fm.elidedText(rest, Qt::ElideRight, limit);
            if (!last.endsWith(mark)) { // the next paragraph would fit beside it: the line keeps its end
                last = out.back();
                while (!last.isEmpty() && fm.horizontalAdvance(last + mark) > limit)
                    last.chop(1);
                last += mark;
            }
            out.back() = last;
        }
    }
    // Broken lines fit by construction; a line kept whole may be wider than the box.
    if (!wordWrap)
        for (QString &l : out)
            if (!measure.fits(l, limit)) l = fm.elidedText(l, Qt::ElideRight, limit);
    return out;
}

// Every non-empty line on the page, in item order and one per line; an index out of range gives an
// empty string.
QString PreparedReport::pageText(int index) const
{
    QStringList lines;
    if (index < 0 || size_t(index) >= pages.size()) return {};
    for (const Primitive &p : pages[size_t(index)].items)
        for (const TextLine &l : p.lines)
            if (!l.text.isEmpty()) lines << l.text;
    return lines.join(QLatin1Char('\n'));
}

QString problemsText(const PreparedReport &r)
{
    // Empty when nothing was lost; otherwise a heading, then one problem per line.
    if (r.problems.isEmpty()) return {};
    return QStringLiteral("Parte do relatório não foi impressa:\n\n") + r.problems.join(QLatin1Char('\n'));
}

// ---------- painting --------------------------------------------------------------
void paintPage(QPainter &painter, const PreparedReport &r, int page, const QPaintDevice &device, double zoom)
{
    // A page index out of range draws nothing.
    if (page < 0 || size_t(page) >= r.pages.size()) return;
    // Device dpi over reference dpi maps reference units onto the device; for example a device at
    // twice the reference resolution and zoom 0.5 gives a scale of 1.
    const double sx = device.logicalDpiX() / kReferenceDpi * zoom;
    const double sy = device.logicalDpiY() / kReferenceDpi * zoom;
    const double mm = 1.0 / kMmPerRef; // reference units per millimetre
    // Saving and restoring leaves the caller's transform, pen, brush and font as they were.
    painter.save();
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    std::vector<QFont> fonts;
    fonts.reserve(r.fonts.size());
    // Sizes in reference units, whatever the device's own resolution.
    for (const FontDef &s : r.fonts)
        fonts.push_back(TextMeasurer::makeFont(s, s.size * kReferenceDpi / device.logicalDpiY()));
    auto scaled = [mm](const QRectF &rc) {
        return QRectF(rc.x() * mm, rc.y() * mm, rc.width() * mm, rc.height() * mm);
    };
    std::vector<QRectF> bars;
    for (const Primitive &p : r.pages[size_t(page)].items) {
        switch (p.kind) {
        case Primitive::Kind::Text:
        case Primitive::Kind::Rect: {
            QRectF rc = scaled(p.rect);
            if (p.hasFill()) painter.fillRect(rc, QColor::fromRgba(p.fill));
            // A rectangle framed on every side is drawn in one stroke; any other border set,
            // including a text box framed all round, is drawn side by side with square caps so the
            // corners close.
            if (p.kind == Primitive::Kind::Rect && p.penWidth > 0 && p.borders == AllSides) {
                painter.setPen(QPen(QColor::fromRgba(p.color), p.penWidth * mm));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rc);
            } else if (p.borders && p.penWidth > 0) {
                painter.setPen(QPen(QColor::fromRgba(p.color), p.penWidth * mm, Qt::SolidLine, Qt::SquareCap));
                if (p.borders & LeftSide) painter.drawLine(rc.topLeft(), rc.bottomLeft());
                if (p.borders & TopSide) painter.drawLine(rc.topLeft(), rc.topRight());
                if (p.borders & RightSide) painter.drawLine(rc.topRight(), rc.bottomRight());
                if (p.borders & BottomSide) painter.drawLine(rc.bottomLeft(), rc.bottomRight());
            }
            if (p.kind == Primitive::Kind::Text && !p.lines.empty() && p.font >= 0) {
                painter.setFont(fonts[size_t(p.font)]);
                painter.setPen(QColor::fromRgba(p.color));
                // Line positions are baseline points in millimetres, scaled to reference units
                // here.
                for (const TextLine &l : p.lines)
                    if (!l.text.isEmpty()) painter.drawText(QPointF(l.x * mm, l.y * mm), l.text);
            }
            break;
        }
        case Primitive::Kind::Line:
            painter.setPen(
                    QPen(QColor::fromRgba(p.color), qMax<double>(p.penWidth, 0.05) * mm, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QLineF(p.line().p1() * mm, p.line().p2() * mm));
            break;
        case Primitive::Kind::Image:
            // An image index outside the report's list draws nothing.
            if (p.image >= 0 && size_t(p.image) < r.images.size())
                painter.drawImage(scaled(p.rect), r.images[size_t(p.image)]);
            break;
        case Primitive::Kind::Bars:
            if (p.image >= 0 && size_t(p.image) < r.symbols.size()) {
                // Filled rectangles, no pen: a bar is exactly as wide as encoded, and stays vector in a PDF.
                bars.clear();
                for (const QRectF &b : r.symbols[size_t(p.image)].bars)
                    bars.push_back(scaled(b.translated(p.rect.topLeft())));
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(p.color));
                painter.drawRects(bars.data(), int(bars.size()));
                painter.setBrush(Qt::NoBrush);
            }
            break;
        }
    }
    painter.restore();
}

QImage renderPage(const PreparedReport &r, int page, double dpi)
{
    QSizeF s = r.page.pageSize();
    // Page millimetres over 25.4 times dpi, at least 1 pixel; an A4 width of 210 mm at 150 dpi
    // gives 1240 pixels.
    QImage img(qMax(1, qRound(s.width() / 25.4 * dpi)), qMax(1, qRound(s.height() / 25.4 * dpi)), QImage::Format_RGB32);
    // Setting dots per metre makes the image report `dpi` as its logical resolution, which
    // paintPage reads to scale.
    int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // RGB32 pixels start undefined, so the page background is filled white before painting.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, r, page, img);
    return img;
}

QPageLayout pageLayout(const PageSetup &page)
{
    QSizeF s = page.pageSize();
    // QPageSize takes a portrait size; the orientation comes from which side is longer.
    bool landscape = s.width() > s.height();
    QSizeF portrait = landscape ? s.transposed() : s;
    // Named papers replace this with the standard size; Custom keeps the exact measured size.
    QPageSize ps(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    switch (page.paper) {
    case Paper::A4:
        ps = QPageSize(QPageSize::A4);
        break;
    case Paper::A3:
        ps = QPageSize(QPageSize::A3);
        break;
    case Paper::A5:
        ps = QPageSize(QPageSize::A5);
        break;
    case Paper::Letter:
        ps = QPageSize(QPageSize::Letter);
        break;
    case Paper::Legal:
        ps = QPageSize(QPageSize::Legal);
        break;
    case Paper::Custom:
        break;
    }
    // Zero margins put the layout's origin at the paper corner, where paintPage draws.
    return QPageLayout(ps, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void writePdf(const PreparedReport &r, QIODevice *device)
{
    QPdfWriter w(device);
    // At the reference resolution the writer's logical dpi equals the reference, so paintPage
    // scales by 1 and the page keeps its layout units.
    w.setResolution(int(kReferenceDpi));
    w.setPageLayout(pageLayout(r.page));
    w.setTitle(r.documentName);
    w.setCreator(QStringLiteral("Velmora"));
    QPainter p;
    if (!p.begin(&w)) throw std::runtime_error("Não foi possível iniciar o PDF");
    for (size_t i = 0; i < r.pages.size(); ++i) {
        // A new page comes before each page after the first, so the PDF has no trailing blank
        // page.
        if (i > 0) w.newPage();
        paintPage(p, r, int(i), w);
    }
    p.end();
}

void writePdf(const PreparedReport &r, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(fileName, f.errorString()).toStdString());
    writePdf(r, &f);
    // Write errors that only show up when the file is flushed surface after close, so the error is
    // checked again.
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(fileName, f.errorString()).toStdString());
}

void printReport(const PreparedReport &r, QPrinter &printer, int fromPage, int toPage)
{
    // Full-page mode puts the painter's origin at the paper corner, matching the zero margins of
    // pageLayout.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(r.page));
    if (!r.documentName.isEmpty()) printer.setDocName(r.documentName);
    QPainter p;
    if (!p.begin(&printer)) throw std::runtime_error("Não foi possível iniciar a impressão");
    int first = fromPage > 0 ? fromPage - 1 : 0;
    // 1-based bounds become 0-based and toPage is clipped to the page count; with 10 pages, 3 to
    // 12 prints indices 2 to 9, and an empty report gives last -1, so nothing is printed.
    int last = toPage > 0 ? qMin<int>(toPage, int(r.pages.size())) - 1 : int(r.pages.size()) - 1;
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        paintPage(p, r, i, printer);
    }
    p.end();
}

} // namespace report
