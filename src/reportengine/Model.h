#pragma once
// The template model: what a .rtm file holds. Sizes are millimetres; every
// optional attribute is std::optional so that only what the user set is saved.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QByteArray>
#include <optional>
#include <vector>

namespace report {

enum class Paper { A4, A3, A5, Letter, Legal, Custom };
enum class Orientation { Portrait, Landscape };
enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    ColumnFooter,
    Summary,
    PageFooter
};
// Each kind is described in elements/ElementKinds.h.
enum class ElementKind { Text, Line, Rect, Image, Itf, QrCode };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };
enum class LineDirection { Horizontal, Vertical, DiagonalDown, DiagonalUp };
enum class ImageScale { Stretch, KeepAspect, None };
// Border sides are a set; written as a list of names ("Left Top").
enum BorderSide { NoSide = 0, LeftSide = 1, TopSide = 2, RightSide = 4, BottomSide = 8, AllSides = 15 };

QString toString(Paper);
bool fromString(const QString &, Paper &);
QString toString(Orientation);
bool fromString(const QString &, Orientation &);
QString toString(BandKind);
bool fromString(const QString &, BandKind &);
QString toString(HAlign);
bool fromString(const QString &, HAlign &);
QString toString(VAlign);
bool fromString(const QString &, VAlign &);
QString toString(LineDirection);
bool fromString(const QString &, LineDirection &);
QString toString(ImageScale);
bool fromString(const QString &, ImageScale &);
QString bordersToString(int sides);
bool bordersFromString(const QString &, int &sides);
QString elementKindTag(ElementKind);

// Where a band or element stood in the file it was read from, for the engine's
// messages. Not part of the template's value: two templates that differ only
// in it are equal.
struct SourceLine
{
    int line = 0;
    bool operator==(const SourceLine &) const { return true; }
};
struct SourceFile
{
    QString name;
    bool operator==(const SourceFile &) const { return true; }
};

// Sizes a template may hold, in millimetres: anything larger is a damaged file.
constexpr double kMaxSizeMm = 5000;

struct PageSetup
{
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    double width = 210, height = 297; // for Custom: the sheet exactly as laid out
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QSizeF pageSize() const; // oriented, mm
    QRectF printableRect() const; // inside the margins, mm
    static QSizeF paperSize(Paper); // portrait, mm
    bool operator==(const PageSetup &) const = default;
};

// Text appearance; unset members fall back to the style, then to the defaults.
struct TextStyle
{
    std::optional<QString> fontFamily;
    std::optional<double> fontSize; // points
    std::optional<bool> bold, italic, underline;
    std::optional<QColor> textColor;
    std::optional<QColor> fill;
    std::optional<HAlign> hAlign;
    std::optional<VAlign> vAlign;
    void mergeFrom(const TextStyle &fallback); // fill unset members
    bool operator==(const TextStyle &) const = default;
};

struct Style
{
    QString name;
    TextStyle look;
    bool operator==(const Style &) const = default;
};

struct Element
{
    ElementKind kind = ElementKind::Text;
    QString name;
    QRectF rect; // mm, relative to the band
    // text
    QString text; // literal text with [expressions]; for an image, the field with its bytes
    QString format; // display format for the values of the expressions
    QString style; // named style
    TextStyle look;
    bool canGrow = false, canShrink = false, wordWrap = true;
    // border of text and rectangle; pen of line
    int borders = NoSide;
    double borderWidth = 0.2;
    QColor borderColor = Qt::black;
    LineDirection direction = LineDirection::Horizontal;
    // image
    QByteArray imageData; // PNG/JPEG bytes, stored base64
    QString imageFile; // or a file name relative to the template
    ImageScale scale = ImageScale::KeepAspect;
    // Printed only when this expression is true for the row ("[X.VALOR] > 0");
    // empty: always.
    QString visibleWhen;
    SourceLine source;
    bool operator==(const Element &) const = default;
};

struct Band
{
    BandKind kind = BandKind::Detail;
    QString name;
    double height = 13.229;
    bool canGrow = true; // grows with its growing texts
    bool keepTogether = false; // never split over two pages
    bool startNewPage = false;
    bool repeatHeader = false; // column header: again on every page
    bool printOnFirstPage = true, printOnLastPage = true; // page header and footer
    int columns = 1; // detail: cards and labels across the page
    double columnSpacing = 0;
    QString visibleWhen; // as for elements: a band not visible takes no room
    std::vector<Element> elements;
    SourceLine source;
    bool operator==(const Band &) const = default;
};

struct Group
{
    QString name;
    QString expression; // e.g. [CLIENTES.CIDADE]
    bool keepTogether = false, startNewPage = false, repeatHeader = false;
    std::optional<Band> header, footer;
    SourceLine source;
    bool operator==(const Group &) const = default;
};

// One data region: a detail band bound to a pipeline, its groups, its header
// and footer and the nested details printed after each of its rows.
struct DataSection
{
    QString pipeline; // empty: the detail prints once
    QString masterFields, detailFields; // link of a nested detail, field names separated by ';'
    std::vector<Group> groups; // outermost first
    std::optional<Band> header; // ColumnHeader
    Band detail;
    std::optional<Band> footer; // ColumnFooter
    std::vector<DataSection> subDetails;
    SourceLine source;
    bool operator==(const DataSection &) const = default;
};

struct ReportTemplate
{
    QString name;
    PageSetup page;
    std::vector<Style> styles;
    std::optional<Band> title, pageHeader, summary, pageFooter;
    DataSection data;
    // false: a run whose main detail pipeline has no rows makes no pages at all,
    // instead of one page with only its headers and footers.
    bool printWhenEmpty = true;
    SourceFile source; // the file it was read from

    const Style *findStyle(const QString &name) const;
    // Every band in print order, for the designer's band stack.
    std::vector<Band *> bands();
    Band *findBand(const QString &name);
    // Gives unnamed bands and elements unique names.
    void assignNames();
    bool operator==(const ReportTemplate &) const = default;
    // The layout that a new report starts with: empty header, detail and footer.
    static ReportTemplate blank();
};

} // namespace report
