// The designer offers every kind of element from its registry: the bank-slip
// barcode and the PIX QR Code are inserted, shown and edited in Portuguese
// like the others, and what is saved prints.
#include "Fixtures.h"
#include "reportengine/Designer.h"
#include "reportengine/DesignerModel.h"
#include "reportengine/DesignerProperties.h"
#include "reportengine/Preview.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/elements/ElementKinds.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;

// Checks the element-kind registry and the designer built on it. Every kind must have a label, an
// icon that draws, a name prefix and a designer painter, and must be found again by its tag and by
// its kind; tags and labels must be unique, and the name "barcode" matches no kind. The barcode
// and QR Code properties must be shown under Portuguese labels. A real DesignerWindow is then
// driven with the mouse: both kinds are placed from the toolbar, their default names and sizes are
// checked, the file is saved and run through the engine, and the designer's preview must warn once
// about a barcode it could not print.
TEST(DesignerElementKinds, EveryKindHasItsCommandIconAndPortugueseName)
{
    QStringList tags, labels;
    for (const ElementKindInfo &k : elementKinds()) {
        SCOPED_TRACE(k.tag.toStdString());
        EXPECT_FALSE(k.label.isEmpty());
        EXPECT_FALSE(k.icon.isEmpty());
        EXPECT_FALSE(k.namePrefix.isEmpty());
        EXPECT_NE(k.paintInDesigner, nullptr);
        EXPECT_FALSE(elementKindIcon(k).pixmap(24, 24).toImage().isNull());
        EXPECT_EQ(elementKindByTag(k.tag), &k);
        EXPECT_EQ(&elementKindInfo(k.kind), &k);
        EXPECT_EQ(elementKindLabel(k.kind), k.label);
        tags << k.tag;
        labels << k.label;
    }
    tags.removeDuplicates();
    labels.removeDuplicates();
    EXPECT_EQ(tags.size(), qsizetype(elementKinds().size()));
    EXPECT_EQ(labels.size(), qsizetype(elementKinds().size()));
    EXPECT_EQ(elementKindByTag(QStringLiteral("barcode")), nullptr);
}

// A clerk sees labels, never the file's names.
TEST(DesignerElementKinds, TheBarcodeKindsShowTheirPropertiesInPortuguese)
{
    // Both symbol kinds offer the same seven properties in this order. The element's content,
    // "text", is second and uses the Content editor.
    for (ElementKind kind : {ElementKind::Itf, ElementKind::QrCode}) {
        const std::vector<PropertyInfo> props = elementProperties(kind);
        QStringList keys, shown;
        for (const PropertyInfo &p : props) {
            keys << p.key;
            shown << p.label;
        }
        EXPECT_EQ(keys,
                  QStringList({QStringLiteral("name"), QStringLiteral("text"), QStringLiteral("x"), QStringLiteral("y"),
                               QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("visibleWhen")}));
        // No label may be a raw key or mention the tag "itf".
        for (const QString &label : shown)
            EXPECT_FALSE(keys.contains(label) || label.contains(QStringLiteral("itf"), Qt::CaseInsensitive))
                    << label.toStdString();
        EXPECT_EQ(props[1].editor, EditorKind::Content);
    }
    EXPECT_EQ(elementProperties(ElementKind::Itf)[1].label, QStringLiteral("Números do código de barras"));
}

TEST(DesignerElementKinds, TheToolBarAndTheInsertMenuPlaceBothAndTheFilePrints)
{
    // The settings folder points to a temporary directory, so the designer's saved settings never
    // touch the user's own.
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString file = dir.filePath(QStringLiteral("Boleto.rtm"));
    ReportTemplate t = ReportTemplate::blank();
    t.data.detail.height = 45;
    saveTemplate(t, file);
    // The window is shown, activated and set to zoom 1.0 before any clicks, so canvasPoint turns
    // millimetres into the pixels the canvas really uses.
    DesignerWindow w;
    w.openTemplate(loadTemplate(file), file);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setZoom(1.0);
    QStringList warned;
    w.warn = [&](const QString &m) { warned << m; };
    DesignerModel &m = w.model();
    auto *bar = w.findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    QStringList menuTexts;
    for (QAction *menu : w.findChild<QMenuBar *>()->actions())
        if (menu->text() == QStringLiteral("&Inserir"))
            for (QAction *a : menu->menu()->actions())
                menuTexts << a->text();
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("Código de barras (boleto)"))) << menuTexts.join('|').toStdString();
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("QR Code (PIX)")));

    // Clicks the toolbar action with this object name. Its ASSERT only leaves the lambda, so the
    // test goes on after a missing action.
    const auto tool = [&](const char *name) {
        QAction *found = nullptr;
        for (QAction *a : bar->actions())
            if (a->objectName() == QLatin1String(name)) found = a;
        ASSERT_NE(found, nullptr) << name;
        EXPECT_FALSE(found->icon().isNull());
        QTest::mouseClick(bar->widgetForAction(found), Qt::LeftButton);
    };
    // Picks a tool, then clicks at a point given in millimetres inside the detail band.
    const auto place = [&](const char *name, QPointF mm) {
        tool(name);
        QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, w.canvasPoint(m.reportTemplate().data.detail.name, mm));
    };
    const QString detail = m.reportTemplate().data.detail.name;
    place("codigo-barras", QPointF(0, 2.5));
    place("qrcode", QPointF(140, 2.5));
    const Band *b = m.band(detail);
    ASSERT_EQ(b->elements.size(), 2u);
    const Element itf = b->elements[0], qr = b->elements[1];
    EXPECT_EQ(itf.kind, ElementKind::Itf);
    EXPECT_EQ(itf.name, QStringLiteral("CodigoBarras1"));
    // The defaults of a placed barcode: 115 × 15 mm at the point clicked, named from the kind's
    // prefix plus a counter.
    EXPECT_EQ(itf.rect, QRectF(0, 2.5, 115, 15));
    EXPECT_EQ(qr.kind, ElementKind::QrCode);
    EXPECT_EQ(qr.name, QStringLiteral("QrCode1"));
    EXPECT_EQ(qr.rect.size(), QSizeF(35, 35));

    // The property list of the selected QR Code, in Portuguese.
    auto *props = w.findChild<QTableWidget *>();
    ASSERT_NE(props, nullptr);
    QStringList rows;
    for (int r = 0; r < props->rowCount(); ++r)
        rows << props->item(r, 0)->text();
    EXPECT_TRUE(rows.contains(QStringLiteral("Conteúdo do QR Code"))) << rows.join('|').toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("Fonte")));

    m.setElementProperty(itf.name, QStringLiteral("text"), QStringLiteral("[BOLETO.CODIGO]"));
    m.setElementProperty(qr.name, QStringLiteral("text"), QStringLiteral("[BOLETO.PIX]"));
    w.canvas()->repaint(); // both drawn with their sample bars
    ASSERT_TRUE(w.saveTemplate());
    EXPECT_TRUE(warned.isEmpty()) << warned.join('\n').toStdString();
    const ReportTemplate saved = loadTemplate(file);
    ASSERT_EQ(saved.data.detail.elements.size(), 2u);
    EXPECT_EQ(saved.data.detail.elements[0].text, QStringLiteral("[BOLETO.CODIGO]"));

    // Run as saved, with only the detail's pipeline added. Both symbols must draw on page 1 with
    // no problems.
    ReportTemplate run = saved;
    run.data.pipeline = QStringLiteral("BOLETO");
    MemoryPipeline pipe(
            QStringLiteral("BOLETO"),
            {{QStringLiteral("CODIGO"), FieldType::String, 44}, {QStringLiteral("PIX"), FieldType::String, 99}},
            {{QStringLiteral("99991234500000123450000001238000000012345670"), QStringLiteral("pix")}});
    Engine engine(run, {&pipe});
    auto pages = engine.run();
    EXPECT_TRUE(pages->problems.isEmpty()) << pages->problems.join('\n').toStdString();
    int symbols = 0;
    for (const Primitive &p : pages->pages.at(0).items)
        symbols += p.kind == Primitive::Kind::Bars;
    EXPECT_EQ(symbols, 2);

    // The designer's preview says, in its own warning, what it could not print.
    m.setElementProperty(itf.name, QStringLiteral("text"), QStringLiteral("123"));
    m.setElementProperty(qr.name, QStringLiteral("text"), QStringLiteral("Olá"));
    // The preview is opened from the toolbar, so a 10 ms timer looks for a visible PreviewWindow
    // with a complete report, then closes it and deletes itself. The test expects this to have
    // happened by the time the click returns.
    auto *watch = new QTimer;
    bool shown = false;
    QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PreviewWindow *>(top);
                p && p->isVisible() && p->report() && p->report()->complete) {
                shown = true;
                watch->stop();
                watch->deleteLater();
                p->close();
            }
    });
    watch->start(10);
    tool("visualizar");
    EXPECT_TRUE(shown);
    // Only the barcode is refused, because "123" has 3 digits; "Olá" encodes in a QR Code. The
    // warning comes through the designer's own warn hook.
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains(QStringLiteral("O código de barras não foi impresso: o valor \"123\" tem 3")))
            << warned[0].toStdString();
}
