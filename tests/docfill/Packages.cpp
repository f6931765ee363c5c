/*
 * Builds small DOCX and ODT packages for the tests and inspects saved results with libzip and
 * pugixml only. docxEntries and odtEntries wrap a caller's body in a full package: a main part,
 * styles, a header or master page, notes or comments, and a stored picture. writeZip writes those
 * entries in order, and readZip and entryData open a saved package again. paragraphTexts and
 * formattingOf read the main-part XML the way a reader would see it. Parse and lookup failures are
 * reported with EXPECT or ADD_FAILURE and return empty or marker values, so the calling test keeps
 * running; libzip errors in writeZip stop it through ASSERT.
 */
#include "Packages.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <sstream>
#include <stdexcept>

namespace docfill::test {

namespace {

// Namespace declarations pasted into each DOCX part's root element, so the prefixes used in
// bodies, text boxes and ids resolve when the output is parsed.
const char *kWordNamespaces = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                              R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
                              R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                              R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" )"
                              R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                              R"(xmlns:v="urn:schemas-microsoft-com:vml" )"
                              R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")";

// Namespace declarations and the office:version attribute for the ODF roots; the dc prefix is used
// by change-info and annotation markup in test bodies.
const char *kOdfNamespaces = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                             R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
                             R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
                             R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
                             R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
                             R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
                             R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
                             R"(xmlns:xlink="http://www.w3.org/1999/xlink" )"
                             R"(xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3")";

// Every XML part is stored as UTF-8, which the XML declarations in the parts also state.
QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// Not a real picture: bytes that compress badly and must come back unchanged.
QByteArray pictureBytes()
{
    // Starts with the eight-byte PNG signature and then appends 24000 pseudorandom bytes from a
    // fixed seed, so the content is the same on every run.
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    quint32 x = 2463534242u;
    for (int i = 0; i < 24000; ++i) {
        // Each shift-and-xor round mixes the 32-bit state; only its low byte is kept per step.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b.append(char(x & 0xff));
    }
    return b;
}

// parse_ws_pcdata keeps text nodes made only of blanks, which the ODF blank rules in
// paragraphTexts depend on.
pugi::xml_document parse(const QByteArray &xml)
{
    pugi::xml_document doc;
    const auto result =
            doc.load_buffer(xml.constData(), std::size_t(xml.size()), pugi::parse_full | pugi::parse_ws_pcdata);
    // EXPECT rather than ASSERT: on a parse error the test is marked failed, but the possibly
    // empty document is still returned so the caller can go on.
    EXPECT_TRUE(result) << "output XML does not parse: " << result.description() << " at " << result.offset;
    return doc;
}

} // namespace

// Any format other than Docx is named odt.
const char *formatName(Format format)
{
    return format == Format::Docx ? "docx" : "odt";
}

// Entries are added in the given order, so a caller that needs mimetype first in an ODT package
// must list it first. Names ending in '/' become directory entries, and their data and stored flag
// are ignored.
void writeZip(const QString &path, const std::vector<Entry> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path instead of adding to it.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr) << "zip_open " << error;
    // The sources read from these buffers when the archive is closed.
    std::vector<QByteArray> keep;
    // The reservation means push_back never reallocates the vector while earlier sources still
    // point into its arrays.
    keep.reserve(entries.size());
    for (const Entry &e : entries) {
        if (e.name.ends_with('/')) {
            ASSERT_GE(zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
            continue;
        }
        // zip_source_buffer with freep 0 does not take ownership, so each array must stay alive
        // until zip_close reads it.
        keep.push_back(e.data);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(z);
        // Stored entries are written uncompressed, and all others are deflated.
        zip_set_file_compression(z, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is written here, and only here do the buffer sources get read.
    ASSERT_EQ(zip_close(z), 0);
}

// Reads every entry fully into memory along with its compression method, compressed size and CRC,
// so tests can check how the package was written and not only its content.
std::vector<StoredEntry> readZip(const QString &path)
{
    std::vector<StoredEntry> out;
    int error = 0;
    // ZIP_CHECKCONS makes libzip run consistency checks on the archive as it opens, so a badly
    // written package fails here.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        ADD_FAILURE() << "not a readable zip: " << path.toStdString() << " (" << error << ")";
        return out;
    }
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The data array is sized from the stat, and zip_fread then fills it; a short read is
        // reported with the entry name.
        StoredEntry e {st.name, QByteArray(qsizetype(st.size), '\0'), st.comp_method, st.comp_size, st.crc};
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(f, e.data.data(), st.size), zip_int64_t(st.size)) << st.name;
        zip_fclose(f);
        out.push_back(std::move(e));
    }
    // zip_discard closes the read-only archive without writing anything.
    zip_discard(z);
    return out;
}

// Reopens and reads the whole archive on each call and returns the first entry whose name matches
// exactly. A missing entry fails the test and yields an empty array.
QByteArray entryData(const QString &path, const std::string &name)
{
    for (const StoredEntry &e : readZip(path))
        if (e.name == name) return e.data;
    ADD_FAILURE() << "no entry " << name << " in " << path.toStdString();
    return {};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The main part, header, footnote and comment each hold the escaped placeholder text, so tests can
// tell whether text outside the main part was touched. The picture is stored and reached through
// relationship rId5.
std::vector<Entry> docxEntries(const QString &body)
{
    // The two-argument arg fills %1 and %2 in one pass, so a body that itself contains %1 is not
    // substituted again.
    const QString document = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                            "\n<w:document %1><w:body>%2<w:sectPr><w:pgSz w:w=\"11906\" "
                                            "w:h=\"16838\"/></w:sectPr></w:body></w:document>")
                                     .arg(QString::fromLatin1(kWordNamespaces), body);
    // The content types cover every part listed below, with png as a default extension for the
    // picture.
    const QByteArray contentTypes =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            "\n"
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)"
            R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
            R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
            R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
            R"(<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>)"
            R"(<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>)"
            R"(</Types>)";
    const QByteArray rels =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            "\n"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
            R"(</Relationships>)";
    // Relationships rId1 to rId5 tie the styles, header, footnotes, comments and picture to the
    // main part; the test bodies use ids outside this range.
    const QByteArray documentRels =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            "\n"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>)"
            R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>)"
            R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)"
            R"(</Relationships>)";
    const QString w = QString::fromLatin1(kWordNamespaces);
    const QString styles = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                          "\n<w:styles %1><w:style w:type=\"paragraph\" w:styleId=\"Normal\">"
                                          "<w:name w:val=\"Normal\"/></w:style></w:styles>")
                                   .arg(w);
    // The header, footnote and comment parts have no XML declaration, which is optional.
    const QString header = QStringLiteral("<w:hdr %1><w:p><w:r><w:t>&lt;NOME&gt;</w:t></w:r></w:p></w:hdr>").arg(w);
    const QString footnotes =
            QStringLiteral("<w:footnotes %1><w:footnote w:id=\"1\"><w:p><w:r><w:t>&lt;NOME&gt;</w:t></w:r></w:p>"
                           "</w:footnote></w:footnotes>")
                    .arg(w);
    const QString comments =
            QStringLiteral("<w:comments %1><w:comment w:id=\"0\" w:author=\"x\"><w:p><w:r><w:t>&lt;NOME&gt;</w:t>"
                           "</w:r></w:p></w:comment></w:comments>")
                    .arg(w);
    // The picture is the only stored entry; all XML parts are deflated.
    return {
            {"[Content_Types].xml", contentTypes},
            {"_rels/.rels", rels},
            {"word/document.xml", utf8(document)},
            {"word/_rels/document.xml.rels", documentRels},
            {"word/styles.xml", utf8(styles)},
            {"word/header1.xml", utf8(header)},
            {"word/footnotes.xml", utf8(footnotes)},
            {"word/comments.xml", utf8(comments)},
            {"word/media/image1.png", pictureBytes(), true},
    };
}

// Automatic style T1 is bold and is the span style the tests expect to see on values, and the
// master page header holds a placeholder outside content.xml.
std::vector<Entry> odtEntries(const QString &body)
{
    const QString ns = QString::fromLatin1(kOdfNamespaces);
    const QString content =
            QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                           "\n<office:document-content %1><office:automatic-styles>"
                           "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
                           "fo:font-weight=\"bold\"/></style:style></office:automatic-styles>"
                           "<office:body><office:text>%2</office:text></office:body></office:document-content>")
                    .arg(ns, body);
    // The header text sits in styles.xml, not in content.xml, so a search limited to the main text
    // cannot reach it.
    const QString styles = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                          "\n<office:document-styles %1><office:master-styles><style:master-page "
                                          "style:name=\"Standard\"><style:header><text:p>&lt;NOME&gt;</text:p>"
                                          "</style:header></style:master-page></office:master-styles>"
                                          "</office:document-styles>")
                                   .arg(ns);
    // The manifest lists the root, both XML parts and the picture.
    const QByteArray manifest =
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            "\n"
            R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
            R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
            R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
            R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)"
            R"(<manifest:file-entry manifest:full-path="Pictures/image1.png" manifest:media-type="image/png"/>)"
            R"(</manifest:manifest>)";
    // mimetype comes first and is stored uncompressed, as the ODF packaging rules require. The
    // directory entry exercises the '/' branch of writeZip.
    return {
            {"mimetype", "application/vnd.oasis.opendocument.text", true},
            {"content.xml", utf8(content)},
            {"styles.xml", utf8(styles)},
            {"Configurations2/toolbar/", {}, true}, // as word processors write them
            {"Pictures/image1.png", pictureBytes(), true},
            {"META-INF/manifest.xml", manifest},
    };
}

// Every format other than Docx gets the ODT package.
std::vector<Entry> packageEntries(Format format, const QString &body)
{
    return format == Format::Docx ? docxEntries(body) : odtEntries(body);
}

// The name of the part that holds the body, which is the XML that paragraphTexts and formattingOf
// take.
QString mainPartName(Format format)
{
    return format == Format::Docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml");
}

// For DOCX, each paragraph's text is built from w:t text, w:tab and w:br in document order. For
// ODT, a recursive walk applies the blank rules. Paragraphs in table cells count, while text
// boxes, notes, annotations and tracked deletions do not.
QStringList paragraphTexts(Format format, const QByteArray &xml)
{
    const pugi::xml_document doc = parse(xml);
    QStringList out;
    if (format == Format::Docx) {
        // Table-cell paragraphs are included by the descendant axis, and paragraphs inside
        // text-box content are left out, which also skips the fallback copy of a box.
        for (const pugi::xpath_node &p : doc.select_nodes("//w:body//w:p[not(ancestor::w:txbxContent)]")) {
            // A w:tab inside w:pPr is a tab stop definition, not a tab character, so it is
            // excluded; w:delText is never matched, so deleted text does not show.
            pugi::xpath_node_set parts =
                    p.node().select_nodes(".//w:t[not(ancestor::w:txbxContent)] | .//w:tab[not(ancestor::w:pPr) and "
                                          "not(ancestor::w:txbxContent)]"
                                          " | .//w:br[not(ancestor::w:txbxContent)]");
            // The union of three paths is not guaranteed to come back in document order, so it is
            // sorted before the pieces are joined.
            parts.sort();
            QString text;
            for (const pugi::xpath_node &part : parts) {
                const std::string_view name = part.node().name();
                // For example, <w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/> gives "a\tb\n".
                text += name == "w:t" ? QString::fromUtf8(part.node().child_value())
                                      : (name == "w:tab" ? QStringLiteral("\t") : QStringLiteral("\n"));
            }
            out << text;
        }
        return out;
    }
    // ODF: character data collapses runs of blanks to one and drops blanks at
    // the start of a paragraph; text:s and text:tab always count.
    std::function<void(pugi::xml_node, QString &, bool &)> walk = [&](pugi::xml_node n, QString &text,
                                                                      bool &afterBlank) {
        // afterBlank carries across nested elements, so a blank at the end of one span and another
        // at the start of the next give a single blank.
        for (pugi::xml_node c : n.children()) {
            const std::string_view name = c.name();
            if (c.type() == pugi::node_pcdata) {
                for (QChar ch : QString::fromUtf8(c.value())) {
                    // For example, the text "  a   b " with afterBlank starting true gives "a b ":
                    // leading blanks vanish, inner runs collapse, and one trailing blank stays.
                    if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r') {
                        if (!afterBlank) text += u' ';
                        afterBlank = true;
                    } else {
                        text += ch;
                        afterBlank = false;
                    }
                }
            } else if (name == "text:s") {
                // text:c gives the count of blanks and defaults to 1; afterBlank is set, so a
                // blank in the text node that follows is dropped.
                text += QString(c.attribute("text:c").as_int(1), u' ');
                afterBlank = true;
            } else if (name == "text:tab") {
                text += u'\t';
                afterBlank = true;
            } else if (name == "text:line-break") {
                text += u'\n';
                afterBlank = true;
            } else if (name == "text:note" || name == "office:annotation" || name.starts_with("draw:")) {
                // Notes, annotations and any draw: element such as a frame holding a text box add
                // nothing to the paragraph's text.
                continue;
            } else {
                // Spans, links, bookmarks and change marks are walked into, so their text joins
                // the paragraph.
                walk(c, text, afterBlank);
            }
        }
    };
    // The same exclusions as the walk apply here, so paragraphs inside frames, notes, annotations
    // and tracked deletions are not listed as paragraphs of their own.
    for (const pugi::xpath_node &p :
         doc.select_nodes("//office:text//*[(self::text:p or self::text:h) and not(ancestor::draw:frame) and "
                          "not(ancestor::text:note) and not(ancestor::office:annotation) and "
                          "not(ancestor::text:tracked-changes)]")) {
        QString text;
        // Starting at true drops blanks at the very start of each paragraph.
        bool afterBlank = true;
        walk(p.node(), text, afterBlank);
        out << text;
    }
    return out;
}

// Looks only at the first text node, in document order, that contains the whole text; text split
// over several nodes is not found, which fails the test.
QString formattingOf(Format format, const QByteArray &xml, const QString &text)
{
    const pugi::xml_document doc = parse(xml);
    if (format == Format::Docx) {
        for (const pugi::xpath_node &t : doc.select_nodes("//w:t")) {
            if (!QString::fromUtf8(t.node().child_value()).contains(text)) continue;
            std::ostringstream props;
            // A run without w:rPr gives an empty node with no children, so the result is "".
            for (pugi::xml_node c : t.node().parent().child("w:rPr").children())
                c.print(props, "", pugi::format_raw);
            // Every blank is removed from the printed XML, including those between an element name
            // and its attributes, so expected values are written with no blanks, for example
            // <w:b/>.
            return QString::fromStdString(props.str()).remove(u' ');
        }
    } else {
        // Takes text nodes at any depth under office:text, including those inside spans and links.
        for (const pugi::xpath_node &t : doc.select_nodes("//office:text//text()")) {
            if (!QString::fromUtf8(t.node().value()).contains(text)) continue;
            const pugi::xml_node parent = t.node().parent();
            // Only the direct parent is checked, so text in nested spans reports the innermost
            // span's style, and text directly in a paragraph or link gives "".
            return std::string_view(parent.name()) == "text:span"
                           ? QString::fromUtf8(parent.attribute("text:style-name").value())
                           : QString();
        }
    }
    // The marker string makes a following equality check fail visibly as well.
    ADD_FAILURE() << "text not found: " << text.toStdString();
    return QStringLiteral("<not found>");
}

} // namespace docfill::test
