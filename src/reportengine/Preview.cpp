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
    explicit PageView(PreviewWindow *owner) : QWidget(nullptr), m_owner(owner) { }
    void refresh()
    {
        const PreparedReport *r = m_owner->report();
        QSizeF mm = r ? r->page.pageSize() : QSizeF(210, 297);
        setFixedSize(int(mm.width() / 25.4 * logicalDpiX() * m_owner->zoom()) + 1,
                     int(mm.height() / 25.4 * logicalDpiY() * m_owner->zoom()) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const PreparedReport *r = m_owner->report();
        if (r && m_owner->currentPage() < int(r->pages.size()))
            paintPage(p, *r, m_owner->currentPage(), *this, m_owner->zoom());
    }

private:
    PreviewWindow *m_owner;
};

PreviewWindow::PreviewWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Visualização"));
    // Shown while the pages are made, before its own loop: the windows behind take no input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    auto *top = new QHBoxLayout;
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
        return b;
    };
    m_printButton = button(QStringLiteral("Imprimir"), &PreviewWindow::print);
    m_pdfButton = button(QStringLiteral("Exportar PDF"), &PreviewWindow::exportPdfInteractive);
    button(QStringLiteral("|<"), [this] { goToPage(0); });
    button(QStringLiteral("<"), [this] { goToPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setMinimum(1);
    top->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
    button(QStringLiteral(">"), [this] { goToPage(m_page + 1); });
    button(QStringLiteral(">|"), [this] { goToPage(pageCount() - 1); });
    m_zoomBox = new QComboBox(this);
    m_zoomBox->addItems({QStringLiteral("Página inteira"), QStringLiteral("Largura da página"), QStringLiteral("50%"),
                         QStringLiteral("75%"), QStringLiteral("94%"), QStringLiteral("100%"), QStringLiteral("150%"),
                         QStringLiteral("200%")});
    m_zoomBox->setCurrentIndex(4);
    top->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i == 0)
            setZoom(ZoomMode::FitPage);
        else if (i == 1)
            setZoom(ZoomMode::FitWidth);
        else
            setZoom(ZoomMode::Percent, m_zoomBox->itemText(i).chopped(1).toDouble());
    });
    m_cancelButton = button(QStringLiteral("Cancelar"), &PreviewWindow::cancelRun);
    m_cancelButton->setVisible(false);
    m_status = new QLabel(this);
    top->addWidget(m_status, 1);
    button(QStringLiteral("Fechar"), &PreviewWindow::reject);

    m_thumbs = new QListWidget(this);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setIconSize(QSize(90, 120));
    // A fixed cell a page, laid out again as pages come: the pictures are drawn
    // later, and cells placed while they were still empty overlapped once drawn.
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setResizeMode(QListView::Adjust);
    m_thumbs->setGridSize(QSize(116, 148));
    m_thumbs->setMaximumWidth(140);
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) goToPage(row);
    });
    connect(m_thumbs->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshThumbnails(); });
    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *split = new QSplitter(this);
    split->addWidget(m_thumbs);
    split->addWidget(m_scroll);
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
    return m_report ? int(m_report->pages.size()) : 0;
}

void PreviewWindow::setReport(std::shared_ptr<PreparedReport> report)
{
    m_report = std::move(report);
    m_thumbs->clear();
    m_thumbsDone = 0;
    ++m_generation;
    pagesArrived();
    setWindowTitle(m_report && !m_report->documentName.isEmpty() ? m_report->documentName
                                                                 : QStringLiteral("Visualização"));
}

void PreviewWindow::pagesArrived()
{
    const int n = pageCount();
    for (; m_thumbsDone < n; ++m_thumbsDone)
        m_thumbs->addItem(new QListWidgetItem(QString::number(m_thumbsDone + 1)));
    m_pageBox->blockSignals(true);
    m_pageBox->setMaximum(qMax(1, n));
    m_pageBox->blockSignals(false);
    updateZoom();
    updateStatus();
    refreshThumbnails();
}

// Thumbnails are drawn only for the rows in sight, so long reports stay cheap.
void PreviewWindow::refreshThumbnails()
{
    if (!m_report || m_thumbs->count() == 0) return;
    QRect vr = m_thumbs->viewport()->rect();
    int first = m_thumbs->indexAt(vr.topLeft() + QPoint(4, 4)).row();
    int last = m_thumbs->indexAt(vr.bottomLeft() + QPoint(4, -4)).row();
    if (first < 0) first = 0;
    if (last < 0) last = qMin(m_thumbs->count() - 1, first + 12);
    for (int i = first; i <= last && i < m_thumbs->count(); ++i) {
        QListWidgetItem *item = m_thumbs->item(i);
        if (item->data(Qt::UserRole).toInt() == m_generation) continue;
        item->setIcon(QIcon(QPixmap::fromImage(renderPage(*m_report, i, 14))));
        item->setData(Qt::UserRole, m_generation);
    }
}

void PreviewWindow::goToPage(int page)
{
    if (pageCount() == 0) return;
    page = qBound(0, page, pageCount() - 1);
    if (page == m_page && m_pageBox->value() == page + 1) return;
    m_page = page;
    m_pageBox->blockSignals(true);
    m_pageBox->setValue(page + 1);
    m_pageBox->blockSignals(false);
    m_thumbs->blockSignals(true);
    if (page < m_thumbs->count()) m_thumbs->setCurrentRow(page);
    m_thumbs->blockSignals(false);
    m_view->update();
    updateStatus();
}

void PreviewWindow::setZoom(ZoomMode mode, double percent)
{
    m_mode = mode;
    if (mode == ZoomMode::Percent) m_percent = qBound(5.0, percent, 800.0);
    updateZoom();
}

void PreviewWindow::updateZoom()
{
    QSizeF mm = m_report ? m_report->page.pageSize() : QSizeF(210, 297);
    const double pxW = mm.width() / 25.4 * m_view->logicalDpiX();
    const double pxH = mm.height() / 25.4 * m_view->logicalDpiY();
    QSize vp = m_scroll->viewport()->size() - QSize(8, 8);
    if (m_mode == ZoomMode::FitPage)
        m_zoom = qMin(vp.width() / pxW, vp.height() / pxH);
    else if (m_mode == ZoomMode::FitWidth)
        m_zoom = (vp.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / pxW;
    else
        m_zoom = m_percent / 100.0;
    m_zoom = qMax(0.05, m_zoom);
    m_view->refresh();
}

void PreviewWindow::updateStatus()
{
    QString s = pageCount() ? QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(pageCount())
                            : QStringLiteral("Sem páginas");
    if (m_running)
        s += QStringLiteral(" (gerando...)");
    else if (m_report && !m_report->complete)
        s += QStringLiteral(" (interrompido)");
    m_status->setText(s);
    m_cancelButton->setVisible(m_running);
    m_printButton->setEnabled(!m_running && pageCount() > 0);
    m_pdfButton->setEnabled(!m_running && pageCount() > 0);
}

void PreviewWindow::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (m_mode != ZoomMode::Percent) updateZoom();
    refreshThumbnails();
}

void PreviewWindow::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        goToPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        goToPage(m_page - 1);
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
        setZoom(ZoomMode::Percent, m_zoom * 100 * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(ZoomMode::Percent, m_zoom * 100 / 1.25);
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
    m_cancel = true;
}

void PreviewWindow::reject()
{
    if (m_running) { // stop first; the window closes when the run has ended
        m_cancel = true;
        m_closeRequested = true;
        return;
    }
    QDialog::reject();
}

std::shared_ptr<PreparedReport> PreviewWindow::runEngine(Engine &engine)
{
    m_running = true;
    m_cancel = false;
    m_closeRequested = false;
    m_report.reset();
    m_thumbs->clear();
    m_thumbsDone = 0;
    QElapsedTimer tick;
    tick.start();
    engine.setPageCallback([this, &tick](const PreparedReport &r, int) {
        if (!m_report) { // first page: show it at once
            m_report = std::shared_ptr<PreparedReport>(const_cast<PreparedReport *>(&r), [](PreparedReport *) {});
            pagesArrived();
            QApplication::processEvents();
            tick.restart();
        } else if (tick.elapsed() > 100) {
            pagesArrived();
            QApplication::processEvents();
            tick.restart();
        }
        return !m_cancel;
    });
    std::shared_ptr<PreparedReport> result;
    try {
        result = engine.run();
    } catch (...) {
        m_running = false;
        m_report.reset();
        engine.setPageCallback({});
        throw;
    }
    engine.setPageCallback({});
    m_running = false;
    m_report = result;
    if (m_closeRequested) {
        QDialog::reject();
        return result;
    }
    ++m_generation; // late values are in now: draw the thumbnails again
    pagesArrived();
    m_view->update();
    if (result && !result->problems.isEmpty()) showWarning(problemsText(*result));
    return result;
}

void PreviewWindow::exportPdf(const QString &fileName)
{
    if (m_report) writePdf(*m_report, fileName);
}

void PreviewWindow::printTo(QPrinter &printer)
{
    if (!m_report) return;
    int from = printer.fromPage(), to = printer.toPage();
    printReport(*m_report, printer, from, to);
}

void PreviewWindow::print()
{
    if (!m_report || m_running) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout(m_report->page));
    printer.setDocName(m_report->documentName);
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
    if (!m_report || m_running) return;
    QString name = askPdfName ? askPdfName()
                              : QFileDialog::getSaveFileName(this, QStringLiteral("Exportar PDF"),
                                                             m_report->documentName + QStringLiteral(".pdf"),
                                                             QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return;
    try {
        exportPdf(name);
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
    }
}

} // namespace report
