/*
 * Keeps a template, its file name, a document name, an output device name and a list of
 * caller-owned pipelines, and builds a new Engine from them for each run. prepare lays the report
 * out without showing anything; print either prepares the pages and sends them to a printer after
 * the print dialog, or runs the engine inside a preview window; design opens the designer and
 * copies back only a template that was saved. Each std::function member, when set, replaces the
 * matching dialog.
 */
#include "reportengine/Reporter.h"

#include "reportengine/Designer.h"
#include "reportengine/Engine.h"
#include "reportengine/Preview.h"
#include "reportengine/Render.h"
#include "reportengine/TemplateFile.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

namespace report {

Reporter::Reporter(QObject *parent) : QObject(parent) { }
Reporter::~Reporter() = default;

void Reporter::loadTemplate()
{
    m_tpl = report::loadTemplate(m_fileName);
}

void Reporter::saveTemplate()
{
    report::saveTemplate(m_tpl, m_fileName);
}

void Reporter::setDeviceType(const QString &device)
{
    // The match is exact and case-sensitive; on refusal the device already set stays as it was.
    if (device != QLatin1String("Screen") && device != QLatin1String("Printer"))
        throw std::invalid_argument(QStringLiteral("Dispositivo de saída desconhecido: %1").arg(device).toStdString());
    m_device = device;
}

void Reporter::addPipeline(Pipeline *p)
{
    // Null pointers and pointers already listed are ignored, and the order of addition is kept.
    if (p && std::find(m_pipes.begin(), m_pipes.end(), p) == m_pipes.end()) m_pipes.push_back(p);
}

void Reporter::removePipeline(Pipeline *p)
{
    // Removes every occurrence; a pointer that is not listed leaves the list as it is.
    m_pipes.erase(std::remove(m_pipes.begin(), m_pipes.end(), p), m_pipes.end());
}

std::shared_ptr<PreparedReport> Reporter::prepare()
{
    // The base directory is the folder of the template file.
    Engine engine(m_tpl, m_pipes);
    engine.setDocumentName(m_documentName);
    engine.setBaseDir(QFileInfo(m_fileName).absolutePath());
    return engine.run();
}

void Reporter::print(QWidget *parent)
{
    if (m_device == QLatin1String("Printer")) {
        auto pages = prepare();
        if (pages->pages.empty()) return; // a report that prints nothing when it has no rows: no print job either
        // Problems are reported before the dialog, and printing still goes on.
        if (!pages->problems.isEmpty()) {
            if (warn)
                warn(problemsText(*pages));
            else
                QMessageBox::warning(parent, QStringLiteral("Atenção"), problemsText(*pages));
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(pageLayout(pages->page));
        printer.setDocName(m_documentName);
        // The range starts as all pages; whatever the dialog leaves is passed to printReport,
        // which takes 0 as all.
        printer.setFromTo(1, int(pages->pages.size()));
        bool ok = false;
        if (printDialog) {
            ok = printDialog(printer);
        } else {
            QPrintDialog dlg(&printer, parent);
            dlg.setMinMax(1, int(pages->pages.size()));
            ok = dlg.exec() == QDialog::Accepted;
        }
        // A cancelled dialog prints nothing.
        if (ok) printReport(*pages, printer, printer.fromPage(), printer.toPage());
        return;
    }
    PreviewWindow preview(parent);
    preview.setWindowTitle(m_documentName);
    // The preview gets the same seams; warn keeps the window's default when none is set here.
    preview.printDialog = printDialog;
    if (warn) preview.warn = warn;
    Engine engine(m_tpl, m_pipes);
    engine.setDocumentName(m_documentName);
    engine.setBaseDir(QFileInfo(m_fileName).absolutePath());
    // Shown before the run so pages appear as they are made, and the run can be cancelled from the
    // window.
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
    // The designer works on the current template and pipelines; the file name tells it where to
    // save.
    designer.setPipelines(m_pipes);
    designer.openTemplate(m_tpl, m_fileName);
    if (showDesigner)
        showDesigner(designer);
    else
        designer.exec();
    // Only what was saved counts: a session whose changes were discarded leaves the template as it was.
    if (designer.savedTemplate()) m_tpl = *designer.savedTemplate();
}

} // namespace report
