#pragma once
// TFRelBoleto: the payment slips of some instalments, as a carnê ("CARNE")
// or one boleto a page ("BOLETO"), opened from the client record and the
// receivables console. Each print issues the current slip of each instalment
// (the same nosso número while nothing changed) and tells which got none.

#include "reports/SlipData.h"
#include "reports/URelPadrao.h"

class TFRelBoleto : public TFRelHospedeiro
{
    Q_OBJECT
public:
    // `type`: reports::kTypeCarne or reports::kTypeBoleto.
    TFRelBoleto(const QString &type, const QList<int> &instalments, QWidget *parent = nullptr);

    const QList<int> &instalments() const { return m_instalments; }
    // The instalments the last preparation left without a slip.
    const QList<reports::SkippedSlip> &skipped() const { return m_skipped; }

protected:
    void prepareData() override;

private:
    QList<int> m_instalments;
    QList<reports::SkippedSlip> m_skipped;
};
