#pragma once
// What the program asks of the engine: a template loaded by file name, the
// print job's name, output to "Screen" (preview) or "Printer", the designer on
// the loaded template saved back to its file, and named pipelines.
#include "reportengine/Model.h"
#include "reportengine/Pipeline.h"
#include "reportengine/Prepared.h"

#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace report {

class DesignerWindow;
class PreviewWindow;

class Reporter : public QObject
{
    Q_OBJECT
public:
    explicit Reporter(QObject *parent = nullptr);
    ~Reporter() override;

    void setTemplateFileName(const QString &f) { m_fileName = f; }
    QString templateFileName() const { return m_fileName; }
    void loadTemplate(); // from templateFileName(); throws TemplateError
    void saveTemplate(); // back to templateFileName(); throws TemplateError
    ReportTemplate &reportTemplate() { return m_tpl; }
    void setReportTemplate(const ReportTemplate &t) { m_tpl = t; }

    void setDocumentName(const QString &n) { m_documentName = n; }
    QString documentName() const { return m_documentName; }
    // "Screen" or "Printer"; anything else is refused with std::invalid_argument.
    void setDeviceType(const QString &device);
    QString deviceType() const { return m_device; }

    // Pipelines stay owned by the caller; a name given later by setName() counts.
    void addPipeline(Pipeline *p);
    void removePipeline(Pipeline *p);
    void clearPipelines() { m_pipes.clear(); }
    const std::vector<Pipeline *> &pipelines() const { return m_pipes; }

    // Lays the report out without showing anything. Throws RunError.
    std::shared_ptr<PreparedReport> prepare();
    // Screen: the preview, modal; Printer: the platform print dialog, then the pages.
    void print(QWidget *parent = nullptr);
    // Shows the designer modally on the loaded template; it saves to the same file.
    void design(QWidget *parent = nullptr);

    // Seams for tests and for callers that want their own dialogs.
    std::function<bool(QPrinter &)> printDialog; // default: QPrintDialog
    std::function<void(PreviewWindow &)> showPreview; // default: exec()
    std::function<void(DesignerWindow &)> showDesigner; // default: exec()
    // What a run could not print (a value no barcode holds); default: a message box.
    std::function<void(const QString &)> warn;

private:
    QString m_fileName;
    QString m_documentName = QStringLiteral("Report");
    QString m_device = QStringLiteral("Screen");
    ReportTemplate m_tpl = ReportTemplate::blank();
    std::vector<Pipeline *> m_pipes;
};

} // namespace report
