#pragma once
// The result of a run: pages of positioned primitives in millimetres. Preview,
// printer and PDF all paint these same pages; nothing is measured again there.
#include "reportengine/Model.h"

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QString>
#include <QStringList>
#include <vector>

namespace report {

struct TextLine
{
    float x = 0, y = 0; // start of the baseline, mm on the page
    QString text;
    QPointF pos() const { return {x, y}; }
};

// Kept small: a 2,000-page report holds a few hundred thousand of these.
struct Primitive
{
    enum class Kind : quint8 { Text, Line, Rect, Image, Bars };
    QRectF rect; // mm on the page; a line runs corner to corner of it
    std::vector<TextLine> lines;
    QRgb color = 0xff000000; // text, pen
    QRgb fill = 0; // alpha 0: none
    float penWidth = 0; // mm
    qint32 image = -1; // Image: index in images; Bars: index in symbols
    qint16 font = -1;
    quint8 borders = 0;
    Kind kind = Kind::Text;
    bool rising = false; // line from bottom-left to top-right
    bool hasFill() const { return qAlpha(fill) != 0; }
    QLineF line() const
    {
        return rising ? QLineF(rect.bottomLeft(), rect.topRight()) : QLineF(rect.topLeft(), rect.bottomRight());
    }
};

struct PreparedPage
{
    std::vector<Primitive> items;
};

struct FontDef
{
    QString family;
    double size = 10; // points
    bool bold = false, italic = false, underline = false;
    bool operator==(const FontDef &) const = default;
};

// The dark bars or modules of a barcode or QR symbol, mm from its element's
// top-left corner, painted as filled rectangles so that they stay vector.
struct BarSymbol
{
    std::vector<QRectF> bars;
};

struct PreparedReport
{
    PageSetup page;
    QString documentName;
    std::vector<FontDef> fonts;
    std::vector<QImage> images;
    std::vector<BarSymbol> symbols; // each value once, however often it prints
    std::vector<PreparedPage> pages;
    // What the run could not print, in words for the user (a value no barcode can hold).
    QStringList problems;
    bool complete = false; // false while a run is still producing pages, or when it was stopped
    // Every text line of a page, top to bottom as painted.
    QString pageText(int page) const;
};

// The problems of a run as one message for the user; empty when none.
QString problemsText(const PreparedReport &report);

// One high-resolution device on which all text is measured.
constexpr double kReferenceDpi = 1200.0;
constexpr double kMmPerRef = 25.4 / kReferenceDpi;

class TextMeasurer
{
public:
    TextMeasurer();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer &) = delete;
    TextMeasurer &operator=(const TextMeasurer &) = delete;
    int fontIndex(const FontDef &def, std::vector<FontDef> &fonts);
    double width(int font, const QString &text); // mm
    double lineHeight(int font); // mm
    double ascent(int font); // mm
    // Breaks at spaces where possible, inside a word when a word alone is too wide.
    QStringList breakLines(int font, const QString &text, double widthMm, bool wordWrap);
    // The lines a box shows: broken as above, at most maxLines of them (0: any
    // number); a text cut short, across or down, ends in "…" so nothing looks complete that is not.
    QStringList fitLines(int font, const QString &text, double widthMm, bool wordWrap, int maxLines);
    static QFont makeFont(const FontDef &def, double pointSize);

private:
    struct Impl;
    Impl *d;
};

} // namespace report
