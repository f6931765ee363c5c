#include "reports/ReportOpeners.h"

#include "reports/UModeloNovoRel.h"
#include "reports/URelAniver.h"
#include "reports/URelBoleto.h"
#include "reports/URelClientes.h"
#include "reports/URelCx.h"
#include "reports/URelPesquisa.h"
#include "reports/URelRecibo.h"
#include "reports/uRelCTREC.h"

#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "widgets/Dialogs.h"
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

void OpenSlipReport(QWidget *parent, const QString &type, const QList<int> &instalments)
{
    guarded(parent, [&] { runModal<TFRelBoleto>(type, instalments, parent); });
}

void OpenContractSlips(QWidget *parent, int codContrato, const QDate &from, const QDate &to)
{
    QList<int> instalments;
    if (!guarded(parent,
                 [&] { instalments = reports::OpenInstalmentsOfContract(Dm->Db, Dm->Ts, codContrato, from, to); }))
        return;
    if (instalments.isEmpty()) {
        dialogs().message(
                QStringLiteral("O contrato não tem parcelas em aberto de %1 a %2.")
                        .arg(from.toString(QStringLiteral("MM/yyyy")), to.toString(QStringLiteral("MM/yyyy"))));
        return;
    }
    OpenSlipReport(parent, reports::kTypeCarne, instalments);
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
