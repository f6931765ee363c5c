#include "reportengine/Preview.h"

#include "reportengine/Engine.h"
#include "reportengine/Render.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace report {

class PreviewWindow::PageView : public QWidget
{
public:
    explicit PageView(PreviewWindow *owner) : QWidget(nullptr), owner_(owner) { }
    void refresh()
    {
        const PreparedReport *r = owner_->report();
        QSizeF mm = r ? r->page.pageSize() : QSizeF(210, 297);
        setFixedSize(int(mm.width() / 25.4 * logicalDpiX() * owner_->zoom()) + 1,
                     int(mm.height() / 25.4 * logicalDpiY() * owner_->zoom()) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const PreparedReport *r = owner_->report();
        if (r && owner_->currentPage() < int(r->pages.size()))
            paintPage(p, *r, owner_->currentPage(), *this, owner_->zoom());
    }

private:
    PreviewWindow *owner_;
};

PreviewWindow::PreviewWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Visualização"));
    auto *top = new QHBoxLayout;
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
        return b;
    };
    printButton_ = button(QStringLiteral("Imprimir"), &PreviewWindow::print);
    pdfButton_ = button(QStringLiteral("Exportar PDF"), &PreviewWindow::exportPdfInteractive);
    button(QStringLiteral("|<"), [this] { goToPage(0); });
    button(QStringLiteral("<"), [this] { goToPage(page_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setMinimum(1);
    top->addWidget(pageBox_);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
    button(QStringLiteral(">"), [this] { goToPage(page_ + 1); });
    button(QStringLiteral(">|"), [this] { goToPage(pageCount() - 1); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->addItems({QStringLiteral("Página inteira"), QStringLiteral("Largura da página"), QStringLiteral("50%"),
                        QStringLiteral("75%"), QStringLiteral("94%"), QStringLiteral("100%"), QStringLiteral("150%"),
                        QStringLiteral("200%")});
    zoomBox_->setCurrentIndex(4);
    top->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i == 0)
            setZoom(ZoomMode::FitPage);
        else if (i == 1)
            setZoom(ZoomMode::FitWidth);
        else
            setZoom(ZoomMode::Percent, zoomBox_->itemText(i).chopped(1).toDouble());
    });
    cancelButton_ = button(QStringLiteral("Cancelar"), &PreviewWindow::cancelRun);
    cancelButton_->setVisible(false);
    status_ = new QLabel(this);
    top->addWidget(status_, 1);
    button(QStringLiteral("Fechar"), &PreviewWindow::reject);

    thumbs_ = new QListWidget(this);
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setWrapping(false);
    thumbs_->setIconSize(QSize(90, 120));
    thumbs_->setMaximumWidth(140);
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) goToPage(row);
    });
    connect(thumbs_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshThumbnails(); });
    view_ = new PageView(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto *split = new QSplitter(this);
    split->addWidget(thumbs_);
    split->addWidget(scroll_);
    split->setStretchFactor(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    resize(1000, 760);
    setWindowState(windowState() | Qt::WindowMaximized);
    updateStatus();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::pageCount() const
{
    return report_ ? int(report_->pages.size()) : 0;
}

void PreviewWindow::setReport(std::shared_ptr<PreparedReport> report)
{
    report_ = std::move(report);
    thumbs_->clear();
    thumbsDone_ = 0;
    ++generation_;
    pagesArrived();
    setWindowTitle(report_ && !report_->documentName.isEmpty() ? report_->documentName
                                                               : QStringLiteral("Visualização"));
}

void PreviewWindow::pagesArrived()
{
    const int n = pageCount();
    for (; thumbsDone_ < n; ++thumbsDone_)
        thumbs_->addItem(new QListWidgetItem(QString::number(thumbsDone_ + 1)));
    pageBox_->blockSignals(true);
    pageBox_->setMaximum(qMax(1, n));
    pageBox_->blockSignals(false);
    updateZoom();
    updateStatus();
    refreshThumbnails();
}

// Thumbnails are drawn only for the rows in sight, so long reports stay cheap.
void PreviewWindow::refreshThumbnails()
{
    if (!report_ || thumbs_->count() == 0) return;
    QRect vr = thumbs_->viewport()->rect();
    int first = thumbs_->indexAt(vr.topLeft() + QPoint(4, 4)).row();
    int last = thumbs_->indexAt(vr.bottomLeft() + QPoint(4, -4)).row();
    if (first < 0) first = 0;
    if (last < 0) last = qMin(thumbs_->count() - 1, first + 12);
    for (int i = first; i <= last && i < thumbs_->count(); ++i) {
        QListWidgetItem *item = thumbs_->item(i);
        if (item->data(Qt::UserRole).toInt() == generation_) continue;
        item->setIcon(QIcon(QPixmap::fromImage(renderPage(*report_, i, 14))));
        item->setData(Qt::UserRole, generation_);
    }
}

void PreviewWindow::goToPage(int page)
{
    if (pageCount() == 0) return;
    page = qBound(0, page, pageCount() - 1);
    if (page == page_ && pageBox_->value() == page + 1) return;
    page_ = page;
    pageBox_->blockSignals(true);
    pageBox_->setValue(page + 1);
    pageBox_->blockSignals(false);
    thumbs_->blockSignals(true);
    if (page < thumbs_->count()) thumbs_->setCurrentRow(page);
    thumbs_->blockSignals(false);
    view_->update();
    updateStatus();
}

void PreviewWindow::setZoom(ZoomMode mode, double percent)
{
    mode_ = mode;
    if (mode == ZoomMode::Percent) percent_ = qBound(5.0, percent, 800.0);
    updateZoom();
}

void PreviewWindow::updateZoom()
{
    QSizeF mm = report_ ? report_->page.pageSize() : QSizeF(210, 297);
    const double pxW = mm.width() / 25.4 * view_->logicalDpiX();
    const double pxH = mm.height() / 25.4 * view_->logicalDpiY();
    QSize vp = scroll_->viewport()->size() - QSize(8, 8);
    if (mode_ == ZoomMode::FitPage)
        zoom_ = qMin(vp.width() / pxW, vp.height() / pxH);
    else if (mode_ == ZoomMode::FitWidth)
        zoom_ = (vp.width() - scroll_->verticalScrollBar()->sizeHint().width()) / pxW;
    else
        zoom_ = percent_ / 100.0;
    zoom_ = qMax(0.05, zoom_);
    view_->refresh();
}

void PreviewWindow::updateStatus()
{
    QString s = pageCount() ? QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(pageCount())
                            : QStringLiteral("Sem páginas");
    if (running_)
        s += QStringLiteral(" (gerando...)");
    else if (report_ && !report_->complete)
        s += QStringLiteral(" (interrompido)");
    status_->setText(s);
    cancelButton_->setVisible(running_);
    printButton_->setEnabled(!running_ && pageCount() > 0);
    pdfButton_->setEnabled(!running_ && pageCount() > 0);
}

void PreviewWindow::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (mode_ != ZoomMode::Percent) updateZoom();
    refreshThumbnails();
}

void PreviewWindow::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        goToPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        goToPage(page_ - 1);
        return;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) {
            goToPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            goToPage(pageCount() - 1);
            return;
        }
        break;
    case Qt::Key_Plus:
        setZoom(ZoomMode::Percent, zoom_ * 100 * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(ZoomMode::Percent, zoom_ * 100 / 1.25);
        return;
    default:
        break;
    }
    if (e->matches(QKeySequence::Print)) {
        print();
        return;
    }
    QDialog::keyPressEvent(e);
}

void PreviewWindow::cancelRun()
{
    cancel_ = true;
}

void PreviewWindow::reject()
{
    if (running_) { // stop first; the window closes when the run has ended
        cancel_ = true;
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

std::shared_ptr<PreparedReport> PreviewWindow::runEngine(Engine &engine)
{
    running_ = true;
    cancel_ = false;
    closeRequested_ = false;
    report_.reset();
    thumbs_->clear();
    thumbsDone_ = 0;
    QElapsedTimer tick;
    tick.start();
    engine.setPageCallback([this, &tick](const PreparedReport &r, int) {
        if (!report_) { // first page: show it at once
            report_ = std::shared_ptr<PreparedReport>(const_cast<PreparedReport *>(&r), [](PreparedReport *) {});
            pagesArrived();
            QApplication::processEvents();
            tick.restart();
        } else if (tick.elapsed() > 100) {
            pagesArrived();
            QApplication::processEvents();
            tick.restart();
        }
        return !cancel_;
    });
    std::shared_ptr<PreparedReport> result;
    try {
        result = engine.run();
    } catch (...) {
        running_ = false;
        report_.reset();
        engine.setPageCallback({});
        throw;
    }
    engine.setPageCallback({});
    running_ = false;
    report_ = result;
    if (closeRequested_) {
        QDialog::reject();
        return result;
    }
    ++generation_; // late values are in now: draw the thumbnails again
    pagesArrived();
    view_->update();
    return result;
}

void PreviewWindow::exportPdf(const QString &fileName)
{
    if (report_) writePdf(*report_, fileName);
}

void PreviewWindow::printTo(QPrinter &printer)
{
    if (!report_) return;
    int from = printer.fromPage(), to = printer.toPage();
    printReport(*report_, printer, from, to);
}

void PreviewWindow::print()
{
    if (!report_ || running_) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout(report_->page));
    printer.setDocName(report_->documentName);
    printer.setFromTo(1, pageCount());
    bool ok = false;
    if (printDialog) {
        ok = printDialog(printer);
    } else {
        QPrintDialog dlg(&printer, this);
        dlg.setMinMax(1, pageCount());
        ok = dlg.exec() == QDialog::Accepted;
    }
    if (!ok) return;
    try {
        printTo(printer);
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
    }
}

void PreviewWindow::showWarning(const QString &text)
{
    if (warn)
        warn(text);
    else
        QMessageBox::warning(this, QStringLiteral("Atenção"), text);
}

void PreviewWindow::exportPdfInteractive()
{
    if (!report_ || running_) return;
    QString name = askPdfName ? askPdfName()
                              : QFileDialog::getSaveFileName(this, QStringLiteral("Exportar PDF"),
                                                             report_->documentName + QStringLiteral(".pdf"),
                                                             QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return;
    try {
        exportPdf(name);
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
    }
}

} // namespace report
