// The six blank templates: page setups that fit their names, placed beside the
// executables, and each one filled in (as a user would in the designer) and
// rendered to PDF. This doubles as the example of the engine's whole road.
#include "reportengine/DesignerModel.h"
#include "reportengine/Engine.h"
#include "Fixtures.h"
#include "reportengine/Render.h"
#include "reportengine/TemplateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;

// Checks all six blank templates the program ships. Each file in the source tree's
// resources/Relatorios (found through VELMORA_SOURCE_DIR) must equal the copy the build puts in
// Relatorios beside the executable, and its page size must match the table in millimetres. Each
// template is then filled in through DesignerModel as a user would: the detail is bound to
// CLIENTES, the NOME and VALOR fields are placed (VALOR with the format ###,##0.00), a title goes
// in the page header and "Página [Page] de [Pages]" in the page footer. The result is saved to a
// temporary folder and loaded again. The engine runs it over 200 rows and writes a PDF. The first
// page must show "Cliente 0" followed by 1.000,50, and the last page must give the page count
// twice. When poppler's pdfinfo is installed, the PDF's page size in points is compared with
// millimetres / 25.4 × 72 (210 mm gives about 595.3 pt), within one point, and pdftotext must find
// the last customer.
TEST(BlankTemplates, FitTheirNamesAndRenderToPdf)
{
    struct Case
    {
        const char *name;
        double width, height;
    }; // mm, as printed
    const Case cases[] = {
            {"RELPADRAO", 280, 240},
            {"RELPADRAO A4", 210, 297},
            {"RELPADRAO A4 PAISAGEM", 297, 210},
            {"RELPADRAO CONTINUO", 240, 280},
            {"RELPADRAO CONTINUO PAISAGEM", 280, 240},
            {"RELPADRAO CONTINUO RAZAO", 381, 279.4},
    };
    const QDir source(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/Relatorios"));
    const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios"));
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    qputenv("XDG_CONFIG_HOME", QTemporaryDir().path().toUtf8());
    QTemporaryDir out;
    MemoryPipeline people(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40},
                                                       {QStringLiteral("VALOR"), FieldType::Currency, 0}});
    for (int i = 0; i < 200; ++i)
        people.addRow({QStringLiteral("Cliente %1").arg(i), 1000.5 + i});
    for (const Case &c : cases) {
        const QString file = QString::fromLatin1(c.name) + QStringLiteral(".rtm");
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(beside.exists(file)) << "the build places Relatorios/ beside the executables";
        ReportTemplate blank = loadTemplate(source.filePath(file));
        EXPECT_TRUE(loadTemplate(beside.filePath(file)) == blank);
        EXPECT_EQ(blank.page.pageSize(), QSizeF(c.width, c.height));

        DesignerModel designer;
        designer.setTemplate(blank, out.filePath(file));
        const ReportTemplate &t = designer.reportTemplate();
        designer.setDetailPipeline(QStringLiteral("CLIENTES"));
        designer.insertField(t.data.detail.name, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(0, 2.5));
        QString value = designer.insertField(t.data.detail.name, QStringLiteral("CLIENTES"), QStringLiteral("VALOR"),
                                             QPointF(60, 2.5));
        designer.setElementProperty(value, QStringLiteral("format"), QStringLiteral("###,##0.00"));
        QString title = designer.insertElement(t.pageHeader->name, ElementKind::Text, QRectF(0, 2.5, 120, 6));
        designer.setElementProperty(title, QStringLiteral("text"), QString::fromLatin1(c.name));
        QString pages = designer.insertElement(t.pageFooter->name, ElementKind::Text, QRectF(0, 2.5, 60, 5));
        designer.setElementProperty(pages, QStringLiteral("text"), QStringLiteral("Página [Page] de [Pages]"));
        designer.save();

        Engine engine(loadTemplate(out.filePath(file)), {&people});
        auto r = engine.run();
        ASSERT_TRUE(r->complete);
        const QString pdf = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        writePdf(*r, pdf);
        EXPECT_TRUE(r->pageText(0).contains(QStringLiteral("Cliente 0\n1.000,50")));
        EXPECT_TRUE(
                r->pageText(int(r->pages.size()) - 1).contains(QStringLiteral("Página %1 de %1").arg(r->pages.size())));
        if (!poppler) continue;
        QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                                            .match(run(QStringLiteral("pdfinfo"), {pdf}));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_NEAR(m.captured(1).toDouble(), c.width / 25.4 * 72, 1.0);
        EXPECT_NEAR(m.captured(2).toDouble(), c.height / 25.4 * 72, 1.0);
        EXPECT_TRUE(
                run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Cliente 199")));
    }
}
