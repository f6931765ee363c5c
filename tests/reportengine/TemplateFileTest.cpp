// .rtm files: every element and option survives a write and a read, older
// versions are upgraded, and damaged files give a message with file and line.
#include "reportengine/Engine.h"
#include "reportengine/TemplateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Sets every text-element option to a value other than its default, so a reader that drops or
// defaults any option fails the comparison. The text has leading and trailing spaces, the XML
// special characters & < and ", and non-ASCII letters, so both escaping and whitespace must
// survive.
Element textElement()
{
    Element e;
    e.name = QStringLiteral("Nome");
    e.rect = QRectF(1.5, 2.25, 80, 5.5);
    e.text = QStringLiteral("  Cliente: [CLIENTES.NOME] & <\"sócio\">  ");
    e.format = QStringLiteral("###,##0.00");
    e.style = QStringLiteral("Titulo");
    e.look.fontFamily = QStringLiteral("DejaVu Sans");
    e.look.fontSize = 12.5;
    e.look.bold = true;
    e.look.italic = false; // set explicitly: must stay set
    e.look.underline = true;
    e.look.textColor = QColor(10, 20, 30);
    e.look.fill = QColor(200, 210, 220, 128);
    e.look.hAlign = HAlign::Right;
    e.look.vAlign = VAlign::Bottom;
    e.canGrow = true;
    e.canShrink = true;
    e.wordWrap = false;
    e.borders = LeftSide | BottomSide;
    e.borderWidth = 0.5;
    e.borderColor = QColor(Qt::red);
    e.visibleWhen = QStringLiteral("[CLIENTES.VALOR] > 0");
    return e;
}

// Builds one template that uses each band slot, each element kind, a style, a group and a
// sub-detail section, with many flags turned away from their defaults, so one write-and-read
// compares all of them.
ReportTemplate everything()
{
    ReportTemplate t;
    t.name = QStringLiteral("Ficha");
    t.page.paper = Paper::Custom;
    t.page.orientation = Orientation::Landscape;
    t.page.width = 280;
    t.page.height = 240;
    t.page.marginLeft = 6.35;
    t.page.marginTop = 7;
    t.page.marginRight = 8;
    t.page.marginBottom = 9;
    // The style name matches the style field of textElement, so an element refers to a style
    // defined in the same template.
    Style st;
    st.name = QStringLiteral("Titulo");
    st.look.fontSize = 14;
    st.look.bold = true;
    t.styles.push_back(st);

    Band title;
    title.kind = BandKind::Title;
    title.name = QStringLiteral("Titulo1");
    title.height = 20;
    title.startNewPage = true;
    title.elements.push_back(textElement());
    Element line;
    line.kind = ElementKind::Line;
    // A zero-height rectangle is enough for a line; only the direction and the width tell it
    // apart.
    line.rect = QRectF(0, 18, 100, 0);
    line.direction = LineDirection::DiagonalUp;
    line.borderWidth = 0.8;
    title.elements.push_back(line);
    Element rect;
    rect.kind = ElementKind::Rect;
    rect.rect = QRectF(0, 0, 50, 10);
    rect.look.fill = QColor(Qt::yellow);
    rect.borders = AllSides;
    title.elements.push_back(rect);
    Element image;
    image.kind = ElementKind::Image;
    image.rect = QRectF(100, 0, 20, 20);
    // The length is given explicitly so the whole literal, bytes outside printable text included,
    // is stored and must come back byte for byte.
    image.imageData = QByteArray("\x89PNG\r\n\x1a\n-not-really", 19);
    image.imageFile = QStringLiteral("logo.png");
    image.text = QStringLiteral("[CLIENTES.FOTO]");
    image.scale = ImageScale::Stretch;
    title.elements.push_back(image);
    t.title = title;

    Band ph;
    ph.kind = BandKind::PageHeader;
    // Both print flags are turned off here, so the writer must record a band option that switches
    // printing off.
    ph.printOnFirstPage = false;
    ph.printOnLastPage = false;
    t.pageHeader = ph;
    Band pf;
    pf.kind = BandKind::PageFooter;
    pf.height = 8;
    t.pageFooter = pf;
    Band sum;
    sum.kind = BandKind::Summary;
    sum.canGrow = false;
    t.summary = sum;

    t.data.pipeline = QStringLiteral("CLIENTES");
    Group g;
    g.name = QStringLiteral("PorCidade");
    g.expression = QStringLiteral("[CLIENTES.CIDADE]");
    g.keepTogether = true;
    g.startNewPage = true;
    g.repeatHeader = true;
    Band gh;
    gh.kind = BandKind::GroupHeader;
    gh.height = 7;
    // The same element sits in two bands, so element writing is shared between the title and the
    // group header.
    gh.elements.push_back(textElement());
    g.header = gh;
    Band gf;
    gf.kind = BandKind::GroupFooter;
    gf.visibleWhen = QStringLiteral("CLIENTES.ATIVO = 'S'");
    g.footer = gf;
    t.data.groups.push_back(g);
    Band ch;
    ch.kind = BandKind::ColumnHeader;
    ch.repeatHeader = true;
    t.data.header = ch;
    t.data.detail.kind = BandKind::Detail;
    t.data.detail.keepTogether = true;
    t.data.detail.columns = 3;
    t.data.detail.columnSpacing = 4.5;
    Band cf;
    cf.kind = BandKind::ColumnFooter;
    t.data.footer = cf;
    DataSection sub;
    sub.pipeline = QStringLiteral("Parcelas");
    sub.masterFields = QStringLiteral("CODPESSOA;CODEMPRESA");
    sub.detailFields = QStringLiteral("CODPESSOA;CODEMPRESA");
    sub.detail.kind = BandKind::Detail;
    sub.detail.height = 5;
    t.data.subDetails.push_back(sub);
    return t;
}

} // namespace

TEST(TemplateFile, EveryElementAndOptionSurvivesWriteAndRead)
{
    ReportTemplate t = everything();
    QByteArray xml = serializeTemplate(t);
    // Parsed without a file name, since only the round trip is under test here.
    ReportTemplate back = parseTemplate(xml);
    EXPECT_EQ(back.page, t.page);
    EXPECT_EQ(back.styles, t.styles);
    EXPECT_EQ(back.title, t.title);
    EXPECT_EQ(back.pageHeader, t.pageHeader);
    EXPECT_EQ(back.pageFooter, t.pageFooter);
    EXPECT_EQ(back.summary, t.summary);
    EXPECT_EQ(back.data, t.data);
    EXPECT_TRUE(back == t);
    // Writing the parsed copy must give exactly the same bytes, so the writer's output depends
    // only on content and not on how the template was built.
    EXPECT_EQ(serializeTemplate(back), xml) << "writing is stable";
    // Through a real file as well, with the custom size in millimetres.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Ficha.rtm"));
    saveTemplate(t, file);
    EXPECT_TRUE(loadTemplate(file) == t);
    // A custom paper keeps its stated width and height, 280 by 240, even though the orientation is
    // Landscape.
    EXPECT_EQ(loadTemplate(file).page.pageSize(), QSizeF(280, 240));
}

TEST(TemplateFile, TextsKeepTheirLineBreaks)
{
    const QString texts[] = {
            QStringLiteral("Rua das Flores, 120\nCentro\nCEP 01000-000 - São Paulo/SP"),
            QStringLiteral("\nfirst line empty"),
            QStringLiteral("last line empty\n"),
            QStringLiteral("  indented\n\n    after a blank line  "),
            QStringLiteral("[CLIENTES.NOME] & <\"sócio\">\n[CLIENTES.CIDADE]"),
    };
    QTemporaryDir dir;
    // Each text is saved to the same path, so every save overwrites the previous file.
    for (const QString &text : texts) {
        ReportTemplate t;
        Element e;
        e.name = QStringLiteral("Endereco");
        e.rect = QRectF(0, 0, 80, 15);
        e.text = text;
        t.data.detail.elements.push_back(e);
        const QString file = dir.filePath(QStringLiteral("Endereco.rtm"));
        saveTemplate(t, file);
        ReportTemplate back = loadTemplate(file);
        ASSERT_EQ(back.data.detail.elements.size(), 1u);
        // Leading, trailing and doubled line breaks must all come back, so the writer cannot trim
        // or collapse the text.
        EXPECT_EQ(back.data.detail.elements[0].text, text);
        EXPECT_EQ(serializeTemplate(back), serializeTemplate(t)) << "writing is stable";
    }
}

TEST(TemplateFile, TheEmptyReportOptionIsWrittenOnlyWhenSetAndOlderFilesPrintAsBefore)
{
    ReportTemplate t = everything();
    // With the option left at its default, the attribute is not written at all.
    EXPECT_FALSE(serializeTemplate(t).contains("printWhenEmpty"));
    t.printWhenEmpty = false;
    const QByteArray xml = serializeTemplate(t);
    EXPECT_TRUE(xml.contains("printWhenEmpty=\"false\""));
    EXPECT_TRUE(parseTemplate(xml) == t);
    // Files written before the option existed, of both versions, still print when empty.
    const char *older[] = {
            R"(<report formatVersion="2"><page paper="A4"/><data pipeline="C"><detail/></data></report>)",
            R"(<report formatVersion="1"><band type="detail" pipeline="C" height="5"/></report>)",
    };
    // Both an older version-2 file and a version-1 file lack the attribute and must read as true.
    for (const char *xmlText : older)
        EXPECT_TRUE(parseTemplate(QByteArray(xmlText)).printWhenEmpty) << xmlText;
    // A value other than true or false must be refused, with the file name passed in and the
    // attribute named in the message.
    try {
        parseTemplate(
                QByteArray("<report formatVersion=\"2\"\n printWhenEmpty=\"talvez\"><data><detail/></data></report>"),
                QStringLiteral("Vazio.rtm"));
        ADD_FAILURE() << "a value that is not true or false was accepted";
    } catch (const TemplateError &e) {
        EXPECT_EQ(e.fileName(), QStringLiteral("Vazio.rtm"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("printWhenEmpty"))) << e.message().toStdString();
    }
}

TEST(TemplateFile, WritesOnlyWhatDiffersFromTheDefaultsWithNamesNotNumbers)
{
    ReportTemplate t;
    // A template holding one default element should write almost nothing, which the absent list
    // below checks case-insensitively.
    t.data.detail.elements.push_back(Element {});
    QString xml = QString::fromUtf8(serializeTemplate(t));
    // "height=" includes the equals sign so the check targets an attribute, not other text. No SQL
    // or password text may ever appear in the output.
    for (const char *absent : {"canGrow", "wordWrap", "borderWidth", "keepTogether", "printOnFirstPage", "columns",
                               "orientation", "marginLeft", "height=", "x=", "style", "SQL", "password"})
        EXPECT_FALSE(xml.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent << "\n" << xml.toStdString();
    QString full = QString::fromUtf8(serializeTemplate(everything()));
    // Enums are written by name, border flags as space-separated names such as "Left Bottom", and
    // numbers in their short form, such as 6.35.
    for (const char *present :
         {"orientation=\"Landscape\"", "paper=\"Custom\"", "width=\"280\"", "hAlign=\"Right\"",
          "borders=\"Left Bottom\"", "direction=\"DiagonalUp\"", "pipeline=\"CLIENTES\"", "marginLeft=\"6.35\""})
        EXPECT_TRUE(full.contains(QLatin1String(present))) << present;
}

TEST(TemplateFile, ReadsFormatVersionOne)
{
    const char *v1 = R"(<?xml version="1.0" encoding="UTF-8"?>
<report formatVersion="1" name="Antigo">
  <page paper="A4" orientation="Landscape" marginLeft="5"/>
  <band type="pageHeader" height="15">
    <text left="2" top="3" width="60" height="6" font="DejaVu Serif,14,Bold,Italic">Relatório de clientes</text>
  </band>
  <band type="summary" height="9"><text left="1" top="1" width="50" height="5">[Sum(CLIENTES.VALOR, Report)]</text></band>
  <group name="G" expression="[CLIENTES.CIDADE]">
    <band type="groupHeader" height="6"><text left="0" top="0" width="40" height="5">[CLIENTES.CIDADE]</text></band>
  </group>
  <band type="columnHeader" height="6"/>
  <band type="detail" pipeline="CLIENTES" height="5">
    <text left="10" top="0.5" width="40" height="4" font="Liberation Sans,9">[CLIENTES.NOME]</text>
  </band>
  <band type="pageFooter" height="7"/>
</report>)";
    // The file name is passed so any error would point to it.
    ReportTemplate t = parseTemplate(QByteArray(v1), QStringLiteral("Antigo.rtm"));
    // A4 is 210 by 297 mm, and the version-1 Landscape orientation swaps it to 297 by 210.
    EXPECT_EQ(t.page.pageSize(), QSizeF(297, 210));
    EXPECT_DOUBLE_EQ(t.page.marginLeft, 5);
    ASSERT_TRUE(t.pageHeader);
    ASSERT_EQ(t.pageHeader->elements.size(), 1u);
    const Element &h = t.pageHeader->elements[0];
    EXPECT_EQ(h.rect, QRectF(2, 3, 60, 6));
    // The look fields are optional, so value_or supplies a fallback only when the reader left one
    // unset.
    EXPECT_EQ(h.look.fontFamily.value_or(QString()), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(h.look.fontSize.value_or(0), 14);
    EXPECT_TRUE(h.look.bold.value_or(false));
    EXPECT_TRUE(h.look.italic.value_or(false));
    EXPECT_EQ(t.data.pipeline, QStringLiteral("CLIENTES"));
    ASSERT_EQ(t.data.groups.size(), 1u);
    ASSERT_TRUE(t.data.groups[0].header);
    EXPECT_EQ(t.data.groups[0].header->elements[0].text, QStringLiteral("[CLIENTES.CIDADE]"));
    ASSERT_TRUE(t.data.header);
    EXPECT_EQ(t.data.detail.elements.at(0).text, QStringLiteral("[CLIENTES.NOME]"));
    EXPECT_EQ(t.data.detail.elements.at(0).look.fontSize.value_or(0), 9);
    ASSERT_TRUE(t.summary);
    ASSERT_TRUE(t.pageFooter);
    // Saved again, it is a current-version file with the same content.
    QByteArray again = serializeTemplate(t);
    // A version-1 input is written back with the current format version, and the result still
    // parses to an equal template.
    EXPECT_TRUE(again.contains(QByteArray("formatVersion=\"") + QByteArray::number(kCurrentFormatVersion) + '"'));
    EXPECT_TRUE(parseTemplate(again) == t);
}

TEST(TemplateFile, DamagedOrForeignFilesNameTheFileAndThePlace)
{
    struct Case
    {
        const char *what;
        QByteArray xml;
        QString expected; // part of the message
    };
    // Each damaged case starts from a valid, complete file, so only the one change made to it can
    // cause the error.
    const QByteArray good = serializeTemplate(everything());
    QByteArray truncated = good.left(good.size() / 2);
    int truncatedLines = int(truncated.count('\n'));
    QByteArray badEnum = good;
    badEnum.replace("orientation=\"Landscape\"", "orientation=\"Deitado\"");
    QByteArray badNumber = good;
    badNumber.replace("width=\"280\"", "width=\"dois\"");
    QByteArray unknownBand = good;
    // The opening and closing tags are both renamed, so the XML stays well formed and the error
    // must be about the unknown band, not a tag mismatch.
    unknownBand.replace("<summary", "<sumario");
    unknownBand.replace("</summary>", "</sumario>");
    // Each case pairs a damaged input with a fragment the message must contain. Several fragments
    // include the line number, so the reader must report where the problem is.
    const std::vector<Case> cases {
            {"truncated", truncated, QStringLiteral("linha %1").arg(truncatedLines + 1)},
            {"foreign xml", "<html>\n<body/></html>", QStringLiteral("não é um modelo de relatório")},
            {"binary", QByteArray("\x00\x01\xff\xfeTPF0\x0bTppReport", 16), QStringLiteral("não é XML válido")},
            {"empty", QByteArray(), QStringLiteral("não é XML válido")},
            {"no version", "<report>\n</report>", QStringLiteral("versão de formato")},
            {"newer version", "<report formatVersion=\"99\"/>", QStringLiteral("versão mais nova")},
            {"unknown enum", badEnum, QStringLiteral("linha 3: valor desconhecido \"Deitado\"")},
            {"bad number", badNumber, QStringLiteral("número inválido \"dois\"")},
            {"unknown band", unknownBand, QStringLiteral("faixa desconhecida <sumario>")},
            {"bad color",
             "<report formatVersion=\"2\">\n<data><detail><text textColor=\"azulado\"/></detail></data></report>",
             QStringLiteral("linha 2: cor inválida")},
    };
    for (const Case &c : cases) {
        try {
            parseTemplate(c.xml, QStringLiteral("Quebrado.rtm"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TemplateError &e) {
            // The file name must appear in quotes in every message, whatever the failure.
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Quebrado.rtm\""))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.what();
        }
    }
    QTemporaryDir dir;
    try {
        // A missing file goes through the same error type, and the message names that file.
        loadTemplate(dir.filePath(QStringLiteral("Falta.rtm")));
        ADD_FAILURE() << "missing file loaded";
    } catch (const TemplateError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Falta.rtm")));
    }
}

// Damaged copies of a real template (bytes changed, cut, doubled) must give
// either a template or a TemplateError; a template that loads must either run
// or give a RunError. Nothing else, and never a crash or a hang.
TEST(TemplateFile, RandomlyDamagedFilesNeverCrashTheReaderOrTheEngine)
{
    ReportTemplate t = everything();
    // The template is simplified first: no sub-details, one column and no image element, so each
    // run exercises groups, sums and page counters on the rows below.
    t.data.subDetails.clear();
    t.data.detail.columns = 1;
    t.title->elements.pop_back(); // the image with made-up bytes
    t.data.groups[0].header->elements[0].text =
            QStringLiteral("[CLIENTES.CIDADE] [Sum(CLIENTES.VALOR, Group)] [Page]/[Pages]");
    // The group header element is copied into the detail band, and then only its text is replaced.
    t.data.detail.elements.push_back(t.data.groups[0].header->elements[0]);
    t.data.detail.elements.back().text = QStringLiteral("[CLIENTES.NOME] [IIF(CLIENTES.VALOR > 2, 'a', 'b')]");
    const QByteArray good = serializeTemplate(t);
    MemoryPipeline rows(QStringLiteral("CLIENTES"), {{QStringLiteral("CIDADE"), FieldType::String, 0},
                                                     {QStringLiteral("NOME"), FieldType::String, 0},
                                                     {QStringLiteral("VALOR"), FieldType::Float, 0}});
    // Forty rows with i/7 as the city give six groups, C0 to C5, the last holding rows 35 to 39.
    // VALOR is i*1.5, so the IIF picks 'b' only for rows 0 and 1.
    for (int i = 0; i < 40; ++i)
        rows.addRow({QStringLiteral("C%1").arg(i / 7), QStringLiteral("N%1").arg(i), i * 1.5});
    // A fixed seed makes every run apply the same damage, so a failure can be reproduced.
    quint32 seed = 12345;
    auto rnd = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        // Dropping the low 8 bits before the modulo keeps the weaker low bits of the step out of
        // the result. n must be nonzero.
        return (seed >> 8) % n;
    };
    // The alphabet is mostly XML punctuation, digits and expression brackets, so the changed bytes
    // tend to give near-valid markup rather than plain noise.
    const char alphabet[] = "<>/=\"' 0123456789.-abcXYZ[]()&;\n";
    int loaded = 0, refused = 0, ran = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bad = good;
        // Each round applies one to four edits to a fresh copy of the good file.
        int edits = 1 + int(rnd(4));
        // The isEmpty check keeps rnd from being called with a size of zero after a truncate or a
        // remove.
        for (int k = 0; k < edits && !bad.isEmpty(); ++k) {
            int at = int(rnd(quint32(bad.size())));
            switch (rnd(4)) {
            case 0:
                // Subtracting 1 keeps the terminating NUL of the array out of the choices.
                bad[at] = alphabet[rnd(sizeof(alphabet) - 1)];
                break;
            case 1:
                // rnd(40) can return 0, which removes nothing. The same holds for inserting an
                // empty slice below.
                bad.remove(at, int(rnd(40)));
                break;
            case 2:
                // Inserts a copy of a random slice of the file itself, which doubles tags and
                // attributes.
                bad.insert(at, bad.mid(int(rnd(quint32(bad.size()))), int(rnd(60))));
                break;
            case 3:
                bad.truncate(at);
                break;
            }
        }
        ReportTemplate damaged;
        try {
            damaged = parseTemplate(bad, QStringLiteral("Ruim.rtm"));
            ++loaded;
        } catch (const TemplateError &e) {
            ++refused;
            EXPECT_TRUE(e.message().contains(QStringLiteral("Ruim.rtm")));
            // A refused file is not run, so only templates that loaded reach the engine.
            continue;
        }
        try {
            // A RunError is an accepted outcome. Any other exception, crash or hang fails the
            // test.
            Engine engine(damaged, {&rows});
            engine.run();
            ++ran;
        } catch (const RunError &) { }
    }
    // Each outcome must happen at least once, so the damage is neither always fatal nor always
    // harmless.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(ran, 0);
}

// What a damaged or hostile file holds must end in a TemplateError naming the
// file and the line, not in a crash, a hang or a page the size of a planet.
TEST(TemplateFile, HostileSizesNamesAndNestingAreRefusedWithFileAndLine)
{
    struct Case
    {
        const char *what;
        QByteArray xml;
        QString expected;
    };
    QByteArray deep = "<report formatVersion=\"1\">\n<band type=\"detail\">";
    for (int i = 0; i < 60000; ++i)
        deep += "<text>";
    for (int i = 0; i < 60000; ++i)
        deep += "</text>";
    deep += "</band></report>";
    // Sizes above the limit, negative margins, repeated band names and deep nesting must all be
    // refused with the line where they occur. The band-name case must also report the line of the
    // first use.
    const std::vector<Case> cases {
            {"huge rectangle",
             "<report formatVersion=\"3\">\n<data><detail>\n<rect height=\"1e300\"/></detail></data></report>",
             QStringLiteral("linha 3: valor 1e300 fora do intervalo")},
            {"huge width",
             "<report formatVersion=\"3\">\n<data><detail><text width=\"99999\"/></detail></data></report>",
             QStringLiteral("linha 2: valor 99999 fora do intervalo")},
            {"negative margin",
             "<report formatVersion=\"3\">\n<page marginLeft=\"-50\"/><data><detail/></data></report>",
             QStringLiteral("linha 2: valor -50 fora do intervalo")},
            {"thick border",
             "<report formatVersion=\"3\"><data><detail><rect borderWidth=\"1e9\"/></detail></data></report>",
             QStringLiteral("fora do intervalo")},
            {"band name twice",
             "<report formatVersion=\"3\">\n<pageHeader name=\"A\"/>\n<data>\n<detail name=\"A\"/></data></report>",
             QStringLiteral("linha 4: o nome de faixa \"A\" já foi usado na linha 2")},
            {"60,000 nested elements (version 1)", deep, QStringLiteral("linha 2: elementos aninhados demais")},
    };
    for (const Case &c : cases) {
        try {
            parseTemplate(c.xml, QStringLiteral("Hostil.rtm"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Hostil.rtm\""))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.what();
        }
    }
    // The largest sizes allowed still load.
    ReportTemplate t = parseTemplate("<report formatVersion=\"3\"><data><detail><rect width=\"5000\" height=\"5000\" "
                                     "x=\"-5000\"/></detail></data></report>");
    // y was not written, so it reads as 0.
    EXPECT_EQ(t.data.detail.elements.at(0).rect, QRectF(-5000, 0, 5000, 5000));
}

// A bad expression in a loaded template stops the run with the file and the
// line of its element, as a damaged file does.
TEST(TemplateFile, BadExpressionsNameTheFileAndTheLineOfTheirElement)
{
    struct Case
    {
        const char *what;
        QString text;
        QString expected;
    };
    // Covers dates pushed far out of range, nesting by parentheses and by 300,000 unary minus
    // signs, length (a leading 1 plus 49,999 copies of "+1" makes 50,000 terms), and an unknown
    // function name.
    const std::vector<Case> cases {
            {"month of a date out of range", QStringLiteral("[Format('mmmm', IncDay(Date, 1000000000000))]"),
             QStringLiteral("fora do intervalo")},
            {"weekday of a date out of range", QStringLiteral("[Format('dddd', IncDay(Date, 1000000000000))]"),
             QStringLiteral("fora do intervalo")},
            {"5,000 nested parentheses",
             QStringLiteral("[%1 1 %2]").arg(QString(5000, QLatin1Char('(')), QString(5000, QLatin1Char(')'))),
             QStringLiteral("aninhada demais")},
            {"300,000 minus signs", QStringLiteral("[%1 1]").arg(QString(300000, QLatin1Char('-'))),
             QStringLiteral("aninhada demais")},
            {"a sum of 50,000 terms", QStringLiteral("[1%1]").arg(QStringLiteral("+1").repeated(49999)),
             QStringLiteral("longa demais")},
            {"unknown function", QStringLiteral("[Sqrt(4)]"), QStringLiteral("função desconhecida")},
    };
    for (const Case &c : cases) {
        ReportTemplate t;
        // Both the band and the element are named, so the run error can name the element.
        t.data.detail.name = QStringLiteral("Detalhe");
        Element e;
        e.name = QStringLiteral("Valor");
        e.rect = QRectF(0, 0, 50, 5);
        e.text = c.text;
        t.data.detail.elements.push_back(e);
        QByteArray xml = serializeTemplate(t);
        // The element's line is the number of newlines before its first <text tag plus one, which
        // is what the run error must report.
        const int line = int(xml.left(xml.indexOf("<text")).count('\n')) + 1;
        // Loading must succeed, since the file itself is well formed. The bad expression may only
        // fail at run time.
        ReportTemplate loaded = parseTemplate(xml, QStringLiteral("Conta.rtm"));
        try {
            // No data pipelines are given, and the test relies on the run still evaluating the
            // element's text and raising a RunError.
            Engine engine(loaded, {});
            engine.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RunError &err) {
            EXPECT_TRUE(
                    err.message().startsWith(QStringLiteral("Modelo de relatório \"Conta.rtm\", linha %1: ").arg(line)))
                    << c.what << ": " << err.what();
            EXPECT_TRUE(err.message().contains(c.expected)) << c.what << ": " << err.what();
            EXPECT_TRUE(err.message().contains(QStringLiteral("elemento \"Valor\""))) << c.what;
        }
    }
}
