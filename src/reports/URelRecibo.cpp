#include "reports/URelRecibo.h"

TFRelRecibo::TFRelRecibo(const reports::ReceiptKey &receipt, QWidget *parent)
    : TFRelHospedeiro(QStringLiteral("FRelRecibo"), reports::kTypeRecibo, QStringLiteral("Recibo"), parent),
      m_receipt(receipt)
{
    m_followsFocus = true;
}

void TFRelRecibo::prepareData()
{
    // Each output is a print of the receipt (a reprint: "2ª via"); the designer only looks.
    reports::PrepareReceiptData(host(), m_receipt,
                                designing() ? reports::ReceiptUse::Design : reports::ReceiptUse::Print);
}
