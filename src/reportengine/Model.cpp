#include "reportengine/Model.h"

#include "reportengine/elements/ElementKinds.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <utility>

namespace report {

namespace {
template<typename E, std::size_t N>
QString nameOf(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[e, n] : table)
        if (e == value) return QString::fromLatin1(n);
    return {};
}
template<typename E, std::size_t N>
bool valueOf(const std::array<std::pair<E, const char *>, N> &table, const QString &name, E &out)
{
    for (const auto &[e, n] : table)
        if (name == QLatin1String(n)) {
            out = e;
            return true;
        }
    return false;
}

constexpr std::array<std::pair<Paper, const char *>, 6> kPapers {{{Paper::A4, "A4"},
                                                                  {Paper::A3, "A3"},
                                                                  {Paper::A5, "A5"},
                                                                  {Paper::Letter, "Letter"},
                                                                  {Paper::Legal, "Legal"},
                                                                  {Paper::Custom, "Custom"}}};
constexpr std::array<std::pair<Orientation, const char *>, 2> kOrient {
        {{Orientation::Portrait, "Portrait"}, {Orientation::Landscape, "Landscape"}}};
constexpr std::array<std::pair<BandKind, const char *>, 9> kBands {{{BandKind::Title, "title"},
                                                                    {BandKind::PageHeader, "pageHeader"},
                                                                    {BandKind::ColumnHeader, "columnHeader"},
                                                                    {BandKind::GroupHeader, "groupHeader"},
                                                                    {BandKind::Detail, "detail"},
                                                                    {BandKind::GroupFooter, "groupFooter"},
                                                                    {BandKind::ColumnFooter, "columnFooter"},
                                                                    {BandKind::Summary, "summary"},
                                                                    {BandKind::PageFooter, "pageFooter"}}};
constexpr std::array<std::pair<HAlign, const char *>, 4> kHAlign {
        {{HAlign::Left, "Left"}, {HAlign::Center, "Center"}, {HAlign::Right, "Right"}, {HAlign::Justify, "Justify"}}};
constexpr std::array<std::pair<VAlign, const char *>, 3> kVAlign {
        {{VAlign::Top, "Top"}, {VAlign::Middle, "Middle"}, {VAlign::Bottom, "Bottom"}}};
constexpr std::array<std::pair<LineDirection, const char *>, 4> kDir {{{LineDirection::Horizontal, "Horizontal"},
                                                                       {LineDirection::Vertical, "Vertical"},
                                                                       {LineDirection::DiagonalDown, "DiagonalDown"},
                                                                       {LineDirection::DiagonalUp, "DiagonalUp"}}};
constexpr std::array<std::pair<ImageScale, const char *>, 3> kScale {
        {{ImageScale::Stretch, "Stretch"}, {ImageScale::KeepAspect, "KeepAspect"}, {ImageScale::None, "None"}}};
constexpr std::array<std::pair<int, const char *>, 4> kSides {
        {{LeftSide, "Left"}, {TopSide, "Top"}, {RightSide, "Right"}, {BottomSide, "Bottom"}}};
} // namespace

QString toString(Paper v)
{
    return nameOf(kPapers, v);
}
bool fromString(const QString &s, Paper &v)
{
    return valueOf(kPapers, s, v);
}
QString toString(Orientation v)
{
    return nameOf(kOrient, v);
}
bool fromString(const QString &s, Orientation &v)
{
    return valueOf(kOrient, s, v);
}
QString toString(BandKind v)
{
    return nameOf(kBands, v);
}
bool fromString(const QString &s, BandKind &v)
{
    return valueOf(kBands, s, v);
}
QString toString(HAlign v)
{
    return nameOf(kHAlign, v);
}
bool fromString(const QString &s, HAlign &v)
{
    return valueOf(kHAlign, s, v);
}
QString toString(VAlign v)
{
    return nameOf(kVAlign, v);
}
bool fromString(const QString &s, VAlign &v)
{
    return valueOf(kVAlign, s, v);
}
QString toString(LineDirection v)
{
    return nameOf(kDir, v);
}
bool fromString(const QString &s, LineDirection &v)
{
    return valueOf(kDir, s, v);
}
QString toString(ImageScale v)
{
    return nameOf(kScale, v);
}
bool fromString(const QString &s, ImageScale &v)
{
    return valueOf(kScale, s, v);
}

QString bordersToString(int sides)
{
    if (sides == AllSides) return QStringLiteral("All");
    QStringList out;
    for (const auto &[bit, n] : kSides)
        if (sides & bit) out << QString::fromLatin1(n);
    return out.join(QLatin1Char(' '));
}

bool bordersFromString(const QString &s, int &sides)
{
    sides = NoSide;
    if (s == QLatin1String("All")) {
        sides = AllSides;
        return true;
    }
    for (const QString &part : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int bit = 0;
        if (!valueOf(kSides, part, bit)) return false;
        sides |= bit;
    }
    return true;
}

QString elementKindTag(ElementKind k)
{
    return elementKindInfo(k).tag;
}

QSizeF PageSetup::paperSize(Paper p)
{
    switch (p) {
    case Paper::A4:
        return {210, 297};
    case Paper::A3:
        return {297, 420};
    case Paper::A5:
        return {148, 210};
    case Paper::Letter:
        return {215.9, 279.4};
    case Paper::Legal:
        return {215.9, 355.6};
    case Paper::Custom:
        break;
    }
    return {};
}

QSizeF PageSetup::pageSize() const
{
    if (paper == Paper::Custom) return {width, height};
    QSizeF s = paperSize(paper);
    return orientation == Orientation::Landscape ? s.transposed() : s;
}

QRectF PageSetup::printableRect() const
{
    QSizeF s = pageSize();
    return QRectF(marginLeft, marginTop, s.width() - marginLeft - marginRight, s.height() - marginTop - marginBottom);
}

void TextStyle::mergeFrom(const TextStyle &f)
{
    if (!fontFamily) fontFamily = f.fontFamily;
    if (!fontSize) fontSize = f.fontSize;
    if (!bold) bold = f.bold;
    if (!italic) italic = f.italic;
    if (!underline) underline = f.underline;
    if (!textColor) textColor = f.textColor;
    if (!fill) fill = f.fill;
    if (!hAlign) hAlign = f.hAlign;
    if (!vAlign) vAlign = f.vAlign;
}

const Style *ReportTemplate::findStyle(const QString &n) const
{
    for (const Style &s : styles)
        if (s.name == n) return &s;
    return nullptr;
}

namespace {
void collect(DataSection &s, std::vector<Band *> &out)
{
    for (Group &g : s.groups)
        if (g.header) out.push_back(&*g.header);
    if (s.header) out.push_back(&*s.header);
    out.push_back(&s.detail);
    for (DataSection &sub : s.subDetails)
        collect(sub, out);
    if (s.footer) out.push_back(&*s.footer);
    for (auto it = s.groups.rbegin(); it != s.groups.rend(); ++it)
        if (it->footer) out.push_back(&*it->footer);
}
} // namespace

std::vector<Band *> ReportTemplate::bands()
{
    std::vector<Band *> out;
    if (pageHeader) out.push_back(&*pageHeader);
    if (title) out.push_back(&*title);
    collect(data, out);
    if (summary) out.push_back(&*summary);
    if (pageFooter) out.push_back(&*pageFooter);
    return out;
}

Band *ReportTemplate::findBand(const QString &n)
{
    for (Band *b : bands())
        if (b->name == n) return b;
    return nullptr;
}

void ReportTemplate::assignNames()
{
    QSet<QString> used;
    auto all = bands();
    for (Band *b : all) {
        if (!b->name.isEmpty()) used.insert(b->name);
        for (Element &e : b->elements)
            if (!e.name.isEmpty()) used.insert(e.name);
    }
    auto fresh = [&used](const QString &base) {
        for (int i = 1;; ++i) {
            QString n = base + QString::number(i);
            if (!used.contains(n)) {
                used.insert(n);
                return n;
            }
        }
    };
    for (Band *b : all) {
        if (b->name.isEmpty()) {
            QString base = toString(b->kind);
            base[0] = base[0].toUpper();
            b->name = fresh(base);
        }
        for (Element &e : b->elements)
            if (e.name.isEmpty()) {
                QString base = elementKindTag(e.kind);
                base[0] = base[0].toUpper();
                e.name = fresh(base);
            }
    }
}

ReportTemplate ReportTemplate::blank()
{
    ReportTemplate t;
    t.page.paper = Paper::Custom;
    t.page.orientation = Orientation::Landscape;
    t.page.width = 280;
    t.page.height = 240;
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 6.35;
    Band h;
    h.kind = BandKind::PageHeader;
    h.name = QStringLiteral("PageHeader1");
    Band f;
    f.kind = BandKind::PageFooter;
    f.name = QStringLiteral("PageFooter1");
    t.pageHeader = h;
    t.pageFooter = f;
    t.data.detail.name = QStringLiteral("Detail1");
    return t;
}

} // namespace report
