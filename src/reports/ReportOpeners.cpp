#include "reports/ReportOpeners.h"

#include "reports/UModeloNovoRel.h"
#include "reports/URelAniver.h"
#include "reports/URelClientes.h"
#include "reports/URelCx.h"
#include "reports/URelPesquisa.h"
#include "reports/URelRecibo.h"
#include "reports/uRelCTREC.h"

#include "forms/FormsContext.h"
#include "widgets/RunModal.h"

#include <memory>

namespace {
QPointer<TFRelPesquisa> FRelPesquisa; // made at start-up and never shown: each caller makes its own

template<typename Form>
void openModal(QWidget *parent)
{
    guarded(parent, [&] { runModal<Form>(parent); });
}
} // namespace

void CreateReportDialogs(QWidget *owner)
{
    if (!FModeloNovoRel) FModeloNovoRel = new TFModeloNovoRel(owner);
    if (!FRelPesquisa) guarded(owner, [&] { FRelPesquisa = new TFRelPesquisa(owner); });
}

void OpenClientReport(QWidget *parent)
{
    openModal<TFRelClientes>(parent);
}

void OpenReceivedReport(QWidget *parent)
{
    openModal<TFRelCTREC>(parent);
}

void OpenBirthdayReport(QWidget *parent)
{
    openModal<TFRelAniver>(parent);
}

void OpenCashReport(QWidget *parent)
{
    openModal<TFRelCx>(parent);
}

void OpenReceiptReport(QWidget *parent, bool cashEntry, int code)
{
    guarded(parent, [&] { runModal<TFRelRecibo>(reports::ReceiptKey {cashEntry, code}, parent); });
}

void OpenSearchPrint(QWidget *parent, sql::DataSource *source, const QString &reportType, const QString &personPipeline)
{
    guarded(parent, [&] {
        TFRelPesquisa form(parent);
        form.SetReportSource(source, reportType);
        if (!personPipeline.isEmpty()) form.searchPrint().LinkPersonPipeline(source, personPipeline);
        form.exec();
    });
}
