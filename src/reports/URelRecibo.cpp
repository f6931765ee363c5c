#include "reports/URelRecibo.h"

#include "reports/UBuilder.h"

#include "reportengine/Reporter.h"
#include "widgets/ErrorDisplay.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

TFRelRecibo::TFRelRecibo(const reports::ReceiptKey &receipt, QWidget *parent)
    : TFRelHospedeiro(QStringLiteral("FRelRecibo"), reports::kTypeRecibo, QStringLiteral("Recibo"), parent),
      m_receipt(receipt)
{
    m_followsFocus = true;
}

void TFRelRecibo::prepareData()
{
    // The receipt shows the copy its next print will be; the designer only looks.
    m_pending = reports::PrepareReceiptData(host(), m_receipt,
                                            designing() ? reports::ReceiptUse::Design : reports::ReceiptUse::Pending);
}

void TFRelRecibo::printOutput()
{
    report::Reporter &reporter = engine();
    const auto askPrinter = reporter.printDialog;
    const auto restore = qScopeGuard([&] { reporter.printDialog = askPrinter; });
    reporter.printDialog = [this, askPrinter](QPrinter &printer) {
        bool accepted = false;
        if (askPrinter) {
            accepted = askPrinter(printer);
        } else {
            QPrintDialog dialog(&printer, this);
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (!accepted || !m_pending) return accepted;
        try {
            const reports::IssuedReceipt recorded = reports::RecordReceipt(host().QMaster().database(), *m_pending);
            m_pending->copy.via = recorded.via + 1; // printed again from the same preview: the next via
        } catch (const std::exception &e) {
            // Not recorded, not printed: the clerk tries again.
            ShowException(e);
            return false;
        }
        return true;
    };
    TFRelHospedeiro::printOutput();
}
