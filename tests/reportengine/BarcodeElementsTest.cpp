// The bank-slip barcode (Interleaved 2 of 5) and the QR Code elements: the
// template file, the values that cannot be encoded, and the sizes the banks
// and PIX ask for, measured from the rectangles the engine draws.
#include "Fixtures.h"
#include "reportengine/Preview.h"
#include "reportengine/Render.h"
#include "reportengine/Reporter.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/elements/ElementKinds.h"

#include <QBuffer>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;

namespace {

// Tests for the boleto barcode (Interleaved 2 of 5) and QR Code elements: how they are written to
// and read from the template file, how the designer labels them, how bad values are refused, and
// how big the engine draws them. Most tests build a one-row report through runWith, find the first
// Bars primitive with barsOf, and measure its bar rectangles from PreparedReport::symbols with
// extent. k44 is the 44-digit value that the tests expect to encode cleanly, and the "43
// algarismos" case cuts one digit off it.
const QString k44 = QStringLiteral("99991234500000123450000001238000000012345670");

Element symbol(ElementKind kind, const QString &text, QRectF rect)
{
    Element e;
    e.kind = kind;
    // The name is what the problem messages quote, so the checks look for elemento "Barras" for
    // the barcode and elemento "Pix" for the QR Code.
    e.name = kind == ElementKind::Itf ? QStringLiteral("Barras") : QStringLiteral("Pix");
    e.text = text;
    e.rect = rect;
    return e;
}

// One row of BOLETO.VALOR printed by one element bound to it.
std::shared_ptr<PreparedReport> runWith(ElementKind kind, const QVariant &value, QRectF rect)
{
    ReportTemplate t = ReportTemplate::blank();
    t.pageHeader.reset();
    t.pageFooter.reset();
    t.data.pipeline = QStringLiteral("BOLETO");
    // The band is the symbol's bottom plus 2 mm, and the marker text "depois" sits in the last 1.5
    // mm. For a 35 mm QR Code the band is 37 mm and the text runs from 35.5 to 37 mm, so a refused
    // symbol can be shown not to stop the rest of the band from printing.
    t.data.detail = band(BandKind::Detail, rect.bottom() + 2,
                         {symbol(kind, QStringLiteral("[BOLETO.VALOR]"), rect),
                          text(QStringLiteral("depois"), 0, rect.bottom() + 0.5, 30, 1.5)});
    // One field, one row: every call prints exactly one record, so any problem comes from that
    // single value.
    MemoryPipeline pipe(QStringLiteral("BOLETO"), {{QStringLiteral("VALOR"), FieldType::String, 200}}, {{value}});
    Engine engine(t, {&pipe});
    return engine.run();
}

const Primitive *barsOf(const PreparedReport &r)
{
    // Searches every page and returns the first Bars primitive. It returns nullptr when no symbol
    // was drawn, which is how the tests detect a refusal.
    for (const PreparedPage &page : r.pages)
        for (const Primitive &p : page.items)
            if (p.kind == Primitive::Kind::Bars) return &p;
    return nullptr;
}

QRectF extent(const std::vector<QRectF> &bars)
{
    // Starts as a null rectangle, so the first bar becomes the extent rather than being joined
    // with a rectangle at the origin. An empty list gives a null rectangle.
    QRectF all;
    for (const QRectF &b : bars)
        all = all.isNull() ? b : all.united(b);
    return all;
}

} // namespace

// Round trip: the barcode's tag and attributes must appear in exactly this order and spelling. The
// QR Code carries a visibleWhen so that an extra attribute also has to survive the trip back.
TEST(BarcodeElements, BothKindsSurviveTheTemplateFile)
{
    ReportTemplate t = ReportTemplate::blank();
    t.data.detail.elements = {
            symbol(ElementKind::Itf, QStringLiteral("[BOLETO.CODIGO_BARRAS]"), QRectF(5, 2, 113, 13)),
            symbol(ElementKind::QrCode, QStringLiteral("[BOLETO.PIX]"), QRectF(130, 1.5, 35.25, 35.25))};
    t.data.detail.elements[1].visibleWhen = QStringLiteral("[BOLETO.PIX] <> ''");
    const QByteArray xml = serializeTemplate(t);
    EXPECT_TRUE(xml.contains("<itf name=\"Barras\" x=\"5\" y=\"2\" width=\"113\" height=\"13\">"
                             "[BOLETO.CODIGO_BARRAS]</itf>"))
            << xml.constData();
    EXPECT_TRUE(xml.contains("<qrcode ")) << xml.constData();
    const ReportTemplate back = parseTemplate(xml);
    // Whole-template equality, so nothing else was lost or added on reading.
    EXPECT_EQ(back, t);
    ASSERT_EQ(back.data.detail.elements.size(), 2u);
    EXPECT_EQ(back.data.detail.elements[0].kind, ElementKind::Itf);
    EXPECT_EQ(back.data.detail.elements[1].kind, ElementKind::QrCode);
    EXPECT_EQ(back.data.detail.elements[1].text, QStringLiteral("[BOLETO.PIX]"));
}

// A file written by hand, with no element names, must still give both kinds with their rectangles
// and their text.
TEST(BarcodeElements, AFileWrittenByHandReads)
{
    const QByteArray xml = "<report formatVersion=\"3\"><data><detail height=\"40\">"
                           "<itf x=\"0\" y=\"0\" width=\"113\" height=\"13\">[B.C]</itf>"
                           "<qrcode x=\"120\" y=\"0\" width=\"35\" height=\"35\">[B.P]</qrcode>"
                           "</detail></data></report>";
    const ReportTemplate t = parseTemplate(xml);
    ASSERT_EQ(t.data.detail.elements.size(), 2u);
    EXPECT_EQ(t.data.detail.elements[0].kind, ElementKind::Itf);
    EXPECT_EQ(t.data.detail.elements[0].rect, QRectF(0, 0, 113, 13));
    EXPECT_EQ(t.data.detail.elements[1].kind, ElementKind::QrCode);
    EXPECT_EQ(t.data.detail.elements[1].text, QStringLiteral("[B.P]"));
}

TEST(BarcodeElements, TheDesignerNamesThemInPortuguese)
{
    EXPECT_EQ(elementKindInfo(ElementKind::Itf).label, QStringLiteral("Código de barras (boleto)"));
    EXPECT_EQ(elementKindInfo(ElementKind::QrCode).label, QStringLiteral("QR Code (PIX)"));
    EXPECT_EQ(elementKindTag(ElementKind::Itf), QStringLiteral("itf"));
    EXPECT_EQ(elementKindTag(ElementKind::QrCode), QStringLiteral("qrcode"));
}

// A value no code can hold prints nothing there, says why, and the rest of the page prints.
TEST(BarcodeElements, AValueThatCannotBeEncodedPrintsNothingAndIsReported)
{
    struct Case
    {
        ElementKind kind;
        QVariant value;
        QString said;
    };
    // The rectangles are sized to fit each symbol, so the only reason left for a refusal is the
    // value itself.
    const QRectF itf(0, 0, 113, 13), qr(0, 0, 35, 35);
    // Blank and whitespace-only values count as empty. One case hides a full-width digit among
    // ASCII digits, so digits from other scripts are refused. 43 digits is too short, 92 does not
    // fit the code at all, and 8000 characters is more than a QR Code can hold.
    const std::vector<Case> cases = {
            {ElementKind::Itf, QString(), QStringLiteral("vazio")},
            {ElementKind::Itf, QStringLiteral("   "), QStringLiteral("vazio")},
            {ElementKind::Itf, k44.left(43), QStringLiteral("43 algarismos")},
            {ElementKind::Itf, QStringLiteral("1234-5678"), QStringLiteral("não são algarismos")},
            {ElementKind::Itf, QStringLiteral("12345678901234567890123456789012345678901２34"),
             QStringLiteral("não são algarismos")},
            {ElementKind::Itf, QString(92, QLatin1Char('1')), QStringLiteral("não cabe neste código")},
            {ElementKind::QrCode, QString(), QStringLiteral("vazio")},
            {ElementKind::QrCode, QString(8000, QLatin1Char('x')), QStringLiteral("mais do que um QR Code guarda")},
    };
    for (const Case &c : cases) {
        // Only the first 50 characters go into the trace, so the 8000-character case stays
        // readable.
        SCOPED_TRACE(c.value.toString().left(50).toStdString());
        auto r = runWith(c.kind, c.value, c.kind == ElementKind::Itf ? itf : qr);
        EXPECT_EQ(barsOf(*r), nullptr);
        // Exactly one message per refused value. It must give the reason and name the element.
        ASSERT_EQ(r->problems.size(), 1);
        EXPECT_TRUE(r->problems[0].contains(c.said)) << r->problems[0].toStdString();
        EXPECT_TRUE(r->problems[0].contains(c.kind == ElementKind::Itf ? QStringLiteral("elemento \"Barras\"")
                                                                       : QStringLiteral("elemento \"Pix\"")))
                << r->problems[0].toStdString();
        // The marker below the symbol still prints, so a refused symbol blanks only its own space.
        EXPECT_TRUE(allLines(*r).contains(QStringLiteral("depois")));
    }
}

TEST(BarcodeElements, AGoodValuePrintsWithoutProblems)
{
    auto itf = runWith(ElementKind::Itf, k44, QRectF(0, 0, 113, 13));
    EXPECT_NE(barsOf(*itf), nullptr);
    EXPECT_TRUE(itf->problems.isEmpty()) << itf->problems.join(QLatin1Char('\n')).toStdString();
    auto qr = runWith(ElementKind::QrCode, QStringLiteral("Olá, São Paulo"), QRectF(0, 0, 35, 35));
    EXPECT_NE(barsOf(*qr), nullptr);
    EXPECT_TRUE(qr->problems.isEmpty());
}

// 44 digits: a start, 22 pairs and a stop make 405 narrow widths of 0,254 mm,
// about 103 mm, and 13 mm high; wide bars are three narrow ones.
TEST(BarcodeElements, TheBankBarcodeHasTheBanksSizes)
{
    // The element sits at (4, 1), yet the bars below start at top 0 and left 5 or more. Bar
    // rectangles are therefore in the element's own coordinates, not the page's.
    auto r = runWith(ElementKind::Itf, k44, QRectF(4, 1, 113, 13));
    const Primitive *p = barsOf(*r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rect.size(), QSizeF(113, 13));
    const std::vector<QRectF> &bars = r->symbols[size_t(p->image)].bars;
    const QRectF all = extent(bars);
    EXPECT_NEAR(all.width(), 103.0, 0.5);
    // 405 × 0.254 = 102.87 mm.
    EXPECT_NEAR(all.width(), 405 * 0.254, 1e-6);
    EXPECT_NEAR(all.height(), 13.0, 1e-9);
    EXPECT_GE(all.left(), 5.0 - 1e-9);
    // 113 − 102.87 leaves 10.13 mm, which is 5.065 mm on each side once the code is centred. The
    // test requires at least 5 mm of quiet zone.
    EXPECT_GE(113 - all.right(), 5.0 - 1e-9);
    // The first digit of each pair is drawn in five bars, the second in the spaces
    // between them; start and stop add two bars each. Widths are narrow or wide only.
    EXPECT_EQ(bars.size(), 22u * 5 + 4);
    // Every bar must be exactly 1 or 3 narrow widths. Any other width is reported as its own
    // failure.
    int narrow = 0, wide = 0;
    for (const QRectF &b : bars) {
        if (std::abs(b.width() - 0.254) < 1e-9)
            ++narrow;
        else if (std::abs(b.width() - 3 * 0.254) < 1e-9)
            ++wide;
        else
            ADD_FAILURE() << "bar of " << b.width() << " mm";
        EXPECT_EQ(b.top(), 0);
        EXPECT_EQ(b.height(), 13);
    }
    // A taller element keeps the banks' height, centred; a lower one gets lower bars.
    for (const auto &[height, want] : std::vector<std::pair<double, double>> {{15, 13}, {10, 10}}) {
        // 115 mm wide: the left edge must be (115 − 102.87) / 2 = 6.065 mm. Height 15 gives 13 mm
        // bars starting at 1 mm; height 10 gives 10 mm bars starting at 0.
        auto other = runWith(ElementKind::Itf, k44, QRectF(0, 0, 115, height));
        const Primitive *q = barsOf(*other);
        ASSERT_NE(q, nullptr);
        const QRectF drawn = extent(other->symbols[size_t(q->image)].bars);
        EXPECT_NEAR(drawn.height(), want, 1e-9);
        EXPECT_NEAR(drawn.top(), (height - want) / 2, 1e-9);
        EXPECT_NEAR(drawn.left(), (115 - 405 * 0.254) / 2, 1e-9);
    }
    // 22 pairs × 2 wide bars + 1 in the stop = 45. The 22 × 3 + 3 = 69 narrow bars make up the
    // rest of the 114.
    EXPECT_EQ(wide, 22 * 2 + 1); // two of each digit's five, and one in the stop
    EXPECT_EQ(narrow, 22 * 3 + 3);
}

TEST(BarcodeElements, ABarcodeThatWouldLoseItsQuietZoneIsRefused)
{
    // 110 mm leaves 110 − 102.87 = 7.13 mm, less than the 10 mm both quiet zones need. The message
    // names the 112.9 mm the code would need (written with a decimal comma).
    auto r = runWith(ElementKind::Itf, k44, QRectF(0, 0, 110, 13));
    EXPECT_EQ(barsOf(*r), nullptr);
    ASSERT_EQ(r->problems.size(), 1);
    EXPECT_TRUE(r->problems[0].contains(QStringLiteral("112,9 mm"))) << r->problems[0].toStdString();
}

// The QR's format information (read from the drawn modules) names level M, its
// symbol is at least 25 mm and four modules of white stay inside the element.
TEST(BarcodeElements, TheQrCodeIsLevelMAndAtLeast25mm)
{
    // A complete PIX payload, which is long enough that the symbol's size is decided by the
    // element's side.
    const QString payload = QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000"
                                           "5204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D");
    for (double side : {30.0, 35.0, 50.0}) {
        SCOPED_TRACE(side);
        auto r = runWith(ElementKind::QrCode, payload, QRectF(0, 0, side, side));
        const Primitive *p = barsOf(*r);
        ASSERT_NE(p, nullptr);
        const std::vector<QRectF> &bars = r->symbols[size_t(p->image)].bars;
        const QRectF all = extent(bars);
        // The module is taken as the smallest side of any bar. Every bar covers whole modules, so
        // this gives one module's size.
        double module = 1e9;
        for (const QRectF &b : bars)
            module = std::min({module, b.width(), b.height()});
        // The symbol's side in modules must be the same both ways and of the form 17 + 4 ×
        // version, as every QR version is.
        const int n = qRound(all.width() / module);
        EXPECT_EQ(n, qRound(all.height() / module));
        EXPECT_EQ((n - 17) % 4, 0) << n; // a QR version's side
        EXPECT_GE(all.width(), 25.0);
        EXPECT_GE(all.left(), 4 * module - 1e-9);
        EXPECT_GE(side - all.right(), 4 * module - 1e-9);
        EXPECT_GE(all.top(), 4 * module - 1e-9);
        EXPECT_GE(side - all.bottom(), 4 * module - 1e-9);
        // An n × n map of dark modules rebuilt from the bars. A module covered by two bars fails
        // the test.
        std::vector<std::vector<char>> dark(size_t(n), std::vector<char>(size_t(n), 0));
        for (const QRectF &b : bars) {
            // The bar's top-left corner converted to a module row and column. Its height and width
            // in modules give how many cells it fills.
            const int row = qRound((b.top() - all.top()) / module), col = qRound((b.left() - all.left()) / module);
            for (int y = row; y < row + qRound(b.height() / module); ++y)
                for (int c = col; c < col + qRound(b.width() / module); ++c) {
                    EXPECT_FALSE(dark[size_t(y)][size_t(c)]) << "modules drawn twice";
                    dark[size_t(y)][size_t(c)] = 1;
                }
        }
        int format = 0;
        // The first 8 format bits, read along row 8. Column 6 is skipped because it holds the
        // timing pattern.
        for (int c : {0, 1, 2, 3, 4, 5, 7, 8})
            format = format << 1 | dark[8][size_t(c)];
        // The other 7 bits are read up column 8, skipping row 6. Together they make the 15-bit
        // format word.
        for (int row : {7, 5, 4, 3, 2, 1, 0})
            format = format << 1 | dark[size_t(row)][8];
        // Undoes the fixed mask that the QR standard applies to format information, so that the
        // top two bits name the error-correction level.
        format ^= 0x5412;
        EXPECT_EQ(format >> 13, 0) << "error correction bits (M is 00)";
    }
    // 28 mm is too small for a symbol of at least 25 mm plus its white border. The message names
    // 29.5 mm (written with a decimal comma).
    auto small = runWith(ElementKind::QrCode, payload, QRectF(0, 0, 28, 28));
    EXPECT_EQ(barsOf(*small), nullptr);
    ASSERT_EQ(small->problems.size(), 1);
    EXPECT_TRUE(small->problems[0].contains(QStringLiteral("29,5 mm"))) << small->problems[0].toStdString();
}

// Bars reach a PDF as filled paths, not as a picture.
TEST(BarcodeElements, BarsStayVectorInThePdf)
{
    auto r = runWith(ElementKind::Itf, k44, QRectF(0, 0, 113, 13));
    // The PDF is written to memory, and both spellings of an image XObject's subtype are searched
    // for.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writePdf(*r, &buf);
    EXPECT_FALSE(buf.data().contains("/Subtype /Image"));
    EXPECT_FALSE(buf.data().contains("/Subtype/Image"));
}

// The preview and the printer path tell the user, in words, what was left out.
TEST(BarcodeElements, PreviewAndPrinterSayWhatWasNotPrinted)
{
    // The same report is sent through both device types, and each must warn in words.
    for (const QString &device : {QStringLiteral("Screen"), QStringLiteral("Printer")}) {
        SCOPED_TRACE(device.toStdString());
        Reporter host;
        ReportTemplate t = ReportTemplate::blank();
        t.data.pipeline = QStringLiteral("BOLETO");
        t.data.detail = band(BandKind::Detail, 15,
                             {symbol(ElementKind::Itf, QStringLiteral("[BOLETO.VALOR]"), QRectF(0, 0, 113, 13))});
        host.setReportTemplate(t);
        // The first row, "123", fails and the second, k44, prints, so exactly one warning is
        // expected on each path.
        MemoryPipeline pipe(QStringLiteral("BOLETO"), {{QStringLiteral("VALOR"), FieldType::String, 60}},
                            {{QStringLiteral("123")}, {k44}});
        host.addPipeline(&pipe);
        host.setDeviceType(device);
        QStringList told;
        // The hooks gather the warnings, refuse the print dialog and show no preview. Even so,
        // each path must report the refused barcode exactly once.
        host.warn = [&](const QString &m) { told << m; };
        host.printDialog = [](QPrinter &) { return false; };
        host.showPreview = [](PreviewWindow &) {};
        host.print();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QStringLiteral("O código de barras não foi impresso: o valor \"123\" tem 3 "
                                                    "algarismos")))
                << told[0].toStdString();
    }
}
