#include "reportengine/Reporter.h"

#include "reportengine/Designer.h"
#include "reportengine/Engine.h"
#include "reportengine/Preview.h"
#include "reportengine/Render.h"
#include "reportengine/TemplateFile.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

namespace report {

Reporter::Reporter(QObject *parent) : QObject(parent) { }
Reporter::~Reporter() = default;

void Reporter::loadTemplate()
{
    tpl_ = report::loadTemplate(fileName_);
}

void Reporter::saveTemplate()
{
    report::saveTemplate(tpl_, fileName_);
}

void Reporter::setDeviceType(const QString &device)
{
    if (device != QLatin1String("Screen") && device != QLatin1String("Printer"))
        throw std::invalid_argument(QStringLiteral("Dispositivo de saída desconhecido: %1").arg(device).toStdString());
    device_ = device;
}

void Reporter::addPipeline(Pipeline *p)
{
    if (p && std::find(pipes_.begin(), pipes_.end(), p) == pipes_.end()) pipes_.push_back(p);
}

void Reporter::removePipeline(Pipeline *p)
{
    pipes_.erase(std::remove(pipes_.begin(), pipes_.end(), p), pipes_.end());
}

std::shared_ptr<PreparedReport> Reporter::prepare()
{
    Engine engine(tpl_, pipes_);
    engine.setDocumentName(documentName_);
    engine.setBaseDir(QFileInfo(fileName_).absolutePath());
    return engine.run();
}

void Reporter::print(QWidget *parent)
{
    if (device_ == QLatin1String("Printer")) {
        auto pages = prepare();
        if (pages->pages.empty()) return; // a report that prints nothing when it has no rows: no print job either
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(pageLayout(pages->page));
        printer.setDocName(documentName_);
        printer.setFromTo(1, int(pages->pages.size()));
        bool ok = false;
        if (printDialog) {
            ok = printDialog(printer);
        } else {
            QPrintDialog dlg(&printer, parent);
            dlg.setMinMax(1, int(pages->pages.size()));
            ok = dlg.exec() == QDialog::Accepted;
        }
        if (ok) printReport(*pages, printer, printer.fromPage(), printer.toPage());
        return;
    }
    PreviewWindow preview(parent);
    preview.setWindowTitle(documentName_);
    preview.printDialog = printDialog;
    Engine engine(tpl_, pipes_);
    engine.setDocumentName(documentName_);
    engine.setBaseDir(QFileInfo(fileName_).absolutePath());
    preview.show();
    preview.runEngine(engine);
    if (preview.closeRequested()) return; // closed while the pages were being made
    if (showPreview)
        showPreview(preview);
    else
        preview.exec();
}

void Reporter::design(QWidget *parent)
{
    DesignerWindow designer(parent);
    designer.setPipelines(pipes_);
    designer.openTemplate(tpl_, fileName_);
    if (showDesigner)
        showDesigner(designer);
    else
        designer.exec();
    // Only what was saved counts: a session whose changes were discarded leaves the template as it was.
    if (designer.savedTemplate()) tpl_ = *designer.savedTemplate();
}

} // namespace report
