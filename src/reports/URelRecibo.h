#pragma once
// TFRelRecibo: the receipts ("RECIBO") of one instalment or cash-book entry
// just received, offered by the receivables console after "Receber".

#include "reports/ReportData.h"
#include "reports/URelPadrao.h"

class TFRelRecibo : public TFRelHospedeiro
{
    Q_OBJECT
public:
    explicit TFRelRecibo(const reports::ReceiptKey &receipt, QWidget *parent = nullptr);

    const reports::ReceiptKey &receipt() const { return m_receipt; }

protected:
    void prepareData() override;

private:
    reports::ReceiptKey m_receipt;
};
