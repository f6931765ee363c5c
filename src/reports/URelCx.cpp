#include "reports/URelCx.h"

#include "reports/ReportData.h"

#include "widgets/DbEditors.h"

#include <QDate>

TFRelCx::TFRelCx(QWidget *parent) : TFRelCTREC(reports::kTypeCaixa, QStringLiteral("Caixa"), parent) { }

void TFRelCx::FormShow()
{
    EdDatai->setDate(QDate::currentDate());
    EdDataF->setDate(QDate::currentDate());
    TFRelCTREC::FormShow();
}

void TFRelCx::prepareData()
{
    const QDate from = reports::PeriodDate(EdDatai->text(), QStringLiteral("data inicial"));
    const QDate to = reports::PeriodDate(EdDataF->text(), QStringLiteral("data final"));
    reports::PrepareCashData(host(), from, to);
}
