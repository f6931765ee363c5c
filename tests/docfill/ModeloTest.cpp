// The contract template shipped with the program, and the same contract as
// LibreOffice writes it back (its own styles, spans and package layout).

#include "Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace docfill::test {
namespace {

// Resolves relative against VELMORA_SOURCE_DIR from the environment, or against the folder fixed
// at build time when that variable is unset.
QString sourceFile(const QString &relative)
{
    return QDir(qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(VELMORA_SOURCE_DIR_FALLBACK)))
            .filePath(relative);
}

// The contract's placeholders in the order the contract window replaces them.
const QStringList kFields {"<NRCONTRATO>", "<NOME>", "<ENDERECO>", "<BAIRRO>",  "<CIDADE>",      "<UF>",       "<FONE>",
                           "<RG>",         "<CPF>",  "<NATURAL>",  "<DATANAS>", "<ESTADOCIVIL>", "<PROFISSAO>"};

// Pads the three columns to 40, 26 and 16 characters, giving 82 per line. The columns line up only
// in a fixed-pitch font, which the next test checks the template uses. leftJustified does not cut
// longer text by default.
QString beneficiaryLine(const QString &name, const QString &relation, const QString &birth)
{
    return name.leftJustified(40) + relation.leftJustified(26) + birth.leftJustified(16);
}

class Modelo : public FillFixture, public ::testing::Test
{ };

// The shipped template must hold <NOME> twice and every other field and <LINHA1> once. <LINHA1>
// must be a paragraph of its own. <LINHA2> must not appear, because each filled line brings the
// next placeholder with it.
TEST_F(Modelo, HoldsEveryPlaceholderWithTheLinesInAFixedPitchFont)
{
    const QString modelo = sourceFile("resources/Modelo.docx");
    const QByteArray original = entryData(modelo, "word/document.xml");
    const QStringList texts = paragraphTexts(Format::Docx, original);
    const QString all = texts.join('\n');
    for (const QString &field : kFields + QStringList {"<LINHA1>"})
        EXPECT_EQ(all.count(field), field == "<NOME>" ? 2 : 1) << field.toStdString();
    EXPECT_EQ(texts.count("<LINHA1>"), 1) << "the first line placeholder is a paragraph of its own";
    EXPECT_FALSE(all.contains("<LINHA2>"));

    const QByteArray styles = entryData(modelo, "word/styles.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(original.constData(), std::size_t(original.size())));
    pugi::xml_document styleDoc;
    ASSERT_TRUE(styleDoc.load_buffer(styles.constData(), std::size_t(styles.size())));
    // Finds the paragraph whose run text is exactly <LINHA1>. Its style id is then looked up in
    // styles.xml, and the ASCII font of that style must be a monospace one.
    const pugi::xml_node line = doc.select_node("//w:p[w:r/w:t='<LINHA1>']").node();
    const std::string style = line.child("w:pPr").child("w:pStyle").attribute("w:val").value();
    const std::string font = styleDoc.select_node(("//w:style[@w:styleId='" + style + "']/w:rPr/w:rFonts").c_str())
                                     .node()
                                     .attribute("w:ascii")
                                     .value();
    EXPECT_TRUE(font == "Liberation Mono" || font == "DejaVu Sans Mono" || font == "Courier New") << font;
}

// The build must copy Modelo.docx byte for byte next to the test programs and create the Contratos
// folder there.
TEST_F(Modelo, BuildPlacesItBesideThePrograms)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    EXPECT_EQ(readFile(programDir.filePath("Modelo.docx")), readFile(sourceFile("resources/Modelo.docx")));
    EXPECT_TRUE(QFileInfo(programDir.filePath("Contratos")).isDir());
}

struct ContractTemplate
{
    // Becomes the test's name suffix.
    const char *name;
    const char *path; // from the source folder
    Format format;
};

class FillContract : public FillFixture, public ::testing::TestWithParam<ContractTemplate>
{ };

TEST_P(FillContract, EveryPlaceholderIsFilledAndTheLinesFollowEachOther)
{
    const ContractTemplate &t = GetParam();
    const QStringList lines {beneficiaryLine("José Carlos de Souza", "Cônjuge", "03/09/1972"),
                             beneficiaryLine("Ana Beatriz Souza", "Filha", "21/05/2001"),
                             beneficiaryLine("Pedro Henrique Souza", "Filho", "30/10/2006")};
    Document doc;
    doc.open(sourceFile(t.path));
    ASSERT_EQ(doc.format(), t.format);
    for (const QString &field : kFields)
        EXPECT_TRUE(doc.replaceFirst(field, "Valor de " + field.mid(1, field.size() - 2) + " & cia"))
                << field.toStdString();
    // Each line is filled with its text plus "\r<LINHAn+1>", except the last. For example, n = 1
    // writes lines[0] + "\r<LINHA2>". The \r must start a new paragraph, since the three lines are
    // expected as consecutive paragraphs.
    for (qsizetype n = 1; n <= lines.size(); ++n) {
        const QString next = n < lines.size() ? QStringLiteral("\r<LINHA%1>").arg(n + 1) : QString();
        EXPECT_TRUE(doc.replaceFirst(QStringLiteral("<LINHA%1>").arg(n), lines[n - 1] + next)) << n;
    }
    // <NOME> occurs twice, so a second replacement must find the other one.
    EXPECT_TRUE(doc.replaceFirst("<NOME>", "Maria Souza"));
    // Every field is now used up: a further replaceFirst finds nothing and returns false.
    for (const QString &field : kFields)
        EXPECT_FALSE(doc.replaceFirst(field, "de novo")) << field.toStdString();
    const QString out = path(QStringLiteral("57.") + (t.format == Format::Docx ? "docx" : "odt"));
    doc.saveAs(out);

    const QStringList result = paragraphTexts(t.format, entryData(out, mainPartName(t.format).toStdString()));
    const qsizetype first = result.indexOf(lines[0]);
    ASSERT_GE(first, 0) << result.join('\n').toStdString();
    EXPECT_EQ(result.mid(first, 3), lines);
    const QString all = result.join('\n');
    // Nothing shaped like a placeholder may remain anywhere in the saved text.
    EXPECT_FALSE(all.contains(QRegularExpression("<[A-Z]+[0-9]*>"))) << all.toStdString();
    EXPECT_TRUE(all.contains("Valor de NRCONTRATO & cia"));
    EXPECT_TRUE(all.contains("Maria Souza"));
}

// The shipped .docx, and the same contract saved back by LibreOffice as .docx and .odt.
INSTANTIATE_TEST_SUITE_P(Templates, FillContract,
                         ::testing::Values(ContractTemplate {"shipped_docx", "resources/Modelo.docx", Format::Docx},
                                           ContractTemplate {"libreoffice_docx",
                                                             "tests/docfill/data/Modelo-libreoffice.docx",
                                                             Format::Docx},
                                           ContractTemplate {"libreoffice_odt",
                                                             "tests/docfill/data/Modelo-libreoffice.odt", Format::Odt}),
                         [](const ::testing::TestParamInfo<ContractTemplate> &p) { return std::string(p.param.name); });

} // namespace
} // namespace docfill::test
