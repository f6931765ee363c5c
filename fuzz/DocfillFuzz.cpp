// The contract filler on damaged templates. Two targets share this file:
//   fuzz_docfill_package  the input is the template file itself (zip bytes);
//   fuzz_docfill_xml      the input is the main part of a well-formed DOCX or
//                         ODT package: first byte the format, then the body
//                         (or, with bit 1 set, the whole part), a 0 byte, the
//                         placeholder, a 0 byte, the value.
// Anything may be refused with docfill::Error; nothing may crash, and a
// document that was saved must open again.
#include "FuzzSupport.h"

#include "docfill/Document.h"
#include "docfill/Error.h"

#include <QList>

#include <zip.h>

#include <cstdint>

namespace {

// After the input's own placeholder, fill tries each of these in turn.
const QString kPlaceholders[] = {QStringLiteral("<NOME>"), QStringLiteral("<CPF>"), QStringLiteral("<DATA>"),
                                 QStringLiteral("<BENEFICIARIOS>")};

// Replaces the first match of the given placeholder, then of each known one with text holding a
// carriage return, a tab and runs of spaces. It then saves to a per-process scratch file and
// reopens it. A failed reopen aborts; a docfill::Error from replacing or saving goes up to the
// caller.
void fill(docfill::Document &doc, const QString &placeholder, const QString &value)
{
    doc.replaceFirst(placeholder, value);
    for (const QString &p : kPlaceholders)
        doc.replaceFirst(p, QStringLiteral("Maria José\r  segunda linha\tcoluna"));
    // Static, so the path is built once per process and each input overwrites the same file.
    static const QString out = fuzz::scratchPath("out.docx");
    doc.saveAs(out);
    docfill::Document again;
    try {
        again.open(out);
    } catch (const docfill::Error &e) {
        fuzz::fail("saved document does not open", e.message());
    }
}

#ifdef VELMORA_FUZZ_XML

// Builds a zip in memory. zip_source_keep adds a reference so the buffer outlives zip_close, which
// writes the archive into it; the buffer is then reopened and read out whole. ZIP_FL_OVERWRITE
// means a repeated name keeps only its last entry.
QByteArray zipOf(const QList<QPair<const char *, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto &[name, data] : entries) {
        // With freep 0, libzip neither copies nor frees the data, so each QByteArray must stay
        // alive until zip_close; the caller's list outlives this function.
        zip_source_t *s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0); // cheaper; the filler does not care
    }
    if (zip_close(archive) != 0) fuzz::fail("zip_close");
    zip_source_open(buffer);
    // Seeks to the end and asks for the position to learn the size, then goes back to the start to
    // read.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// An ODT package gets a mimetype entry and content.xml. A DOCX package gets a bare content-types
// part plus a relationship pointing at word/document.xml.
QByteArray package(bool odt, const QByteArray &mainPart)
{
    if (odt) return zipOf({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", mainPart}});
    return zipOf(
            {{"[Content_Types].xml",
              R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
             {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                             R"(relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
             {"word/document.xml", mainPart}});
}

// Puts the fuzzed body inside the root and body elements, with the namespace declarations of the
// chosen format.
QByteArray wrap(bool odt, const QByteArray &body)
{
    if (odt)
        return R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
               R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
               R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"><office:body><office:text>)" +
               body + "</office:text></office:body></office:document-content>";
    return R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
           R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>)" +
           body + "</w:body></w:document>";
}

#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so one template file per process is reused for every input.
    static const QString path = fuzz::scratchPath("template");
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString placeholder = QStringLiteral("<NOME>");
    QString value = QStringLiteral("José da Silva");
#ifdef VELMORA_FUZZ_XML
    if (bytes.isEmpty()) return 0;
    // Bit 0 of mode picks ODT, and bit 1 takes part 0 as the whole main part instead of wrapping
    // it; e.g. mode 3 is an unwrapped ODT part. A missing placeholder or value part keeps the
    // default above.
    const char mode = bytes.at(0);
    const QList<QByteArray> parts = bytes.mid(1).split('\0');
    if (parts.size() > 1) placeholder = QString::fromUtf8(parts[1]);
    if (parts.size() > 2) value = QString::fromUtf8(parts[2]);
    const bool odt = mode & 1;
    bytes = package(odt, (mode & 2) ? parts[0] : wrap(odt, parts[0]));
#endif
    fuzz::writeFile(path, bytes);
    docfill::Document doc;
    try {
        // A template refused on open must come with a message, and nothing more is tried on it.
        doc.open(path);
    } catch (const docfill::Error &e) {
        fuzz::check(!e.message().isEmpty(), "refusal without a message");
        return 0;
    }
    try {
        // Errors during filling are allowed if they carry a message; a saved file that will not
        // reopen aborts inside fill.
        fill(doc, placeholder, value);
    } catch (const docfill::Error &e) {
        fuzz::check(!e.message().isEmpty(), "refusal without a message");
    }
    return 0;
}
