/*
 * Turns .rtm template XML into a ReportTemplate and back. parseTemplate parses the bytes with
 * pugixml and checks the root tag, the format version and the nesting depth. It then runs the
 * upgrader chain in place on the tree, from the file's version up to kCurrentFormatVersion, and
 * hands the root to Reader. Reader builds the model and throws TemplateError with a line number on
 * any unknown tag, unknown attribute or bad value. serializeTemplate goes the other way through
 * Writer, which leaves out values equal to their defaults, so the defaults in Writer and Reader
 * must agree for a saved file to read back unchanged.
 */
#include "reportengine/TemplateFile.h"

#include "reportengine/elements/ElementKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace report {

// what() is built first and m_message is copied from it, so message() returns the full text with
// file name and line, not the bare message passed in; a line of 0 or less drops the "linha" part.
TemplateError::TemplateError(const QString &message, const QString &file, int line)
    : std::runtime_error(
              (line > 0 ? QStringLiteral("Modelo de relatório \"%1\", linha %2: %3").arg(file).arg(line).arg(message)
                        : QStringLiteral("Modelo de relatório \"%1\": %2").arg(file, message))
                      .toStdString()),
      m_message(QString::fromStdString(what())), m_file(file), m_line(line)
{ }

namespace {

// pugixml hands out char strings in UTF-8, and every attribute, tag and text value goes through
// this conversion.
QString qs(const char *s)
{
    return QString::fromUtf8(s);
}

// ---------- upgraders ---------------------------------------------------------
// Version 1 kept every band in one flat list (<band type="...">), placed
// elements with left/top and packed the font into one "Family,size,Bold" value.
void upgradeElement1(pugi::xml_node el)
{
    // Children are upgraded before the element itself, so left/top and font are rewritten at every
    // depth, bands included, since upgrade1to2 calls this on the root.
    for (pugi::xml_node child : el.children())
        if (child.type() == pugi::node_element) upgradeElement1(child);
    if (auto a = el.attribute("left")) a.set_name("x");
    if (auto a = el.attribute("top")) a.set_name("y");
    if (auto a = el.attribute("font")) {
        // Example: "Arial,12,Bold" gives fontFamily="Arial", fontSize="12" and bold="true"; parts
        // after the second are matched as flags without regard to case, and any other words are
        // dropped.
        QStringList parts = qs(a.value()).split(QLatin1Char(','));
        if (!parts.isEmpty() && !parts[0].trimmed().isEmpty())
            el.append_attribute("fontFamily").set_value(parts[0].trimmed().toUtf8().constData());
        if (parts.size() > 1 && !parts[1].trimmed().isEmpty())
            el.append_attribute("fontSize").set_value(parts[1].trimmed().toUtf8().constData());
        for (int i = 2; i < parts.size(); ++i) {
            QString flag = parts[i].trimmed().toLower();
            if (flag == QLatin1String("bold")) el.append_attribute("bold").set_value("true");
            if (flag == QLatin1String("italic")) el.append_attribute("italic").set_value("true");
            if (flag == QLatin1String("underline")) el.append_attribute("underline").set_value("true");
        }
        // The old attribute must go, because Reader::checkAttributes rejects any attribute it does
        // not list.
        el.remove_attribute(a);
    }
}

void upgrade1to2(pugi::xml_node root)
{
    upgradeElement1(root);
    // Bands and groups are first copied into vectors, because append_move relinks nodes and would
    // break a loop that walks root's children while moving them.
    pugi::xml_node data = root.append_child("data");
    std::vector<pugi::xml_node> bands;
    for (pugi::xml_node b : root.children("band"))
        bands.push_back(b);
    std::vector<pugi::xml_node> groups;
    for (pugi::xml_node g : root.children("group"))
        groups.push_back(g);
    for (pugi::xml_node g : groups) {
        for (pugi::xml_node gb : g.children("band")) {
            // The type is copied into a std::string before remove_attribute, since the attribute's
            // value pointer is no longer valid once the attribute is removed.
            std::string type = gb.attribute("type").value();
            gb.set_name(type.c_str());
            gb.remove_attribute("type");
        }
        data.append_move(g);
    }
    pugi::xml_node summary, footer;
    for (pugi::xml_node b : bands) {
        std::string type = b.attribute("type").value();
        b.remove_attribute("type");
        b.set_name(type.c_str());
        // The detail band's pipeline attribute moves up to <data>, because the reader only accepts
        // pipeline on <data> and rejects it on a band.
        if (type == "detail") {
            if (auto p = b.attribute("pipeline")) {
                data.append_attribute("pipeline").set_value(p.value());
                b.remove_attribute(p);
            }
            data.append_move(b);
        } else if (type == "columnHeader" || type == "columnFooter") {
            data.append_move(b);
        } else if (type == "summary") {
            summary = b;
        } else if (type == "pageFooter") {
            footer = b;
        }
    }
    // Keep the order the reader expects: data before summary and page footer.
    if (summary) root.append_move(summary);
    // Moving summary and then footer to the end of root leaves them after the newly appended
    // <data>, pageFooter last.
    if (footer) root.append_move(footer);
}

// Version 3 added visibleWhen on bands and elements; a version 2 file reads as it is.
void upgrade2to3(pugi::xml_node) { }

using Upgrader = std::function<void(pugi::xml_node)>;
// upgraders[i] takes version i+1 to version i+2.
const std::vector<Upgrader> &upgraders()
{
    // The chain must hold kCurrentFormatVersion - 1 entries; parseTemplate indexes it by version -
    // 1 and runs every entry from there to the end, so a version 1 file passes through both.
    static const std::vector<Upgrader> chain {upgrade1to2, upgrade2to3};
    return chain;
}

// ---------- reader ------------------------------------------------------------
class Reader
{
public:
    // Only a reference to the buffer is kept, so the Reader must not outlive the bytes it was
    // given; parseTemplate keeps both alive for the whole parse.
    Reader(const QByteArray &buffer, QString file) : m_buf(buffer), m_file(std::move(file)) { }

    // Counts the newlines in the bytes before the offset and adds one. Offsets are clamped to the
    // buffer size. A negative offset, which offset_debug gives when no position is known, yields
    // 0, which makes TemplateError print no line.
    int lineOf(ptrdiff_t offset) const
    {
        if (offset < 0) return 0;
        return int(std::count(m_buf.begin(), m_buf.begin() + std::min<qsizetype>(offset, m_buf.size()), '\n')) + 1;
    }
    [[noreturn]] void fail(pugi::xml_node n, const QString &msg) const
    {
        throw TemplateError(msg, m_file, lineOf(n.offset_debug()));
    }

    QString str(pugi::xml_node n, const char *a, const QString &def = {}) const
    {
        pugi::xml_attribute at = n.attribute(a);
        return at ? qs(at.value()) : def;
    }
    double num(pugi::xml_node n, const char *a, double def) const
    {
        pugi::xml_attribute at = n.attribute(a);
        if (!at) return def;
        bool ok = false;
        double v = qs(at.value()).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(n, QStringLiteral("número inválido \"%1\" no atributo %2 de <%3>")
                            .arg(qs(at.value()), qs(a), qs(n.name())));
        return v;
    }
    // The range is checked against the default too when the attribute is absent, so every default
    // passed here lies inside its range.
    double bounded(pugi::xml_node n, const char *a, double def, double lo, double hi) const
    {
        double v = num(n, a, def);
        if (v < lo || v > hi)
            fail(n, QStringLiteral("valor %1 fora do intervalo (%2 a %3) no atributo %4 de <%5>")
                            .arg(qs(n.attribute(a).value()))
                            .arg(lo)
                            .arg(hi)
                            .arg(qs(a), qs(n.name())));
        return v;
    }
    // Only the exact lowercase words true and false are accepted; "True" or "1" fails.
    bool flag(pugi::xml_node n, const char *a, bool def) const
    {
        pugi::xml_attribute at = n.attribute(a);
        if (!at) return def;
        QString v = qs(at.value());
        if (v == QLatin1String("true")) return true;
        if (v == QLatin1String("false")) return false;
        fail(n, QStringLiteral("valor \"%1\" no atributo %2 de <%3> deveria ser true ou false")
                        .arg(v, qs(a), qs(n.name())));
    }
    // fromString is looked up for the enum type E, so each enum read this way needs a matching
    // fromString overload.
    template<typename E>
    E enumAttr(pugi::xml_node n, const char *a, E def) const
    {
        pugi::xml_attribute at = n.attribute(a);
        if (!at) return def;
        E v {};
        if (!fromString(qs(at.value()), v))
            fail(n, QStringLiteral("valor desconhecido \"%1\" no atributo %2 de <%3>")
                            .arg(qs(at.value()), qs(a), qs(n.name())));
        return v;
    }
    template<typename E>
    std::optional<E> optEnum(pugi::xml_node n, const char *a) const
    {
        if (!n.attribute(a)) return std::nullopt;
        // The E{} default is never returned here, because the attribute is known to exist.
        return enumAttr<E>(n, a, E {});
    }
    std::optional<QColor> color(pugi::xml_node n, const char *a) const
    {
        pugi::xml_attribute at = n.attribute(a);
        if (!at) return std::nullopt;
        QColor c = QColor::fromString(qs(at.value()));
        if (!c.isValid())
            fail(n,
                 QStringLiteral("cor inválida \"%1\" no atributo %2 de <%3>").arg(qs(at.value()), qs(a), qs(n.name())));
        return c;
    }

    // Any attribute outside the list fails, including ones an upgrader left behind, so the lists
    // must name every attribute the writer can emit for that tag.
    void checkAttributes(pugi::xml_node n, std::initializer_list<const char *> known) const
    {
        for (pugi::xml_attribute at : n.attributes()) {
            bool ok = false;
            for (const char *k : known)
                if (std::strcmp(k, at.name()) == 0) ok = true;
            if (!ok) fail(n, QStringLiteral("atributo desconhecido %1 em <%2>").arg(qs(at.name()), qs(n.name())));
        }
    }

    // Each optional is set only when its attribute is present, so an absent attribute stays unset
    // and differs from an explicit false or a given size.
    TextStyle look(pugi::xml_node n) const
    {
        TextStyle s;
        if (n.attribute("fontFamily")) s.fontFamily = str(n, "fontFamily");
        if (n.attribute("fontSize")) s.fontSize = num(n, "fontSize", 10);
        // Font sizes must lie above 0 and at most 500; a missing fontSize is not checked.
        if (s.fontSize && (*s.fontSize <= 0 || *s.fontSize > 500))
            fail(n, QStringLiteral("tamanho de fonte impossível"));
        if (n.attribute("bold")) s.bold = flag(n, "bold", false);
        if (n.attribute("italic")) s.italic = flag(n, "italic", false);
        if (n.attribute("underline")) s.underline = flag(n, "underline", false);
        s.textColor = color(n, "textColor");
        s.fill = color(n, "fill");
        s.hAlign = optEnum<HAlign>(n, "hAlign");
        s.vAlign = optEnum<VAlign>(n, "vAlign");
        return s;
    }

    Element element(pugi::xml_node n) const
    {
        Element e;
        // The tag name alone picks the element kind through elementKindByTag; an unknown tag stops
        // the read.
        const ElementKindInfo *info = elementKindByTag(qs(n.name()));
        if (!info) fail(n, QStringLiteral("elemento desconhecido <%1>").arg(qs(n.name())));
        e.kind = info->kind;
        checkAttributes(n,
                        {"name",        "x",         "y",       "width",     "height",    "format",    "style",
                         "fontFamily",  "fontSize",  "bold",    "italic",    "underline", "textColor", "fill",
                         "hAlign",      "vAlign",    "canGrow", "canShrink", "wordWrap",  "borders",   "borderWidth",
                         "borderColor", "direction", "scale",   "file",      "data",      "source",    "visibleWhen"});
        e.source.line = lineOf(n.offset_debug());
        e.name = str(n, "name");
        if (num(n, "width", 0) < 0 || num(n, "height", 0) < 0)
            fail(n, QStringLiteral("tamanho negativo em <%1>").arg(qs(n.name())));
        e.rect = QRectF(bounded(n, "x", 0, -kMaxSizeMm, kMaxSizeMm), bounded(n, "y", 0, -kMaxSizeMm, kMaxSizeMm),
                        bounded(n, "width", 0, 0, kMaxSizeMm), bounded(n, "height", 0, 0, kMaxSizeMm));
        e.visibleWhen = str(n, "visibleWhen");
        // child_value is the element's first text child; with parse_ws_pcdata a text made only of
        // spaces is kept too.
        if (info->boundToExpression) e.text = qs(n.child_value());
        // For images the text field is filled from the source attribute rather than from child
        // text.
        if (e.kind == ElementKind::Image) e.text = str(n, "source");
        e.format = str(n, "format");
        e.style = str(n, "style");
        e.look = look(n);
        e.canGrow = flag(n, "canGrow", false);
        e.canShrink = flag(n, "canShrink", false);
        e.wordWrap = flag(n, "wordWrap", true);
        if (n.attribute("borders") && !bordersFromString(str(n, "borders"), e.borders))
            fail(n, QStringLiteral("bordas inválidas \"%1\"").arg(str(n, "borders")));
        e.borderWidth = bounded(n, "borderWidth", 0.2, 0, 100);
        if (auto c = color(n, "borderColor")) e.borderColor = *c;
        e.direction = enumAttr(n, "direction", LineDirection::Horizontal);
        e.scale = enumAttr(n, "scale", ImageScale::KeepAspect);
        e.imageFile = str(n, "file");
        if (n.attribute("data")) {
            QByteArray b64 = QByteArray(n.attribute("data").value());
            // AbortOnBase64DecodingErrors makes any bad character fail the decode instead of being
            // skipped; the result converts to false on failure.
            auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) fail(n, QStringLiteral("imagem com dados danificados"));
            e.imageData = *decoded;
        }
        return e;
    }

    // Every band tag, at the root, in a group or in <data>, goes through here, so the attribute
    // list and defaults are shared by all band kinds.
    Band band(pugi::xml_node n, BandKind kind) const
    {
        checkAttributes(n, {"name", "height", "canGrow", "keepTogether", "startNewPage", "repeatHeader",
                            "printOnFirstPage", "printOnLastPage", "columns", "columnSpacing", "visibleWhen"});
        Band b;
        b.kind = kind;
        b.source.line = lineOf(n.offset_debug());
        b.name = str(n, "name");
        // Band names are unique across the whole template, because m_bandNames lives in the Reader
        // for the full read; unnamed bands are never checked. The map is mutable so this const
        // method can record names.
        if (!b.name.isEmpty()) {
            if (m_bandNames.contains(b.name))
                fail(n, QStringLiteral("o nome de faixa \"%1\" já foi usado na linha %2")
                                .arg(b.name)
                                .arg(m_bandNames.value(b.name)));
            m_bandNames.insert(b.name, b.source.line);
        }
        b.visibleWhen = str(n, "visibleWhen");
        b.height = num(n, "height", 13.229);
        if (b.height < 0 || b.height > kMaxSizeMm)
            fail(n, QStringLiteral("altura impossível na faixa <%1>").arg(qs(n.name())));
        b.canGrow = flag(n, "canGrow", true);
        b.keepTogether = flag(n, "keepTogether", false);
        b.startNewPage = flag(n, "startNewPage", false);
        b.repeatHeader = flag(n, "repeatHeader", false);
        b.printOnFirstPage = flag(n, "printOnFirstPage", true);
        b.printOnLastPage = flag(n, "printOnLastPage", true);
        double cols = num(n, "columns", 1);
        // Columns must be a whole number from 1 to 50; for example "2.5" fails the floor
        // comparison and "0" fails the lower bound.
        if (cols < 1 || cols > 50 || cols != std::floor(cols)) fail(n, QStringLiteral("número de colunas inválido"));
        b.columns = int(cols);
        b.columnSpacing = bounded(n, "columnSpacing", 0, 0, kMaxSizeMm);
        // Every element child is read as a report element; text and comment nodes are skipped.
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element) b.elements.push_back(element(c));
        return b;
    }

    BandKind kindOf(pugi::xml_node n) const
    {
        BandKind k {};
        if (!fromString(qs(n.name()), k)) fail(n, QStringLiteral("faixa desconhecida <%1>").arg(qs(n.name())));
        return k;
    }

    // depth counts nested <data> sections; past 20 the read stops. The separate XML depth limit in
    // parseTemplate guards the other recursive paths.
    DataSection section(pugi::xml_node n, int depth = 0) const
    {
        if (depth > 20) fail(n, QStringLiteral("detalhes aninhados demais"));
        checkAttributes(n, {"pipeline", "masterFields", "detailFields"});
        DataSection s;
        s.source.line = lineOf(n.offset_debug());
        s.pipeline = str(n, "pipeline");
        s.masterFields = str(n, "masterFields");
        s.detailFields = str(n, "detailFields");
        // Both lists are split on ';' and must have the same count. Two empty strings each split
        // into one part, so a section without master/detail links passes. "a;b" against "x" gives
        // 2 against 1 and fails.
        if (s.masterFields.split(QLatin1Char(';')).size() != s.detailFields.split(QLatin1Char(';')).size())
            fail(n, QStringLiteral("os campos de ligação mestre/detalhe não correspondem"));
        bool haveDetail = false;
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            std::string tag = c.name();
            if (tag == "group") {
                checkAttributes(c, {"name", "expression", "keepTogether", "startNewPage", "repeatHeader"});
                Group g;
                g.source.line = lineOf(c.offset_debug());
                g.name = str(c, "name");
                g.expression = str(c, "expression");
                g.keepTogether = flag(c, "keepTogether", false);
                g.startNewPage = flag(c, "startNewPage", false);
                g.repeatHeader = flag(c, "repeatHeader", false);
                for (pugi::xml_node gb : c.children()) {
                    if (gb.type() != pugi::node_element) continue;
                    BandKind k = kindOf(gb);
                    // A group takes only a header and a footer band; a second header or footer
                    // replaces the earlier one.
                    if (k == BandKind::GroupHeader)
                        g.header = band(gb, k);
                    else if (k == BandKind::GroupFooter)
                        g.footer = band(gb, k);
                    else
                        fail(gb, QStringLiteral("faixa <%1> não pode ficar num grupo").arg(qs(gb.name())));
                }
                s.groups.push_back(std::move(g));
            } else if (tag == "data") {
                s.subDetails.push_back(section(c, depth + 1));
            } else {
                BandKind k = kindOf(c);
                if (k == BandKind::Detail) {
                    s.detail = band(c, k);
                    haveDetail = true;
                } else if (k == BandKind::ColumnHeader)
                    s.header = band(c, k);
                else if (k == BandKind::ColumnFooter)
                    s.footer = band(c, k);
                else
                    fail(c, QStringLiteral("faixa <%1> não pode ficar em <data>").arg(qs(c.name())));
            }
        }
        // A detail band is required in every <data>; if several appear, the last one read is kept.
        if (!haveDetail) fail(n, QStringLiteral("<data> sem faixa <detail>"));
        return s;
    }

    // The root's children may come in any order. Only one <data> is kept, the last one; with none,
    // t.data stays default-built.
    ReportTemplate read(pugi::xml_node root) const
    {
        ReportTemplate t;
        t.name = str(root, "name");
        t.printWhenEmpty = flag(root, "printWhenEmpty", true);
        for (pugi::xml_node c : root.children()) {
            if (c.type() != pugi::node_element) continue;
            std::string tag = c.name();
            if (tag == "page") {
                checkAttributes(c, {"paper", "orientation", "width", "height", "marginLeft", "marginTop", "marginRight",
                                    "marginBottom"});
                PageSetup &p = t.page;
                p.paper = enumAttr(c, "paper", Paper::A4);
                p.orientation = enumAttr(c, "orientation", Orientation::Portrait);
                // A custom paper has no standard size, so width and height fall back to fixed
                // defaults and are normally given in the file.
                QSizeF std = PageSetup::paperSize(p.paper);
                p.width = num(c, "width", p.paper == Paper::Custom ? 210 : std.width());
                p.height = num(c, "height", p.paper == Paper::Custom ? 297 : std.height());
                p.marginLeft = bounded(c, "marginLeft", 10, 0, kMaxSizeMm);
                p.marginTop = bounded(c, "marginTop", 10, 0, kMaxSizeMm);
                p.marginRight = bounded(c, "marginRight", 10, 0, kMaxSizeMm);
                p.marginBottom = bounded(c, "marginBottom", 10, 0, kMaxSizeMm);
                QRectF pr = p.printableRect();
                // The printable rect must have room after the margins, so margins that together
                // exceed the page fail here.
                if (p.width <= 0 || p.height <= 0 || pr.width() <= 0 || pr.height() <= 0 || p.width > kMaxSizeMm ||
                    p.height > kMaxSizeMm)
                    fail(c, QStringLiteral("tamanho de página ou margens impossíveis"));
            } else if (tag == "styles") {
                // Only <style> children are read; other children of <styles> are skipped. Style
                // names may repeat; each one is appended.
                for (pugi::xml_node s : c.children("style")) {
                    Style st;
                    st.name = str(s, "name");
                    if (st.name.isEmpty()) fail(s, QStringLiteral("estilo sem nome"));
                    st.look = look(s);
                    t.styles.push_back(std::move(st));
                }
            } else if (tag == "data") {
                t.data = section(c);
            } else {
                BandKind k = kindOf(c);
                switch (k) {
                case BandKind::Title:
                    t.title = band(c, k);
                    break;
                case BandKind::PageHeader:
                    t.pageHeader = band(c, k);
                    break;
                case BandKind::Summary:
                    t.summary = band(c, k);
                    break;
                case BandKind::PageFooter:
                    t.pageFooter = band(c, k);
                    break;
                // Detail, column header/footer and group bands are only valid inside <data> or
                // <group>, so they fail here at root level.
                default:
                    fail(c, QStringLiteral("faixa <%1> só pode ficar dentro de <data>").arg(qs(c.name())));
                }
            }
        }
        return t;
    }

private:
    // The buffer is used only by lineOf to turn node offsets into line numbers.
    const QByteArray &m_buf;
    QString m_file;
    mutable QHash<QString, int> m_bandNames; // name -> line of its first use
};

// ---------- writer ------------------------------------------------------------
QByteArray numText(double v)
{
    // Fixed three decimals, then trailing zeros and a bare dot are chopped while a dot remains.
    // 12.5 gives "12.500" then "12.5"; 100 gives "100.000" then "100"; the dot check stops it from
    // eating the integer's zeros.
    QString s = QString::number(v, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // Small negatives round to "-0.000", which chops down to "-0" and is written as "0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s.toUtf8();
}
QByteArray colorText(const QColor &c)
{
    // Opaque colors are written as #rrggbb and others as #aarrggbb; the reader's
    // QColor::fromString accepts both.
    return (c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb)).toUtf8();
}

class Writer
{
public:
    // An empty string is omitted, and the reader's default for an absent string attribute is
    // empty, so both read back the same.
    void set(pugi::xml_node n, const char *a, const QString &v)
    {
        if (!v.isEmpty()) n.append_attribute(a).set_value(v.toUtf8().constData());
    }
    // A value within 1e-9 of def is omitted, so def must equal the default the reader applies to
    // that attribute, or the value changes on reload.
    void setNum(pugi::xml_node n, const char *a, double v, double def)
    {
        if (qAbs(v - def) > 1e-9) n.append_attribute(a).set_value(numText(v).constData());
    }
    void setFlag(pugi::xml_node n, const char *a, bool v, bool def)
    {
        if (v != def) n.append_attribute(a).set_value(v ? "true" : "false");
    }

    // Every set optional is written, even false flags, so an explicit false survives a round trip
    // as distinct from unset.
    void look(pugi::xml_node n, const TextStyle &s)
    {
        if (s.fontFamily) n.append_attribute("fontFamily").set_value(s.fontFamily->toUtf8().constData());
        if (s.fontSize) n.append_attribute("fontSize").set_value(numText(*s.fontSize).constData());
        if (s.bold) n.append_attribute("bold").set_value(*s.bold ? "true" : "false");
        if (s.italic) n.append_attribute("italic").set_value(*s.italic ? "true" : "false");
        if (s.underline) n.append_attribute("underline").set_value(*s.underline ? "true" : "false");
        if (s.textColor) n.append_attribute("textColor").set_value(colorText(*s.textColor).constData());
        if (s.fill) n.append_attribute("fill").set_value(colorText(*s.fill).constData());
        if (s.hAlign) set(n, "hAlign", toString(*s.hAlign));
        if (s.vAlign) set(n, "vAlign", toString(*s.vAlign));
    }

    void element(pugi::xml_node parent, const Element &e)
    {
        // A default-built Element is the baseline, so only fields that differ from Element's own
        // defaults are written.
        const Element d;
        pugi::xml_node n = parent.append_child(elementKindTag(e.kind).toUtf8().constData());
        set(n, "name", e.name);
        setNum(n, "x", e.rect.x(), 0);
        setNum(n, "y", e.rect.y(), 0);
        setNum(n, "width", e.rect.width(), 0);
        setNum(n, "height", e.rect.height(), 0);
        set(n, "format", e.format);
        set(n, "style", e.style);
        look(n, e.look);
        setFlag(n, "canGrow", e.canGrow, d.canGrow);
        setFlag(n, "canShrink", e.canShrink, d.canShrink);
        setFlag(n, "wordWrap", e.wordWrap, d.wordWrap);
        if (e.borders != d.borders) set(n, "borders", bordersToString(e.borders));
        setNum(n, "borderWidth", e.borderWidth, d.borderWidth);
        if (e.borderColor != d.borderColor)
            n.append_attribute("borderColor").set_value(colorText(e.borderColor).constData());
        if (e.direction != d.direction) set(n, "direction", toString(e.direction));
        if (e.scale != d.scale) set(n, "scale", toString(e.scale));
        set(n, "visibleWhen", e.visibleWhen);
        set(n, "file", e.imageFile);
        if (e.kind == ElementKind::Image) set(n, "source", e.text);
        if (!e.imageData.isEmpty()) n.append_attribute("data").set_value(e.imageData.toBase64().constData());
        // Only kinds marked boundToExpression keep their text as child text; images keep theirs in
        // the source attribute above.
        if (elementKindInfo(e.kind).boundToExpression && !e.text.isEmpty())
            n.append_child(pugi::node_pcdata).set_value(e.text.toUtf8().constData());
    }

    void band(pugi::xml_node parent, const Band &b)
    {
        // The height written is compared with Band's default, while the reader falls back to its
        // own literal; both must stay equal.
        const Band d;
        pugi::xml_node n = parent.append_child(toString(b.kind).toUtf8().constData());
        set(n, "name", b.name);
        setNum(n, "height", b.height, d.height);
        setFlag(n, "canGrow", b.canGrow, d.canGrow);
        setFlag(n, "keepTogether", b.keepTogether, d.keepTogether);
        setFlag(n, "startNewPage", b.startNewPage, d.startNewPage);
        setFlag(n, "repeatHeader", b.repeatHeader, d.repeatHeader);
        setFlag(n, "printOnFirstPage", b.printOnFirstPage, d.printOnFirstPage);
        setFlag(n, "printOnLastPage", b.printOnLastPage, d.printOnLastPage);
        setNum(n, "columns", b.columns, 1);
        setNum(n, "columnSpacing", b.columnSpacing, 0);
        set(n, "visibleWhen", b.visibleWhen);
        for (const Element &e : b.elements)
            element(n, e);
    }

    // The order written is groups, column header, detail, sub-sections, then column footer; the
    // reader accepts any order inside <data>.
    void section(pugi::xml_node parent, const DataSection &s)
    {
        pugi::xml_node n = parent.append_child("data");
        set(n, "pipeline", s.pipeline);
        set(n, "masterFields", s.masterFields);
        set(n, "detailFields", s.detailFields);
        for (const Group &g : s.groups) {
            pugi::xml_node gn = n.append_child("group");
            set(gn, "name", g.name);
            set(gn, "expression", g.expression);
            setFlag(gn, "keepTogether", g.keepTogether, false);
            setFlag(gn, "startNewPage", g.startNewPage, false);
            setFlag(gn, "repeatHeader", g.repeatHeader, false);
            if (g.header) band(gn, *g.header);
            if (g.footer) band(gn, *g.footer);
        }
        if (s.header) band(n, *s.header);
        band(n, s.detail);
        for (const DataSection &sub : s.subDetails)
            section(n, sub);
        if (s.footer) band(n, *s.footer);
    }
};

// Collects pugixml's save output into a QByteArray in the order the chunks arrive.
struct BufferWriter : pugi::xml_writer
{
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

} // namespace

// Every failure throws TemplateError; line numbers come from the original bytes, counted before
// any upgrade changes the tree.
ReportTemplate parseTemplate(const QByteArray &xml, const QString &fileName)
{
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes made only of whitespace, so an element's text of plain
    // spaces is not lost.
    pugi::xml_parse_result r =
            doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    Reader reader(xml, fileName);
    if (!r) {
        throw TemplateError(QStringLiteral("o arquivo não é XML válido (%1)").arg(qs(r.description())), fileName,
                            reader.lineOf(r.offset));
    }
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "report")
        throw TemplateError(QStringLiteral("não é um modelo de relatório (elemento raiz <%1>)").arg(qs(root.name())),
                            fileName, reader.lineOf(root.offset_debug()));
    bool ok = false;
    // A missing formatVersion reads as an empty string, which toInt rejects, so it fails like a
    // non-numeric one.
    int version = qs(root.attribute("formatVersion").value()).toInt(&ok);
    if (!ok || version < 1)
        throw TemplateError(QStringLiteral("versão de formato ausente ou inválida em <report>"), fileName,
                            reader.lineOf(root.offset_debug()));
    if (version > kCurrentFormatVersion)
        throw TemplateError(
                QStringLiteral("feito por uma versão mais nova do programa (formato %1; esta versão lê até %2)")
                        .arg(version)
                        .arg(kCurrentFormatVersion),
                fileName, reader.lineOf(root.offset_debug()));
    // Upgraders and reader walk the tree recursively; no template is nested this deep.
    constexpr int kMaxXmlDepth = 64;
    {
        // An explicit stack checks depth without recursion, so deeply nested input is refused
        // before the recursive upgraders and Reader see it. The root counts as depth 1.
        std::vector<std::pair<pugi::xml_node, int>> stack {{root, 1}};
        while (!stack.empty()) {
            auto [n, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxXmlDepth)
                throw TemplateError(QStringLiteral("elementos aninhados demais (mais de %1 níveis)").arg(kMaxXmlDepth),
                                    fileName, reader.lineOf(n.offset_debug()));
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element) stack.emplace_back(c, depth + 1);
        }
    }
    // Upgraders change the tree in place, one version at a time; a file already at the current
    // version runs none.
    for (int v = version; v < kCurrentFormatVersion; ++v)
        upgraders()[size_t(v - 1)](root);
    ReportTemplate t = reader.read(root);
    t.source.name = fileName;
    return t;
}

ReportTemplate loadTemplate(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("não foi possível abrir o arquivo (%1)").arg(f.errorString()), fileName, 0);
    return parseTemplate(f.readAll(), fileName);
}

QByteArray serializeTemplate(const ReportTemplate &t)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("report");
    // The version written is always the current one, so a saved file never goes back through the
    // upgraders.
    root.append_attribute("formatVersion").set_value(kCurrentFormatVersion);
    Writer w;
    w.set(root, "name", t.name);
    w.setFlag(root, "printWhenEmpty", t.printWhenEmpty, true);
    pugi::xml_node page = root.append_child("page");
    const PageSetup &p = t.page;
    // The paper is always written, even for A4, and the <page> element is always present.
    w.set(page, "paper", toString(p.paper));
    if (p.orientation != Orientation::Portrait) w.set(page, "orientation", toString(p.orientation));
    if (p.paper == Paper::Custom) {
        // A default of -1 means the custom width and height are written unless they are exactly
        // -1.
        w.setNum(page, "width", p.width, -1);
        w.setNum(page, "height", p.height, -1);
    }
    w.setNum(page, "marginLeft", p.marginLeft, 10);
    w.setNum(page, "marginTop", p.marginTop, 10);
    w.setNum(page, "marginRight", p.marginRight, 10);
    w.setNum(page, "marginBottom", p.marginBottom, 10);
    if (!t.styles.empty()) {
        pugi::xml_node styles = root.append_child("styles");
        for (const Style &s : t.styles) {
            pugi::xml_node sn = styles.append_child("style");
            w.set(sn, "name", s.name);
            w.look(sn, s.look);
        }
    }
    // Root bands are written as page header, title, data, summary and page footer; reading does
    // not depend on this order.
    if (t.pageHeader) w.band(root, *t.pageHeader);
    if (t.title) w.band(root, *t.title);
    w.section(root, t.data);
    if (t.summary) w.band(root, *t.summary);
    if (t.pageFooter) w.band(root, *t.pageFooter);
    BufferWriter out;
    // Indents with two spaces per level and writes UTF-8, matching the declaration above.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.out;
}

void saveTemplate(const ReportTemplate &t, const QString &fileName)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw TemplateError(QStringLiteral("não foi possível gravar (%1)").arg(f.errorString()), fileName, 0);
    f.write(serializeTemplate(t));
    // The new content replaces the file only if commit succeeds; a failed write also makes commit
    // fail and throw.
    if (!f.commit())
        throw TemplateError(QStringLiteral("não foi possível gravar (%1)").arg(f.errorString()), fileName, 0);
}

} // namespace report
