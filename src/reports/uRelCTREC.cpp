#include "reports/uRelCTREC.h"

#include "reports/ReportData.h"

#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TFRelCTREC::TFRelCTREC(QWidget *parent)
    : TFRelCTREC(reports::kTypeContasRecebidasRel, QStringLiteral("Imprimir"), parent)
{ }

TFRelCTREC::TFRelCTREC(const QString &name, const QString &title, QWidget *parent)
    : TFRelHospedeiro(name, title, parent)
{
    const PeriodFields period = MakePeriodFields(body());
    EdDatai = period.EdDatai;
    EdDataF = period.EdDataF;
    m_aboveGrid->addWidget(period.row);
    setTabOrder(EdDatai, EdDataF);
    setTabOrder(EdDataF, DBGrid1);
}

bool TFRelCTREC::FormKeyDown(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (focusWidget() == EdDatai || focusWidget() == EdDataF)) {
        focusNextChild();
        return true;
    }
    return TFRelHospedeiro::FormKeyDown(e);
}

void TFRelCTREC::FormShow()
{
    TFRelHospedeiro::FormShow();
    EdDatai->setFocus();
}

void TFRelCTREC::prepareData()
{
    // Both dates are read before any query runs.
    const QDate from = reports::PeriodDate(EdDatai->text(), QStringLiteral("data inicial"));
    const QDate to = reports::PeriodDate(EdDataF->text(), QStringLiteral("data final"));
    reports::PrepareReceivedData(host(), from, to);
}
