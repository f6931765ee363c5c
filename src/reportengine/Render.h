#pragma once
#include "reportengine/Prepared.h"

#include <QPageLayout>

class QPainter;
class QPaintDevice;
class QPrinter;
class QIODevice;

namespace report {

// Paints one page with its top-left corner at the painter's origin, at `zoom`
// times the page's real size on `device` (1.0 = real size).
void paintPage(QPainter &painter, const PreparedReport &report, int page, const QPaintDevice &device,
               double zoom = 1.0);
QImage renderPage(const PreparedReport &report, int page, double dpi);
QPageLayout pageLayout(const PageSetup &page);
// Vector PDF, fonts embedded, text selectable. Throws std::runtime_error on failure.
void writePdf(const PreparedReport &report, const QString &fileName);
void writePdf(const PreparedReport &report, QIODevice *device);
// Pages fromPage..toPage (1-based, 0 = all) to a printer that is set up already.
void printReport(const PreparedReport &report, QPrinter &printer, int fromPage = 0, int toPage = 0);

} // namespace report
