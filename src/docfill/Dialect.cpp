#include "docfill/Dialect.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace docfill::detail {

std::optional<std::string> prefixOf(pugi::xml_node root, const char *uri)
{
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        if (std::strcmp(a.value(), uri) != 0) continue;
        if (name == "xmlns") return std::string();
        if (name.starts_with("xmlns:")) return std::string(name.substr(6)) + ':';
    }
    return std::nullopt;
}

std::string_view localName(const char *qualifiedName)
{
    const std::string_view name = qualifiedName;
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool Dialect::forEachParagraph(const std::function<bool(pugi::xml_node)> &visit) const
{
    return walk(m_body, visit);
}

bool Dialect::walk(pugi::xml_node node, const std::function<bool(pugi::xml_node)> &visit) const
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (isParagraph(child)) {
            if (visit(child)) return true;
        } else if (!skipsBlock(child) && walk(child, visit)) {
            return true;
        }
    }
    return false;
}

void Dialect::paragraphSplit(pugi::xml_node, pugi::xml_node) const { }
void Dialect::tidyTail(pugi::xml_node) const { }

namespace {

void add(ParagraphText &out, Piece::Kind kind, pugi::xml_node node, const QString &text)
{
    out.pieces.push_back(Piece {kind, node, out.text.size(), text});
    out.text += text;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---------------------------------------------------------------- DOCX

class WordDialect final : public Dialect
{
public:
    WordDialect(pugi::xml_node body, std::string w) : Dialect(body), m_w(std::move(w)) { }

    ParagraphText collect(pugi::xml_node paragraph) const override
    {
        ParagraphText out;
        collectInto(paragraph, out);
        return out;
    }

    void keep(const Piece &piece, const QString &rest) const override
    {
        if (rest.isEmpty() || piece.kind != Piece::Text) {
            piece.node.parent().remove_child(piece.node);
            return;
        }
        setText(piece.node, rest);
    }

    pugi::xml_node insertTextAfter(pugi::xml_node after, const QString &text) const override
    {
        pugi::xml_node t = after.parent().insert_child_after(name("t").c_str(), after);
        setText(t, text);
        return t;
    }

    bool isEmptyText(pugi::xml_node textNode) const override { return *textNode.child_value() == '\0'; }

    void insertLine(pugi::xml_node before, const QString &line) const override
    {
        pugi::xml_node run = before.parent();
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) run.insert_child_before(name("tab").c_str(), before);
            if (!parts[i].isEmpty()) setText(run.insert_child_before(name("t").c_str(), before), parts[i]);
        }
    }

    void copyProperties(pugi::xml_node from, pugi::xml_node to) const override
    {
        for (pugi::xml_node c : from.children()) {
            if (!isW(c.name()) || !localName(c.name()).ends_with("Pr")) continue;
            pugi::xml_node copy = to.append_copy(c);
            // A content control's id must stay unique; Word gives the copy a new one.
            if (localName(c.name()) == "sdtPr") copy.remove_child(name("id").c_str());
        }
    }

    void paragraphSplit(pugi::xml_node first, pugi::xml_node) const override
    {
        // A section break belongs to the last paragraph of its section.
        pugi::xml_node pPr = first.child(name("pPr").c_str());
        if (pugi::xml_node sect = pPr.child(name("sectPr").c_str())) pPr.remove_child(sect);
    }

    void removeIfEmpty(pugi::xml_node container) const override
    {
        if (container.name() != name("r")) return;
        for (pugi::xml_node c : container.children())
            if (c.name() != name("rPr")) return;
        container.parent().remove_child(container);
    }

protected:
    bool isParagraph(pugi::xml_node node) const override { return node.name() == name("p"); }

    bool skipsBlock(pugi::xml_node node) const override
    {
        const std::string_view local = localName(node.name());
        if (!isW(node.name())) return local == "AlternateContent";
        return local.ends_with("Pr") || isOneOf(local, {"txbxContent", "del", "moveFrom"});
    }

private:
    std::string name(const char *local) const { return m_w + local; }
    bool isW(const char *qualified) const
    {
        return std::strncmp(qualified, m_w.c_str(), m_w.size()) == 0 &&
               std::strchr(qualified + m_w.size(), ':') == nullptr;
    }

    static void setText(pugi::xml_node t, const QString &text)
    {
        if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
        t.text().set(text.toUtf8().constData());
    }

    void collectInto(pugi::xml_node node, ParagraphText &out) const
    {
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element) continue;
            const std::string_view local = localName(c.name());
            if (!isW(c.name())) {
                // Drawings with alternatives, equations: one object each.
                if (local == "AlternateContent" || local.starts_with("oMath"))
                    add(out, Piece::Mark, c, QString(QChar(kObjectMark)));
                else
                    collectInto(c, out);
                continue;
            }
            if (local.ends_with("Pr")) continue;
            if (local == "t")
                add(out, Piece::Text, c, QString::fromUtf8(c.child_value()));
            else if (local == "tab")
                add(out, Piece::Tab, c, QStringLiteral("\t"));
            else if (isOneOf(local, {"r", "hyperlink", "ins", "moveTo", "smartTag", "customXml", "sdt", "sdtContent",
                                     "fldSimple", "dir", "bdo"}))
                collectInto(c, out);
            else if (isZeroWidth(local))
                continue;
            else // drawing, pict, object, br, cr, sym, note references ...
                add(out, Piece::Mark, c, QString(QChar(kObjectMark)));
        }
    }

    static bool isZeroWidth(std::string_view local)
    {
        // Spell-check and revision marks, bookmarks, field codes, deleted text.
        return local.ends_with("Start") || local.ends_with("End") ||
               isOneOf(local, {"proofErr", "lastRenderedPageBreak", "fldChar", "instrText", "delText", "delInstrText",
                               "del", "moveFrom", "commentReference", "annotationRef"});
    }

    std::string m_w;
};

// ---------------------------------------------------------------- ODT

class OdfDialect final : public Dialect
{
public:
    OdfDialect(pugi::xml_node body, std::string text, std::string office, std::string draw)
        : Dialect(body), m_text(std::move(text)), m_office(std::move(office)), m_draw(std::move(draw))
    { }

    ParagraphText collect(pugi::xml_node paragraph) const override
    {
        ParagraphText out;
        collectInto(paragraph, out);
        return out;
    }

    void keep(const Piece &piece, const QString &rest) const override
    {
        pugi::xml_node node = piece.node;
        if (rest.isEmpty() || piece.kind == Piece::Tab || piece.kind == Piece::Mark)
            node.parent().remove_child(node);
        else if (piece.kind == Piece::Spaces)
            setSpaceCount(node, rest.size());
        else
            node.set_value(rest.toUtf8().constData());
    }

    pugi::xml_node insertTextAfter(pugi::xml_node after, const QString &text) const override
    {
        pugi::xml_node t = after.parent().insert_child_after(pugi::node_pcdata, after);
        t.set_value(text.toUtf8().constData());
        return t;
    }

    bool isEmptyText(pugi::xml_node textNode) const override { return *textNode.value() == '\0'; }

    // Runs of blanks in character data collapse to one, and a blank at the
    // start of a paragraph is dropped, so blanks that must survive (the
    // padded columns) are written as text:s.
    void insertLine(pugi::xml_node before, const QString &line) const override
    {
        pugi::xml_node parent = before.parent();
        QString plain;
        auto flush = [&] {
            if (!plain.isEmpty())
                parent.insert_child_before(pugi::node_pcdata, before).set_value(plain.toUtf8().constData());
            plain.clear();
        };
        for (qsizetype i = 0; i < line.size();) {
            const QChar c = line[i];
            if (c == QLatin1Char('\t')) {
                flush();
                parent.insert_child_before(name("tab").c_str(), before);
                ++i;
            } else if (c == QLatin1Char(' ')) {
                qsizetype n = 0;
                while (i + n < line.size() && line[i + n] == QLatin1Char(' '))
                    ++n;
                i += n;
                if (!plain.isEmpty()) { // follows a visible character: one literal blank is safe
                    plain += QLatin1Char(' ');
                    --n;
                }
                if (n > 0) {
                    flush();
                    setSpaceCount(parent.insert_child_before(name("s").c_str(), before), n);
                }
            } else {
                plain += c;
                ++i;
            }
        }
        flush();
    }

    void copyProperties(pugi::xml_node, pugi::xml_node) const override { }

    // The blanks after the placeholder followed its '>' and showed as one;
    // they must still show as one after the value, or at a paragraph start.
    void tidyTail(pugi::xml_node textNode) const override
    {
        const QString text = QString::fromUtf8(textNode.value());
        qsizetype n = 0;
        while (n < text.size() && isXmlBlank(text[n]))
            ++n;
        if (n == 0) return;
        pugi::xml_node parent = textNode.parent();
        parent.insert_child_before(name("s").c_str(), textNode);
        if (n == text.size())
            parent.remove_child(textNode);
        else
            textNode.set_value(text.mid(n).toUtf8().constData());
    }

    void removeIfEmpty(pugi::xml_node container) const override
    {
        if (container.name() == name("span") && !container.first_child()) container.parent().remove_child(container);
    }

protected:
    bool isParagraph(pugi::xml_node node) const override
    {
        return node.name() == name("p") || node.name() == name("h");
    }

    bool skipsBlock(pugi::xml_node node) const override
    {
        const std::string n = node.name();
        return isDraw(node.name()) || n == name("tracked-changes") || n == name("note") ||
               n == m_office + "annotation" || n == m_office + "forms";
    }

private:
    std::string name(const char *local) const { return m_text + local; }
    bool isDraw(const char *qualified) const
    {
        return !m_draw.empty() && std::strncmp(qualified, m_draw.c_str(), m_draw.size()) == 0;
    }
    static bool isXmlBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }

    void setSpaceCount(pugi::xml_node s, qsizetype n) const
    {
        const std::string c = name("c");
        s.remove_attribute(c.c_str());
        if (n > 1) s.append_attribute(c.c_str()) = static_cast<long long>(n);
    }

    void collectInto(pugi::xml_node node, ParagraphText &out) const
    {
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                add(out, Piece::Text, c, QString::fromUtf8(c.value()));
                continue;
            }
            if (c.type() != pugi::node_element) continue;
            const std::string n = c.name();
            if (n == name("s")) {
                const long long count = c.attribute(name("c").c_str()).as_llong(1);
                add(out, Piece::Spaces, c, QString(qsizetype(std::clamp(count, 1LL, 100000LL)), QLatin1Char(' ')));
            } else if (n == name("tab")) {
                add(out, Piece::Tab, c, QStringLiteral("\t"));
            } else if (n == name("line-break") || n == name("note") || isDraw(c.name())) {
                add(out, Piece::Mark, c, QString(QChar(kObjectMark)));
            } else if (n == m_office + "annotation" || n == m_office + "annotation-end") {
                continue;
            } else {
                collectInto(c, out); // spans, links, fields, bookmarks
            }
        }
    }

    std::string m_text;
    std::string m_office;
    std::string m_draw;
};

} // namespace

std::unique_ptr<Dialect> makeWordDialect(const pugi::xml_document &doc)
{
    const pugi::xml_node root = doc.document_element();
    std::optional<std::string> w = prefixOf(root, "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    if (!w) w = prefixOf(root, "http://purl.oclc.org/ooxml/wordprocessingml/main");
    if (!w || root.name() != *w + "document") return nullptr;
    const pugi::xml_node body = root.child((*w + "body").c_str());
    if (!body) return nullptr;
    return std::make_unique<WordDialect>(body, *w);
}

std::unique_ptr<Dialect> makeOdfDialect(const pugi::xml_document &doc)
{
    const pugi::xml_node root = doc.document_element();
    const auto office = prefixOf(root, "urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const auto text = prefixOf(root, "urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    const auto draw = prefixOf(root, "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
    if (!office || !text || root.name() != *office + "document-content") return nullptr;
    const pugi::xml_node body = root.child((*office + "body").c_str()).child((*office + "text").c_str());
    if (!body) return nullptr;
    return std::make_unique<OdfDialect>(body, *text, *office, draw.value_or(std::string()));
}

} // namespace docfill::detail
