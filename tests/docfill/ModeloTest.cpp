// The contract template shipped with the program.

#include "Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace docfill::test {
namespace {

QString sourceModelo()
{
    return QDir(qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(VELMORA_SOURCE_DIR_FALLBACK)))
        .filePath("resources/Modelo.docx");
}

// The contract's placeholders in the order the contract window replaces them.
const QStringList kFields{"<NRCONTRATO>", "<NOME>",  "<ENDERECO>", "<BAIRRO>",    "<CIDADE>",
                          "<UF>",         "<FONE>",  "<RG>",       "<CPF>",       "<NATURAL>",
                          "<DATANAS>",    "<ESTADOCIVIL>", "<PROFISSAO>"};

class Modelo : public FillFixture, public ::testing::Test {};

TEST_F(Modelo, HoldsEveryPlaceholderAndFillsCompletely)
{
    const QString modelo = sourceModelo();
    const QByteArray original = entryData(modelo, "word/document.xml");
    const QStringList texts = paragraphTexts(Format::Docx, original);
    const QString all = texts.join('\n');
    for (const QString& field : kFields + QStringList{"<LINHA1>"})
        EXPECT_EQ(all.count(field), field == "<NOME>" ? 2 : 1) << field.toStdString();
    EXPECT_EQ(texts.count("<LINHA1>"), 1) << "the first line placeholder is a paragraph of its own";
    EXPECT_FALSE(all.contains("<LINHA2>"));

    // The beneficiary lines use a fixed-pitch font so the columns line up.
    const QByteArray styles = entryData(modelo, "word/styles.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(original.constData(), std::size_t(original.size())));
    pugi::xml_document styleDoc;
    ASSERT_TRUE(styleDoc.load_buffer(styles.constData(), std::size_t(styles.size())));
    const pugi::xml_node line = doc.select_node("//w:p[w:r/w:t='<LINHA1>']").node();
    const std::string style = line.child("w:pPr").child("w:pStyle").attribute("w:val").value();
    const std::string font = styleDoc.select_node(("//w:style[@w:styleId='" + style + "']/w:rPr/w:rFonts").c_str())
                                 .node()
                                 .attribute("w:ascii")
                                 .value();
    EXPECT_TRUE(font == "Liberation Mono" || font == "DejaVu Sans Mono" || font == "Courier New") << font;

    Document filled;
    filled.open(modelo);
    for (const QString& field : kFields)
        EXPECT_TRUE(filled.replaceFirst(field, "valor de " + field.mid(1, field.size() - 2))) << field.toStdString();
    const QStringList lines{QStringLiteral("Maria Souza").leftJustified(40) + QStringLiteral("Esposa").leftJustified(26)
                                + QStringLiteral("12/03/1980").leftJustified(16),
                            QStringLiteral("João Souza").leftJustified(40) + QStringLiteral("Filho").leftJustified(26)
                                + QStringLiteral("01/07/2005").leftJustified(16)};
    EXPECT_TRUE(filled.replaceFirst("<LINHA1>", lines[0] + "\r<LINHA2>"));
    EXPECT_TRUE(filled.replaceFirst("<LINHA2>", lines[1]));
    EXPECT_TRUE(filled.replaceFirst("<NOME>", "Maria Souza"));
    for (const QString& field : kFields)
        EXPECT_FALSE(filled.replaceFirst(field, "de novo")) << field.toStdString();
    filled.saveAs(path("57.docx"));

    const QStringList result = paragraphTexts(Format::Docx, entryData(path("57.docx"), "word/document.xml"));
    const qsizetype first = result.indexOf(lines[0]);
    ASSERT_GE(first, 0);
    EXPECT_EQ(result.value(first + 1), lines[1]);
    EXPECT_FALSE(result.join('\n').contains(QRegularExpression("<[A-Z]+[0-9]*>")));
}

TEST_F(Modelo, BuildPlacesItBesideThePrograms)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    EXPECT_EQ(readFile(programDir.filePath("Modelo.docx")), readFile(sourceModelo()));
    EXPECT_TRUE(QFileInfo(programDir.filePath("Contratos")).isDir());
}

}  // namespace
}  // namespace docfill::test
