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
    const PreparedReport *report() const { return report_.get(); }

    int pageCount() const;
    int currentPage() const { return page_; } // 0-based
    void goToPage(int page);
    void setZoom(ZoomMode mode, double percent = 100);
    ZoomMode zoomMode() const { return mode_; }
    double zoom() const { return zoom_; } // 1.0 = real size
    bool cancelRequested() const { return cancel_; }
    // The window was closed while a run was going: the run stopped and the window stays closed.
    bool closeRequested() const { return closeRequested_; }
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
    std::shared_ptr<PreparedReport> report_;
    PageView *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QListWidget *thumbs_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QSpinBox *pageBox_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *printButton_ = nullptr;
    QPushButton *pdfButton_ = nullptr;
    int page_ = 0;
    ZoomMode mode_ = ZoomMode::Percent;
    double percent_ = 94;
    double zoom_ = 0.94;
    bool running_ = false, cancel_ = false, closeRequested_ = false;
    int thumbsDone_ = 0;
    int generation_ = 1;
};

} // namespace report
