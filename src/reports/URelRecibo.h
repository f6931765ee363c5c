#pragma once
// TFRelRecibo: the receipts ("RECIBO") of one instalment or cash-book entry
// just received, offered by the receivables console after "Receber".

#include "reports/ReportData.h"
#include "reports/URelPadrao.h"

#include <optional>

class TFRelRecibo : public TFRelHospedeiro
{
    Q_OBJECT
public:
    explicit TFRelRecibo(const reports::ReceiptKey &receipt, QWidget *parent = nullptr);

    const reports::ReceiptKey &receipt() const { return m_receipt; }

protected:
    void prepareData() override;
    // A receipt is recorded as printed when the print dialog (of "Imprimir"
    // or of the preview) is accepted; a reprint is its next via.
    void printOutput() override;

private:
    reports::ReceiptKey m_receipt;
    std::optional<reports::PendingReceipt> m_pending;
};
