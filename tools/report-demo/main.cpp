// Example of the engine's whole road: blank template -> designer model edits ->
// saved template -> run with a pipeline -> PDF. One PDF per blank template.
#include "reportengine/DesignerModel.h"
#include "reportengine/Engine.h"
#include "reportengine/Render.h"
#include "reportengine/TemplateFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace report;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QDir blanks(QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios"));
    MemoryPipeline people(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40},
                                                       {QStringLiteral("CIDADE"), FieldType::String, 30},
                                                       {QStringLiteral("VALOR"), FieldType::Currency, 0}});
    for (int i = 0; i < 120; ++i)
        people.addRow(
                {QStringLiteral("Cliente %1").arg(i), QStringLiteral("Cidade %1").arg(i / 25), 1000.5 + i * 3.25});
    QTemporaryDir work;
    int written = 0;
    for (const QString &file : blanks.entryList({QStringLiteral("RELPADRAO*.rtm")}, QDir::Files, QDir::Name)) {
        try {
            DesignerModel designer;
            designer.preferences().snapToGrid = false;
            designer.setTemplate(loadTemplate(blanks.filePath(file)), work.filePath(file));
            const ReportTemplate &t = designer.reportTemplate();
            const QString detail = t.data.detail.name;
            designer.setDetailPipeline(QStringLiteral("CLIENTES"));
            QString g = designer.addGroup(QStringLiteral("[CLIENTES.CIDADE]"));
            QString gt = designer.insertElement(g, ElementKind::Text, QRectF(0, 2, 150, 6));
            designer.setElementProperty(
                    gt, QStringLiteral("text"),
                    QStringLiteral("[CLIENTES.CIDADE]: total [Format('###,##0.00', Sum(CLIENTES.VALOR, Group))]"));
            designer.setElementProperty(gt, QStringLiteral("bold"), true);
            designer.insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(0, 2));
            QString v =
                    designer.insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("VALOR"), QPointF(60, 2));
            designer.setElementProperty(v, QStringLiteral("format"), QStringLiteral("###,##0.00"));
            designer.setElementProperty(v, QStringLiteral("hAlign"), QStringLiteral("Right"));
            if (t.pageHeader) {
                QString h = designer.insertElement(t.pageHeader->name, ElementKind::Text, QRectF(0, 2, 150, 7));
                designer.setElementProperty(h, QStringLiteral("text"), file.chopped(4));
                designer.setElementProperty(h, QStringLiteral("fontSize"), 14);
            }
            if (t.pageFooter) {
                QString f = designer.insertElement(t.pageFooter->name, ElementKind::Text, QRectF(0, 2, 60, 5));
                designer.setElementProperty(f, QStringLiteral("text"), QStringLiteral("Página [Page] de [Pages]"));
            }
            designer.save();
            Engine engine(loadTemplate(designer.fileName()), {&people});
            engine.setDocumentName(file.chopped(4));
            auto pages = engine.run();
            const QString pdf = out.filePath(file.chopped(4) + QStringLiteral(".pdf"));
            writePdf(*pages, pdf);
            std::printf("%s: %zu pages\n", qPrintable(pdf), pages->pages.size());
            ++written;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), e.what());
        }
    }
    if (written == 0) std::fprintf(stderr, "no blank templates in %s\n", qPrintable(blanks.path()));
    return written ? 0 : 1;
}
