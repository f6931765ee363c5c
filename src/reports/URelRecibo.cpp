#include "reports/URelRecibo.h"

TFRelRecibo::TFRelRecibo(const reports::ReceiptKey &receipt, QWidget *parent)
    : TFRelHospedeiro(QStringLiteral("FRelRecibo"), reports::kTypeRecibo, QStringLiteral("Recibo"), parent),
      m_receipt(receipt)
{
    m_followsFocus = true;
}

void TFRelRecibo::prepareData()
{
    reports::PrepareReceiptData(host(), m_receipt);
}
