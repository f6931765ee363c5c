#include "reports/URelBoleto.h"

#include "widgets/Dialogs.h"

TFRelBoleto::TFRelBoleto(const QString &type, const QList<int> &instalments, QWidget *parent)
    : TFRelHospedeiro(type == reports::kTypeCarne ? QStringLiteral("FRelCarne") : QStringLiteral("FRelBoleto"), type,
                      type == reports::kTypeCarne ? QStringLiteral("Carnê") : QStringLiteral("Boletos"), parent),
      m_instalments(instalments)
{
    m_followsFocus = true;
}

void TFRelBoleto::prepareData()
{
    m_skipped = reports::PrepareSlipData(host(), reportType(), m_instalments);
    // The designer previews the same rows; the note is for a print.
    if (!designing() && !m_skipped.isEmpty()) dialogs().message(reports::SkippedNote(m_skipped));
}
