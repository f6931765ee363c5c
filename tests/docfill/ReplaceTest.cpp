// Replacing placeholders: where they are found, what the value looks like.

#include "Fixture.h"

#include "docfill/Error.h"

#include <QRegularExpression>

#include <sstream>

namespace docfill::test {
namespace {

// The value used by the split-placeholder cases; formattingOf looks for it to find the run or span
// that received the value.
const QString kName = QStringLiteral("Maria Souza");

// ------------------------------------------------ split placeholders

struct SplitCase
{
    // Also used as the instance name, so it must be a valid gtest name of letters, digits and
    // underscores.
    const char *name;
    Format format;
    const char *body;
    // The text of the single paragraph after the value has replaced the placeholder.
    const char *expectedText;
    // Empty means the value's run has no properties, or in ODT that it sits directly in the
    // paragraph rather than in a span.
    const char *valueFormatting; // of the run or span that shows the value
    // An empty string skips that check.
    const char *otherText; // text of another touched run, kept with its own formatting
    const char *otherFormatting;
};

struct SplitCaseName
{
    // Names each instance after its case, so a failure report names the layout that broke.
    std::string operator()(const ::testing::TestParamInfo<SplitCase> &p) const { return p.param.name; }
};

class SplitPlaceholder : public FillFixture, public ::testing::TestWithParam<SplitCase>
{ };

TEST_P(SplitPlaceholder, IsFoundAndTakesTheFirstRunsFormatting)
{
    // The placeholder's characters are spread over several runs or spans with other markup between
    // them, and a single replaceFirst must still find it.
    const SplitCase &c = GetParam();
    bool found = false;
    const QByteArray xml = fill(c.format, QString::fromUtf8(c.body),
                                [&](Document &doc) { found = doc.replaceFirst(QStringLiteral("<NOME>"), kName); });
    EXPECT_TRUE(found);
    const QStringList texts = paragraphTexts(c.format, xml);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QString::fromUtf8(c.expectedText));
    EXPECT_EQ(formattingOf(c.format, xml, kName), QString::fromUtf8(c.valueFormatting));
    // The second check shows that a run only partly covered by the placeholder keeps its own
    // formatting for its remaining text.
    if (*c.otherText) {
        EXPECT_EQ(formattingOf(c.format, xml, QString::fromUtf8(c.otherText)), QString::fromUtf8(c.otherFormatting));
    }
}

// In each case the value takes the formatting of the run or span where the placeholder starts; for
// example, bold "<N" followed by italic "OME> em itálico" gives a bold value and italic " em
// itálico".
INSTANTIATE_TEST_SUITE_P(
        Cases, SplitPlaceholder,
        ::testing::Values(
                SplitCase {
                        "docx_spell_check_and_revision_ids", Format::Docx,
                        R"(<w:p w:rsidR="00A1"><w:r w:rsidR="00A1"><w:t xml:space="preserve">Nome: &lt;NO</w:t></w:r>)"
                        R"(<w:proofErr w:type="spellStart"/><w:r w:rsidR="00B2" w:rsidRPr="00C3"><w:t>ME&gt;</w:t></w:r>)"
                        R"(<w:proofErr w:type="spellEnd"/><w:r><w:t xml:space="preserve"> fim</w:t></w:r></w:p>)",
                        "Nome: Maria Souza fim", "", "", ""},
                SplitCase {
                        "docx_formatting_change", Format::Docx,
                        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>&lt;N</w:t></w:r>)"
                        R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">OME&gt; em itálico</w:t></w:r></w:p>)",
                        "Maria Souza em itálico", "<w:b/>", " em itálico", "<w:i/>"},
                SplitCase {"docx_bookmark_between_three_runs", Format::Docx,
                           R"(<w:p><w:r><w:t>&lt;</w:t></w:r><w:bookmarkStart w:id="0" w:name="nome"/>)"
                           R"(<w:r w:rsidR="1"><w:rPr><w:u w:val="single"/></w:rPr><w:t>NOME</w:t></w:r>)"
                           R"(<w:bookmarkEnd w:id="0"/><w:r><w:rPr><w:i/></w:rPr><w:t>&gt;.</w:t></w:r></w:p>)",
                           "Maria Souza.", "", ".", "<w:i/>"},
                SplitCase {"docx_tracked_insertion_and_deletion", Format::Docx,
                           R"(<w:p><w:r><w:t xml:space="preserve">Sr(a). </w:t></w:r>)"
                           R"(<w:ins w:id="3" w:author="ana"><w:r><w:rPr><w:b/></w:rPr><w:t>&lt;NO</w:t></w:r></w:ins>)"
                           R"(<w:del w:id="4" w:author="ana"><w:r><w:delText>x</w:delText></w:r></w:del>)"
                           R"(<w:r><w:t>ME&gt;</w:t></w:r></w:p>)",
                           "Sr(a). Maria Souza", "<w:b/>", "", ""},
                SplitCase {"odt_two_spans", Format::Odt,
                           R"(<text:p text:style-name="P1"><text:span text:style-name="T1">&lt;NO</text:span>)"
                           R"(<text:span text:style-name="T2">ME&gt;</text:span> fim</text:p>)",
                           "Maria Souza fim", "T1", "fim", ""},
                SplitCase {
                        "odt_text_then_span", Format::Odt,
                        R"(<text:p>Nome: &lt;N<text:span text:style-name="T1">OM</text:span>E&gt;, brasileira</text:p>)",
                        "Nome: Maria Souza, brasileira", "", ", brasileira", ""},
                SplitCase {"odt_nested_spans_and_bookmark", Format::Odt,
                           R"(<text:p><text:span text:style-name="T1">&lt;NO<text:bookmark text:name="b"/></text:span>)"
                           R"(<text:span text:style-name="T2"><text:span text:style-name="T3">ME&gt;</text:span> resto)"
                           R"(</text:span></text:p>)",
                           "Maria Souza resto", "T1", "resto", "T2"},
                SplitCase {"odt_page_break_and_change_marks", Format::Odt,
                           R"(<text:p>&lt;NO<text:soft-page-break/><text:change-start text:change-id="c1"/>ME&gt;)"
                           R"(<text:change-end text:change-id="c1"/></text:p>)",
                           "Maria Souza", "", "", ""}),
        SplitCaseName());

// ------------------------------------------------ per-format behaviour

class Replace : public FillFixture, public ::testing::TestWithParam<Format>
{ };

// Occurrences are consumed in document order, and the table cell counts as main text. After two
// calls only the third occurrence, in the last paragraph, is left.
TEST_P(Replace, EachCallTakesTheFirstRemainingOccurrence)
{
    const Format f = GetParam();
    // The table cell sits between the two paragraphs, so the second call must reach it before the
    // last paragraph.
    const QString body =
            para(f, "Contratante: &lt;NOME&gt;") + tableCell(f, "&lt;NOME&gt;") + para(f, "Assina: &lt;NOME&gt;");
    std::vector<bool> found;
    const QByteArray xml = fill(f, body, [&](Document &doc) {
        found.push_back(doc.replaceFirst("<NOME>", "Ana"));
        found.push_back(doc.replaceFirst("<NOME>", "Bia"));
    });
    EXPECT_EQ(found, (std::vector<bool> {true, true}));
    EXPECT_EQ(paragraphTexts(f, xml), (QStringList {"Contratante: Ana", "Bia", "Assina: <NOME>"}));
}

// A failed search must leave the main part byte for byte as it was, which is checked by comparing
// saves made before and after.
TEST_P(Replace, MissingPlaceholderChangesNothing)
{
    const Format f = GetParam();
    Document doc;
    doc.open(writeTemplate(f, para(f, "Nome: &lt;NOME&gt;") + para(f, "&lt;FONE")));
    doc.saveAs(path("antes"));
    // Only the unclosed "<FONE" is present, so "<FONE>" must not match.
    EXPECT_FALSE(doc.replaceFirst("<FONE>", "3333-4444"));
    // The lowercase search must not find the uppercase placeholder.
    EXPECT_FALSE(doc.replaceFirst("<nome>", "minúsculas"));
    // An empty search string finds nothing rather than matching everywhere.
    EXPECT_FALSE(doc.replaceFirst("", "vazio"));
    doc.saveAs(path("depois"));
    const std::string part = mainPartName(f).toStdString();
    EXPECT_EQ(entryData(path("antes"), part), entryData(path("depois"), part));
    EXPECT_EQ(paragraphTexts(f, entryData(path("depois"), part)), (QStringList {"Nome: <NOME>", "<FONE"}));
}

// The beneficiary lines: each value carries the next placeholder after a
// carriage return, so the list grows one paragraph per line.
TEST_P(Replace, CarriageReturnChainGrowsOneParagraphPerLine)
{
    // Each value ends with "\r" and the next placeholder, so each call splits the line's paragraph
    // and leaves the next placeholder in a new paragraph for the following call.
    const Format f = GetParam();
    const QString lineParagraph =
            f == Format::Docx
                    ? QStringLiteral(
                              R"(<w:p w14:paraId="1A2B3C4D" w:rsidR="00AB"><w:pPr><w:pStyle w:val="Mono"/>)"
                              R"(<w:spacing w:after="0"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="Liberation Mono" )"
                              R"(w:hAnsi="Liberation Mono"/><w:sz w:val="18"/></w:rPr><w:t>&lt;LINHA1&gt;</w:t></w:r></w:p>)")
                    : QStringLiteral(R"(<text:p text:style-name="Mono" xml:id="p1"><text:span text:style-name="T1">)"
                                     R"(&lt;LINHA1&gt;</text:span></text:p>)");
    const QString body = para(f, "Beneficiários:") + lineParagraph + para(f, "Fim");

    struct Beneficiary
    {
        QString name, relation, birth;
    };
    const std::vector<Beneficiary> people {{"Maria Souza", "Esposa", "12/03/1980"},
                                           {"João Pedro Souza", "Filho", "01/07/2005"},
                                           {"Ana Lúcia de Souza Albuquerque Neta", "Filha", "23/11/2010"}};
    QStringList lines;
    for (const Beneficiary &b : people)
        lines << b.name.leftJustified(40) + b.relation.leftJustified(26) + b.birth.leftJustified(16);

    const QByteArray xml = fill(f, body, [&](Document &doc) {
        for (qsizetype n = 1; n <= lines.size(); ++n) {
            QString value = lines[n - 1];
            // The last line gets no carriage return, so no placeholder is left over and no extra
            // paragraph appears.
            if (n < lines.size()) value += QStringLiteral("\r<LINHA%1>").arg(n + 1);
            EXPECT_TRUE(doc.replaceFirst(QStringLiteral("<LINHA%1>").arg(n), value)) << n;
        }
    });

    const QStringList texts = paragraphTexts(f, xml);
    ASSERT_EQ(texts, QStringList {"Beneficiários:"} + lines + QStringList {"Fim"});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &text = texts[i + 1];
        // indexOf is zero-based, so adding 1 gives the column as counted from 1.
        EXPECT_EQ(text.indexOf(people[i].name) + 1, 1);
        EXPECT_EQ(text.indexOf(people[i].relation) + 1, 41);
        EXPECT_EQ(text.indexOf(people[i].birth) + 1, 67);
        EXPECT_EQ(text.size(), 82);
    }

    // Every new paragraph carries the paragraph's and the run's properties.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), std::size_t(xml.size()), pugi::parse_full | pugi::parse_ws_pcdata));
    auto raw = [](pugi::xml_node n) {
        std::ostringstream s;
        n.print(s, "", pugi::format_raw);
        return s.str();
    };
    if (f == Format::Docx) {
        const auto paragraphs = doc.select_nodes("//w:body/w:p");
        ASSERT_EQ(paragraphs.size(), 5u);
        // paragraphs[0] is the heading, and 1 to 3 are the line paragraphs; the first line
        // paragraph is the one that came from the template.
        const pugi::xml_node first = paragraphs[1].node();
        for (std::size_t i = 1; i <= 3; ++i) {
            const pugi::xml_node p = paragraphs[i].node();
            EXPECT_EQ(raw(p.child("w:pPr")), raw(first.child("w:pPr")));
            // The revision id is copied to every piece, but the w14 paragraph id appears only
            // once, as checked below.
            EXPECT_EQ(p.attribute("w:rsidR").value(), std::string("00AB"));
            for (const auto &run : p.select_nodes("w:r"))
                EXPECT_NE(raw(run.node().child("w:rPr")).find("Liberation Mono"), std::string::npos);
        }
        EXPECT_EQ(doc.select_nodes("//w:p[@w14:paraId='1A2B3C4D']").size(), 1u) << "ids must stay unique";
    } else {
        const auto paragraphs = doc.select_nodes("//office:text/text:p");
        ASSERT_EQ(paragraphs.size(), 5u);
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(paragraphs[i].node().attribute("text:style-name").value(), std::string("Mono"));
        for (const Beneficiary &b : people)
            EXPECT_EQ(formattingOf(f, xml, b.name), "T1");
        EXPECT_EQ(doc.select_nodes("//*[@xml:id='p1']").size(), 1u) << "ids must stay unique";
    }
}

TEST_P(Replace, CarriageReturnSplitsAroundTheSurroundingText)
{
    const Format f = GetParam();
    struct Case
    {
        QString value;
        QStringList expected;
    };
    // Each value is split at every "\r". The first piece joins "Antes ", the last joins "
    // depois.", and consecutive breaks give empty paragraphs. A "\r\n" pair gives one break, not
    // two.
    const std::vector<Case> cases {
            {"um\rdois\rtrês", {"Antes um", "dois", "três depois."}},
            {"fim\r", {"Antes fim", " depois."}},
            {"\rsó", {"Antes ", "só depois."}},
            {"a\r\r\rb", {"Antes a", "", "", "b depois."}},
            {"linha\r\n", {"Antes linha", " depois."}},
            {"um\r   recuado", {"Antes um", "   recuado depois."}},
    };
    for (const Case &c : cases) {
        const QString body =
                f == Format::Docx
                        ? QStringLiteral(R"(<w:p><w:pPr><w:jc w:val="both"/><w:sectPr><w:pgSz w:w="11906"/>)"
                                         R"(</w:sectPr></w:pPr><w:r><w:t xml:space="preserve">Antes &lt;X&gt;)"
                                         R"(</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> )"
                                         R"(depois.</w:t></w:r></w:p>)")
                        : QStringLiteral(R"(<text:p>Antes &lt;X&gt;<text:span text:style-name="T1"> depois.)"
                                         R"(</text:span></text:p>)");
        const QByteArray xml = fill(f, body, [&](Document &doc) { EXPECT_TRUE(doc.replaceFirst("<X>", c.value)); });
        // A blank that starts a paragraph must survive in ODF too.
        EXPECT_EQ(paragraphTexts(f, xml), c.expected) << c.value.toStdString();
        // The italic run or T1 span after the placeholder keeps its formatting in whichever piece
        // it ends up in.
        EXPECT_EQ(formattingOf(f, xml, "depois."), f == Format::Docx ? "<w:i/>" : "T1");
        if (f == Format::Docx) {
            // The section break stays once, at the end of the last piece.
            pugi::xml_document doc;
            doc.load_buffer(xml.constData(), std::size_t(xml.size()));
            const auto paragraphs = doc.select_nodes("//w:body/w:p");
            // A copied section break would start a new section at every piece, so exactly one may
            // remain.
            EXPECT_EQ(doc.select_nodes("//w:pPr/w:sectPr").size(), 1u);
            EXPECT_TRUE(paragraphs[paragraphs.size() - 1].node().child("w:pPr").child("w:sectPr"));
            for (const auto &p : paragraphs)
                EXPECT_TRUE(p.node().child("w:pPr").child("w:jc")) << "paragraph properties copied";
        }
    }
}

// A break inside a link or a content control repeats the enclosing element
// in the new paragraph, so the text after the break keeps what it was in.
TEST_P(Replace, CarriageReturnInsideALinkRepeatsTheLink)
{
    // In DOCX the placeholder sits in a run inside a hyperlink inside a content control; in ODT it
    // sits in a span inside a link.
    const Format f = GetParam();
    const QString body =
            f == Format::Docx
                    ? QStringLiteral(
                              R"(<w:p><w:sdt><w:sdtPr><w:id w:val="5"/><w:alias w:val="Campo"/></w:sdtPr><w:sdtContent>)"
                              R"(<w:hyperlink r:id="rId9"><w:r><w:rPr><w:u w:val="single"/></w:rPr>)"
                              R"(<w:t xml:space="preserve">&lt;X&gt; fim</w:t></w:r></w:hyperlink></w:sdtContent></w:sdt></w:p>)")
                    : QStringLiteral(
                              R"(<text:p><text:a xlink:href="https://exemplo.com.br"><text:span text:style-name="T1">)"
                              R"(&lt;X&gt; fim</text:span></text:a></text:p>)");
    const QByteArray xml = fill(f, body, [&](Document &doc) { EXPECT_TRUE(doc.replaceFirst("<X>", "um\rdois")); });
    EXPECT_EQ(paragraphTexts(f, xml), (QStringList {"um", "dois fim"}));
    // Both pieces share the same run properties or span style, and the text after the placeholder
    // keeps that too.
    EXPECT_EQ(formattingOf(f, xml, "dois"), formattingOf(f, xml, "um"));
    EXPECT_EQ(formattingOf(f, xml, "fim"), formattingOf(f, xml, "um"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), std::size_t(xml.size())));
    if (f == Format::Docx) {
        // Two runs under the repeated structure means both paragraphs have the content control,
        // link and run, while the control's id stays on one.
        EXPECT_EQ(doc.select_nodes("//w:p/w:sdt/w:sdtContent/w:hyperlink[@r:id='rId9']/w:r").size(), 2u);
        EXPECT_EQ(doc.select_nodes("//w:sdtPr/w:id[@w:val='5']").size(), 1u) << "ids must stay unique";
    } else {
        EXPECT_EQ(doc.select_nodes("//text:p/text:a[@xlink:href='https://exemplo.com.br']/text:span").size(), 2u);
    }
}

TEST_P(Replace, ValuesAreEscapedAndControlCharactersDropped)
{
    const Format f = GetParam();
    // The value mixes XML special characters, quotes, control characters, a tab, runs of blanks
    // and a noncharacter; the shown text is what must remain once the dropped characters are gone.
    const QString value = QStringLiteral("  Ana & Bia <sócias> \"aspas\" 'apóstrofo'\x01\x0b\x1f\x7f\u0085\tcoluna"
                                         "   três espaços  \uFFFF✓");
    const QString shown = QStringLiteral("  Ana & Bia <sócias> \"aspas\" 'apóstrofo'\tcoluna   três espaços  ✓");
    const QByteArray xml =
            fill(f, para(f, "[&lt;X&gt;]"), [&](Document &doc) { EXPECT_TRUE(doc.replaceFirst("<X>", value)); });
    // Leading blanks and the three inner blanks must survive, and the tab must show as a tab.
    EXPECT_EQ(paragraphTexts(f, xml), QStringList {"[" + shown + "]"});
    EXPECT_TRUE(xml.contains("&amp;"));
    EXPECT_TRUE(xml.contains("&lt;sócias"));
    EXPECT_FALSE(xml.contains("<sócias>"));
    // The tab becomes a tab element rather than a raw character in the text.
    EXPECT_TRUE(xml.contains(f == Format::Docx ? "<w:tab" : "<text:tab"));
    // The cast keeps the high bytes of UTF-8 characters from reading as negative, so only real
    // control bytes are caught.
    for (char c : xml)
        EXPECT_FALSE((unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r') << int(c);
}

// Placeholders inside text boxes, footnotes, comments, notes, annotations and tracked deletions
// must be skipped; only main paragraphs and table cells are searched.
TEST_P(Replace, OnlyTheMainTextIsSearched)
{
    const Format f = GetParam();
    QString body;
    if (f == Format::Docx) {
        const QString box = QStringLiteral("<w:txbxContent><w:p><w:r><w:t>&lt;NOME&gt;</w:t></w:r></w:p>"
                                           "<w:p><w:r><w:t>&lt;RG&gt;</w:t></w:r></w:p></w:txbxContent>");
        body = QStringLiteral(R"(<w:p><w:r><w:t xml:space="preserve">Antes </w:t></w:r><w:r><mc:AlternateContent>)"
                              R"(<mc:Choice Requires="wps"><w:drawing><wp:anchor><a:graphic><a:graphicData>)"
                              R"(<wps:wsp><wps:txbx>%1</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>)"
                              R"(</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>%1</v:textbox>)"
                              R"(</v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>)"
                              R"(<w:r><w:t xml:space="preserve"> depois</w:t></w:r></w:p>)"
                              R"(<w:p><w:r><w:t>Nome: &lt;NOME&gt;</w:t></w:r><w:r><w:footnoteReference w:id="1"/>)"
                              R"(</w:r><w:commentRangeStart w:id="0"/><w:r><w:commentReference w:id="0"/></w:r></w:p>)")
                       .arg(box);
    } else {
        body = QStringLiteral(
                R"(<text:tracked-changes><text:changed-region text:id="c1"><text:deletion><office:change-info>)"
                R"(<dc:creator>x</dc:creator></office:change-info><text:p>&lt;NOME&gt;</text:p></text:deletion>)"
                R"(</text:changed-region></text:tracked-changes>)"
                R"(<text:p>Antes <draw:frame draw:name="Caixa"><draw:text-box><text:p>&lt;NOME&gt;</text:p>)"
                R"(<text:p>&lt;RG&gt;</text:p></draw:text-box></draw:frame> depois</text:p>)"
                R"(<text:p>Nome: &lt;NOME&gt;<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1)"
                R"(</text:note-citation><text:note-body><text:p>&lt;NOME&gt;</text:p></text:note-body></text:note>)"
                R"(<office:annotation><dc:creator>x</dc:creator><text:p>&lt;NOME&gt;</text:p></office:annotation></text:p>)");
    }
    body += tableCell(f, "&lt;CPF&gt;");

    std::vector<bool> found;
    const QByteArray xml = fill(f, body, [&](Document &doc) {
        found.push_back(doc.replaceFirst("<NOME>", "Ana"));
        found.push_back(doc.replaceFirst("<NOME>", "Bia"));
        found.push_back(doc.replaceFirst("<RG>", "12.345"));
        found.push_back(doc.replaceFirst("<CPF>", "123.456.789-00"));
    });
    // The first <NOME> is found in the main paragraph, and there is no second one in the main
    // text. <RG> exists only in the text box, and <CPF> is in the table cell.
    EXPECT_EQ(found, (std::vector<bool> {true, false, false, true}));
    // The box sits between two blanks; ODF shows them as one.
    const QString boxLine = f == Format::Docx ? "Antes  depois" : "Antes depois";
    EXPECT_EQ(paragraphTexts(f, xml), (QStringList {boxLine, "Nome: Ana", "123.456.789-00"}));
    // ODT keeps the copies in the tracked deletion, the frame, the note and the annotation. DOCX
    // footnote and comment text lives in other parts, so only the two box copies remain in the
    // main part.
    const int untouched = f == Format::Docx ? 2 : 4; // DOCX: the box and its fallback copy
    EXPECT_EQ(xml.count("&lt;NOME&gt;"), untouched);
    // The RG placeholder appears only in the box, so DOCX holds it twice (box and fallback) and
    // ODT once.
    EXPECT_EQ(xml.count("&lt;RG&gt;"), f == Format::Docx ? 2 : 1);
}

TEST_P(Replace, DocumentCanBeSavedAgainAndClosed)
{
    // Saving leaves the document open for more replacements, and each save reflects only what was
    // replaced before it.
    const Format f = GetParam();
    Document doc;
    doc.open(writeTemplate(f, para(f, "&lt;A&gt; &lt;B&gt;")));
    EXPECT_TRUE(doc.replaceFirst("<A>", "um"));
    doc.saveAs(path("primeiro"));
    EXPECT_TRUE(doc.replaceFirst("<B>", "dois"));
    doc.saveAs(path("segundo"));
    doc.close();
    EXPECT_FALSE(doc.isOpen());
    // After close, both replacing and saving throw Error, and the failed save must not create a
    // file.
    EXPECT_THROW(doc.replaceFirst("<A>", "x"), Error);
    EXPECT_THROW(doc.saveAs(path("terceiro")), Error);
    EXPECT_FALSE(QFile::exists(path("terceiro")));
    const std::string part = mainPartName(f).toStdString();
    // The first save must not change after the later replacement.
    EXPECT_EQ(paragraphTexts(f, entryData(path("primeiro"), part)), QStringList {"um <B>"});
    EXPECT_EQ(paragraphTexts(f, entryData(path("segundo"), part)), QStringList {"um dois"});
}

// Each Replace test runs once per format, with the format printed as the instance name.
INSTANTIATE_TEST_SUITE_P(Formats, Replace, ::testing::Values(Format::Docx, Format::Odt), FormatParamName());

} // namespace
} // namespace docfill::test
