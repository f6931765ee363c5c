// The package around the main part, and what happens with bad files.

#include "Fixture.h"

#include "docfill/Error.h"

#include <QDir>

#include <zip.h>

namespace docfill::test {
namespace {

// Runs each package test once for .docx and once for .odt.
class Package : public FillFixture, public ::testing::TestWithParam<Format>
{ };

// Saving rewrites only the main part. Every other entry keeps its order, bytes, compression
// method, compressed size and CRC.
TEST_P(Package, EverythingButTheMainPartIsCopiedUnchanged)
{
    const Format f = GetParam();
    const QString in = writeTemplate(f, para(f, "&lt;NOME&gt;"));
    Document doc;
    doc.open(in);
    ASSERT_TRUE(doc.replaceFirst("<NOME>", "Ana"));
    doc.saveAs(path("saida"));

    const auto before = readZip(in);
    const auto after = readZip(path("saida"));
    ASSERT_EQ(after.size(), before.size());
    const std::string main = mainPartName(f).toStdString();
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].name, before[i].name) << "entry order";
        if (before[i].name == main) {
            EXPECT_NE(after[i].data, before[i].data);
            continue;
        }
        EXPECT_EQ(after[i].data, before[i].data);
        EXPECT_EQ(after[i].method, before[i].method);
        EXPECT_EQ(after[i].compressedSize, before[i].compressedSize);
        EXPECT_EQ(after[i].crc, before[i].crc);
    }
    if (f == Format::Odt) {
        // Offset 30 is the size of a zip local file header before the name. The 47 bytes are the
        // 8-byte name "mimetype" plus the 39-byte media type, so the entry must be first, stored
        // and without an extra field.
        EXPECT_EQ(after.front().name, "mimetype");
        EXPECT_EQ(after.front().method, ZIP_CM_STORE);
        // Readers identify the package by these bytes at a fixed offset.
        EXPECT_EQ(readFile(path("saida")).mid(30, 47), "mimetypeapplication/vnd.oasis.opendocument.text");
    }
}

// Saving over an existing file with accented folder and file names must replace it. Only the
// output may be left in that folder; hidden files are listed too, so a leftover temporary file
// would fail the check.
TEST_P(Package, OutputReplacesAnExistingFileAndAcceptsAccentedNames)
{
    const Format f = GetParam();
    ASSERT_TRUE(QDir(dir.path()).mkdir("Contratos São João"));
    const QString out = path("Contratos São João/57 ação");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("versão anterior");
    old.close();
    Document doc;
    doc.open(writeTemplate(f, para(f, "&lt;NOME&gt;"), "modelo de contrato ção"));
    doc.replaceFirst("<NOME>", "Ana");
    doc.saveAs(out);
    EXPECT_EQ(paragraphTexts(f, entryData(out, mainPartName(f).toStdString())), QStringList {"Ana"});
    EXPECT_EQ(QDir(path("Contratos São João")).entryList(QDir::Files | QDir::Hidden), QStringList {"57 ação"});
}

// Test names end with each format's name.
INSTANTIATE_TEST_SUITE_P(Formats, Package, ::testing::Values(Format::Docx, Format::Odt), FormatParamName());

// ------------------------------------------------ bad templates

class BadTemplate : public FillFixture, public ::testing::Test
{ };

// Every kind of bad file must throw an Error naming the file and leave the Document closed.
TEST_F(BadTemplate, IsRefusedWithTheFileNamed)
{
    // A complete, valid .docx. Its first half becomes the truncated case.
    const QByteArray good = [&] {
        writeZip(path("bom.docx"), docxEntries(para(Format::Docx, "&lt;NOME&gt;")));
        return readFile(path("bom.docx"));
    }();
    // The usual .docx entries with word/document.xml replaced by xml. stored writes that entry
    // uncompressed.
    auto withDocument = [](const QByteArray &xml, bool stored = false) {
        std::vector<Entry> entries = docxEntries({});
        for (Entry &e : entries)
            if (e.name == "word/document.xml") {
                e.data = xml;
                e.stored = stored;
            }
        return entries;
    };
    // A stored document part with one byte changed: only the checksum tells.
    writeZip(path("crc.docx"), withDocument(docxEntries(para(Format::Docx, "&lt;NOME&gt;"))[2].data, true));
    // A stored part keeps its bytes verbatim in the file. Changing the first byte of NOME keeps
    // the zip readable, and only the CRC no longer matches.
    QByteArray crc = readFile(path("crc.docx"));
    crc[crc.indexOf("NOME")] = 'X';

    struct Case
    {
        const char *name;
        // When zip is empty, the bytes in raw are written as they are.
        std::vector<Entry> zip; // written as a zip when not empty
        QByteArray raw; // written as it is otherwise
    };
    // An empty file, text, a truncated zip, a bad CRC, no main part, broken XML, a foreign root
    // element, a document without a body, a spreadsheet package, and an ODT whose body holds a
    // spreadsheet.
    std::vector<Case> cases {
            {"vazio.docx", {}, QByteArray("")},
            {"texto.docx", {}, QByteArray("isto não é um documento")},
            {"cortado.docx", {}, good.left(good.size() / 2)},
            {"crc.docx", {}, crc},
            {"sem-documento.docx", {{"leiame.txt", "nada"}}, {}},
            {"xml-quebrado.docx", withDocument("<w:document><w:body><w:p>"), {}},
            {"planilha.docx", withDocument(R"(<x:workbook xmlns:x="urn:x"/>)"), {}},
            {"sem-body.docx",
             withDocument(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"),
             {}},
            {"planilha.ods",
             {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
              {"content.xml", "<office:document-content/>"}},
             {}},
            {"sem-texto.odt",
             {{"mimetype", "application/vnd.oasis.opendocument.text", true},
              {"content.xml",
               R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
               R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body>)"
               R"(<office:spreadsheet/></office:body></office:document-content>)"}},
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        if (!c.zip.empty()) {
            writeZip(file, c.zip);
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.raw);
        }
        Document doc;
        try {
            doc.open(file);
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.name))) << e.what();
        }
        EXPECT_FALSE(doc.isOpen());
    }

    // A missing path and a folder are both refused, with the path in native separators.
    for (const QString &missing : {path("nao-existe.docx"), dir.path()}) {
        Document doc;
        try {
            doc.open(missing);
            ADD_FAILURE() << "opened " << missing.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(missing))) << e.what();
        }
    }
}

TEST_F(BadTemplate, UnwritableOutputLeavesNoFile)
{
    Document doc;
    doc.open(writeTemplate(Format::Docx, para(Format::Docx, "&lt;NOME&gt;")));
    doc.replaceFirst("<NOME>", "Ana");

    QDir(dir.path()).mkdir("pasta");
    QFile plain(path("arquivo"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    auto listing = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList before = listing();

    // Three paths that cannot take the output: one in a missing folder, one under a plain file,
    // and an existing folder itself.
    for (const QString &target : {path("nao-existe/57.docx"), path("arquivo/57.docx"), path("pasta")}) {
        SCOPED_TRACE(target.toStdString());
        try {
            doc.saveAs(target);
            ADD_FAILURE() << "saved";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(target))) << e.what();
        }
        // A failed save must leave no partial or temporary file, in the temporary folder or inside
        // pasta.
        EXPECT_EQ(listing(), before);
        EXPECT_TRUE(QDir(path("pasta")).isEmpty());
    }
    EXPECT_TRUE(doc.isOpen()) << "the filled document is still there to be saved elsewhere";
    // The same filled document saves afterwards to a valid path, with its content intact.
    doc.saveAs(path("pasta/57.docx"));
    EXPECT_EQ(paragraphTexts(Format::Docx, entryData(path("pasta/57.docx"), "word/document.xml")), QStringList {"Ana"});
}

} // namespace
} // namespace docfill::test
