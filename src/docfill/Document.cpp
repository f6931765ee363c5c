/*
 * Opens a DOCX or ODT template as a zip package, chooses its main XML part from the package's
 * mimetype entry or its content types and relationships, parses that part with pugixml and builds
 * the dialect for it. replaceFirst asks the dialect for each paragraph's flattened text, finds the
 * placeholder there and rewrites the pieces it covers, splitting the paragraph once per carriage
 * return in the value. saveAs serialises the edited tree and has the package write a copy in which
 * only the main part differs.
 */
#include "docfill/Document.h"

#include "docfill/Dialect.h"
#include "docfill/Error.h"
#include "docfill/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace docfill {

using detail::Dialect;
using detail::ParagraphText;
using detail::Piece;

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Far beyond any real contract template, and small enough that reading one
// costs bounded memory.
constexpr qint64 kMaxTemplateFile = 128 * 1024 * 1024;
constexpr qint64 kMaxMainPart = 64 * 1024 * 1024;
constexpr qint64 kMaxSmallPart = 1024 * 1024; // mimetype, relationships
// The paragraph walk recurses per element; word processors nest a few dozen.
constexpr int kMaxDepth = 1000;

// Walks the tree without recursion: it descends through first children and climbs back through
// parents. Example: a root element holding one element with one text node gives 2, since the root
// counts as depth 0.
int depthOf(const pugi::xml_document &xml)
{
    int depth = 0, deepest = 0;
    pugi::xml_node n = xml.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n) n = n.next_sibling();
    }
    return deepest;
}

QString notATextDocument(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" não é um documento de texto DOCX ou ODT.").arg(file);
}

// Tab and carriage return have a meaning in a value; other control
// characters (and what XML cannot carry) are dropped.
QString cleanValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\r') {
            out += c;
            continue;
        }
        // A line feed is dropped here, so only a carriage return starts a new paragraph. Lone
        // surrogates, C0 and C1 controls, DEL and U+FFFE/U+FFFF are dropped too.
        if (c.isSurrogate() || u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0xfffe || u == 0xffff) continue;
        out += c;
    }
    return out;
}

// These attributes are left off copies made when a paragraph splits, so the two halves never share
// them. xml:id is matched by its full name, and paraId and textId by their local name under any
// prefix.
bool isUniqueId(const char *attribute)
{
    const std::string_view local = detail::localName(attribute);
    return std::strcmp(attribute, "xml:id") == 0 || local == "paraId" || local == "textId";
}

void copyAttributes(pugi::xml_node from, pugi::xml_node to)
{
    for (pugi::xml_attribute a : from.attributes())
        if (!isUniqueId(a.name())) to.append_copy(a);
}

// Moves `at` and everything after it in `paragraph` into a new paragraph
// right after it. The elements between the paragraph and `at` (run, span,
// link) are repeated in the new paragraph with their attributes and
// properties, so the moved text keeps its formatting.
pugi::xml_node splitBefore(const Dialect &dialect, pugi::xml_node paragraph, pugi::xml_node at)
{
    // Ancestors from `at` up to, but not including, the paragraph, reversed so the outermost comes
    // first. `at` must lie inside `paragraph`.
    std::vector<pugi::xml_node> path;
    for (pugi::xml_node n = at; n != paragraph; n = n.parent())
        path.push_back(n);
    std::reverse(path.begin(), path.end());

    pugi::xml_node second = paragraph.parent().insert_child_after(paragraph.name(), paragraph);
    copyAttributes(paragraph, second);
    dialect.copyProperties(paragraph, second);
    dialect.paragraphSplit(paragraph, second);

    pugi::xml_node target = second;
    // At each level but the last, a copy of the container is appended to the target, then the
    // container's later siblings move after it. Example: for paragraph > run > anchor, the new
    // paragraph gets a run copy holding the anchor and the run's later children, followed by the
    // runs that came after the original run.
    for (std::size_t i = 0; i < path.size(); ++i) {
        const pugi::xml_node node = path[i];
        const bool isLast = i + 1 == path.size();
        pugi::xml_node copy;
        if (!isLast) {
            copy = target.append_child(node.name());
            copyAttributes(node, copy);
            dialect.copyProperties(node, copy);
        }
        for (pugi::xml_node s = isLast ? node : node.next_sibling(); s;) {
            const pugi::xml_node following = s.next_sibling();
            target.append_move(s);
            s = following;
        }
        target = copy;
    }
    return second;
}

// Linear search for the piece whose range [offset, offset + size) holds the position; empty pieces
// never match. Example: "ab" at 0 and "cd" at 2 give piece 1 for position 2.
std::size_t pieceAt(const ParagraphText &p, qsizetype position)
{
    for (std::size_t i = 0; i < p.pieces.size(); ++i) {
        const Piece &piece = p.pieces[i];
        if (piece.offset <= position && position < piece.offset + piece.text.size()) return i;
    }
    return p.pieces.size(); // not reached: position lies inside p.text
}

void replaceInParagraph(const Dialect &dialect, pugi::xml_node paragraph, const ParagraphText &p, qsizetype start,
                        qsizetype end, const QString &value)
{
    // "a\rb" gives the lines "a" and "b"; an empty value gives one empty line, so lines[0] always
    // exists.
    const QStringList lines = value.split(QLatin1Char('\r'));
    const std::size_t first = pieceAt(p, start);
    // end - 1 is the placeholder's last character. replaceFirst rejects an empty placeholder, so
    // end > start.
    const std::size_t last = pieceAt(p, end - 1);
    const Piece &head = p.pieces[first];
    // Example: head text "Sr. <NO" at offset 10 with start 14 keeps the prefix "Sr. ".
    const QString prefix = head.text.left(start - head.offset);

    // The value goes where the placeholder begins, in the container (run,
    // span) of the first piece: that gives it the first piece's formatting.
    // The anchor holds whatever followed the placeholder in that piece and
    // marks where the paragraph splits for each carriage return.
    pugi::xml_node anchor =
            dialect.insertTextAfter(head.node, first == last ? head.text.mid(end - head.offset) : QString());

    // The other pieces the placeholder touched lose only its characters.
    QString lastRest;
    // Pieces wholly inside the placeholder keep nothing, and the last keeps what follows `end`.
    // The container is taken before keep, which may remove the piece's node.
    for (std::size_t i = first + 1; i <= last; ++i) {
        const Piece &piece = p.pieces[i];
        if (piece.text.isEmpty()) continue;
        const QString rest = i == last ? piece.text.mid(end - piece.offset) : QString();
        if (i == last) lastRest = rest;
        const pugi::xml_node container = piece.node.parent();
        dialect.keep(piece, rest);
        dialect.removeIfEmpty(container);
    }

    // The head is trimmed only after this. The anchor was inserted relative to head.node, which
    // keep may remove when the prefix is empty.
    dialect.insertLine(anchor, lines[0]);
    dialect.keep(head, prefix);
    // Each further line moves the anchor and all after it into a new paragraph, then writes that
    // line before the anchor. `paragraph` is reassigned so the next split acts on the newest half.
    // Example: "a\rb\rc" leaves prefix+"a", then "b", then "c" followed by the old tail.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        paragraph = splitBefore(dialect, paragraph, anchor);
        dialect.insertLine(anchor, lines[i]);
    }

    // The text that followed the placeholder.
    pugi::xml_node tail;
    // The tail is chosen in this order. First the anchor, when it kept the rest of the head piece.
    // Otherwise, for a placeholder spanning pieces, the last piece when text remains. Otherwise
    // the first non-empty piece after it. In the last two cases only a Text piece qualifies, so a
    // tab, spaces or a mark yields no tail.
    if (!dialect.isEmptyText(anchor)) {
        tail = anchor;
    } else if (first != last && !lastRest.isEmpty()) {
        if (p.pieces[last].kind == Piece::Text) tail = p.pieces[last].node;
    } else {
        for (std::size_t i = last + 1; i < p.pieces.size(); ++i) {
            if (p.pieces[i].text.isEmpty()) continue;
            if (p.pieces[i].kind == Piece::Text) tail = p.pieces[i].node;
            break;
        }
    }
    if (tail) dialect.tidyTail(tail);

    // An anchor left empty is removed, and its container goes too if nothing else remains in it.
    if (anchor.parent() && dialect.isEmptyText(anchor)) {
        pugi::xml_node container = anchor.parent();
        container.remove_child(anchor);
        dialect.removeIfEmpty(container);
    }
}

// Collects pugixml's output in memory so the package can store it as one entry.
struct StringWriter final : pugi::xml_writer
{
    std::string data;
    void write(const void *bytes, size_t size) override { data.append(static_cast<const char *>(bytes), size); }
};

// The target of the package's officeDocument relationship.
std::string wordMainPart(const QByteArray &rels)
{
    pugi::xml_document doc;
    if (doc.load_buffer(rels.constData(), std::size_t(rels.size()))) {
        for (pugi::xml_node r : doc.document_element().children()) {
            const std::string_view type = r.attribute("Type").value();
            // The Relationship element is matched by its local name, so a prefixed element counts
            // as well.
            if (detail::localName(r.name()) != "Relationship" || !type.ends_with("/officeDocument")) continue;
            std::string_view target = r.attribute("Target").value();
            // Zip entry names carry no leading slash. Example: "/word/document2.xml" becomes
            // "word/document2.xml".
            while (target.starts_with('/') || target.starts_with("./"))
                target.remove_prefix(target.starts_with('/') ? 1 : 2);
            if (!target.empty()) return std::string(target);
        }
    }
    // Used when the relationships are missing or unparsable, or name no officeDocument target.
    return "word/document.xml";
}

} // namespace

// The package keeps the template's bytes for saveAs, and the dialect is built over `xml`. Members
// are destroyed in reverse order, so the dialect goes before the tree.
struct Document::Impl
{
    QString templatePath;
    Format format = Format::Docx;
    std::unique_ptr<detail::ZipPackage> package;
    std::string mainPart;
    pugi::xml_document xml;
    std::unique_ptr<Dialect> dialect;
};

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;

// Impl is assigned to d only at the very end, after close(), so any throw leaves the document
// closed.
void Document::open(const QString &templatePath)
{
    close();
    auto impl = std::make_unique<Impl>();
    impl->templatePath = templatePath;
    const QString shown = nativePath(templatePath);

    QFile file(templatePath);
    if (!QFileInfo(templatePath).isFile())
        throw Error(QStringLiteral("O arquivo \"%1\" não foi encontrado.").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(shown, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > kMaxTemplateFile)
        throw Error(QStringLiteral("O arquivo \"%1\" é grande demais para um modelo de documento (%2 MB; o limite é "
                                   "%3 MB).")
                            .arg(shown)
                            .arg(file.size() / (1024 * 1024))
                            .arg(kMaxTemplateFile / (1024 * 1024)));
    impl->package = std::make_unique<detail::ZipPackage>(file.readAll(), shown);
    file.close();

    // A mimetype entry means ODF, and it must name ODF text. Any other ODF type, such as a
    // spreadsheet, is rejected.
    if (const auto mimetype = impl->package->read("mimetype", kMaxSmallPart)) {
        if (!mimetype->startsWith("application/vnd.oasis.opendocument.text")) throw Error(notATextDocument(shown));
        impl->format = Format::Odt;
        impl->mainPart = "content.xml";
    } else if (impl->package->contains("[Content_Types].xml")) {
        impl->format = Format::Docx;
        impl->mainPart = wordMainPart(impl->package->read("_rels/.rels", kMaxSmallPart).value_or(QByteArray()));
    } else {
        throw Error(notATextDocument(shown));
    }

    const auto main = impl->package->read(impl->mainPart, kMaxMainPart);
    if (!main) throw Error(notATextDocument(shown));
    // parse_ws_pcdata keeps whitespace-only text nodes, so a run holding only spaces survives the
    // round trip. parse_full keeps the declaration and the other non-element nodes.
    const pugi::xml_parse_result parsed = impl->xml.load_buffer(main->constData(), std::size_t(main->size()),
                                                                pugi::parse_full | pugi::parse_ws_pcdata);
    if (!parsed)
        throw Error(QStringLiteral("O arquivo \"%1\" está danificado: %2 em %3 (posição %4).")
                            .arg(shown, QString::fromUtf8(parsed.description()), QString::fromStdString(impl->mainPart))
                            .arg(parsed.offset));
    // The dialect's paragraph walk recurses once per element, so depth is bounded before it runs.
    if (depthOf(impl->xml) > kMaxDepth)
        throw Error(QStringLiteral("O arquivo \"%1\" está danificado: elementos aninhados em mais de %2 níveis em %3.")
                            .arg(shown)
                            .arg(kMaxDepth)
                            .arg(QString::fromStdString(impl->mainPart)));
    // Saved as UTF-8 whatever it was read as.
    for (pugi::xml_node n : impl->xml.children())
        if (n.type() == pugi::node_declaration && n.attribute("encoding")) n.attribute("encoding").set_value("UTF-8");

    impl->dialect =
            impl->format == Format::Odt ? detail::makeOdfDialect(impl->xml) : detail::makeWordDialect(impl->xml);
    if (!impl->dialect) throw Error(notATextDocument(shown));
    d = std::move(impl);
}

bool Document::isOpen() const
{
    return d != nullptr;
}

Format Document::format() const
{
    // Docx is also what a closed document reports.
    return d ? d->format : Format::Docx;
}

QString Document::templatePath() const
{
    return d ? d->templatePath : QString();
}

bool Document::replaceFirst(const QString &placeholder, const QString &value)
{
    if (!d) throw Error(QStringLiteral("Nenhum documento aberto."));
    // Marks stand for non-text objects, so a placeholder containing one can never match.
    if (placeholder.isEmpty() || placeholder.contains(QChar(detail::kObjectMark))) return false;
    const QString cleaned = cleanValue(value);
    // The visitor returns true after the first replacement, which stops the walk; the walk's
    // result is the return value.
    return d->dialect->forEachParagraph([&](pugi::xml_node paragraph) {
        const ParagraphText text = d->dialect->collect(paragraph);
        const qsizetype at = text.text.indexOf(placeholder);
        if (at < 0) return false;
        replaceInParagraph(*d->dialect, paragraph, text, at, at + placeholder.size(), cleaned);
        return true;
    });
}

void Document::saveAs(const QString &outputPath)
{
    if (!d) throw Error(QStringLiteral("Nenhum documento aberto."));
    StringWriter writer;
    // format_raw adds no indentation, so no whitespace is inserted between runs.
    d->xml.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    d->package->saveWithEntryReplaced(outputPath, d->mainPart, QByteArray::fromStdString(writer.data));
}

void Document::close()
{
    d.reset();
}

} // namespace docfill
