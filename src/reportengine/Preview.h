#pragma once
// The preview window: pages appear as the run produces them; zoom, page
// navigation, thumbnails, print (platform dialog) and PDF export.
#include "reportengine/Prepared.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QPushButton;
class QPrinter;

namespace report {

class Engine;

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    enum class ZoomMode { FitPage, FitWidth, Percent };
    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // Runs the engine with this window open, showing pages as they come; the
    // "Cancelar" button (or closing the window) stops the run. Returns the pages.
    std::shared_ptr<PreparedReport> runEngine(Engine &engine);
    void setReport(std::shared_ptr<PreparedReport> report);
    const PreparedReport *report() const { return m_report.get(); }

    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    void goToPage(int page);
    void setZoom(ZoomMode mode, double percent = 100);
    ZoomMode zoomMode() const { return m_mode; }
    double zoom() const { return m_zoom; } // 1.0 = real size
    bool cancelRequested() const { return m_cancel; }
    // The window was closed while a run was going: the run stopped and the window stays closed.
    bool closeRequested() const { return m_closeRequested; }
    void exportPdf(const QString &fileName); // throws std::runtime_error
    void printTo(QPrinter &printer);
    // Replaced by tests: answers the print dialog; the default shows QPrintDialog.
    std::function<bool(QPrinter &)> printDialog;
    // Replaced by tests: asks for the PDF file name; empty = cancelled.
    std::function<QString()> askPdfName;
    // Replaced by the program or tests: shows a failure; the default is a message box.
    std::function<void(const QString &)> warn;

public slots:
    void print();
    void exportPdfInteractive();
    void cancelRun();

protected:
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void reject() override;

private:
    void pagesArrived();
    void updateZoom();
    void updateStatus();
    void refreshThumbnails();
    void showWarning(const QString &text);
    class PageView;
    std::shared_ptr<PreparedReport> m_report;
    PageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QListWidget *m_thumbs = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::Percent;
    double m_percent = 94;
    double m_zoom = 0.94;
    bool m_running = false, m_cancel = false, m_closeRequested = false;
    int m_thumbsDone = 0;
    int m_generation = 1;
};

} // namespace report
