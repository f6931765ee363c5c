#include "receivables/Receivables.h"

#include "receivables/CashBook.h"
#include "receivables/Receipts.h"
#include "receivables/ReceivablesList.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/UContasReceber.h"
#include "receivables/UContasRecebidas.h"
#include "receivables/UCobranca.h"
#include "receivables/UHistoricoCaixa.h"
#include "receivables/UEscolhaMes.h"
#include "receivables/UMovCx.h"
#include "receivables/UReceberParcela.h"
#include "receivables/Valuation.h"

#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "platform/Logging.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"

#include <QProgressDialog>

namespace receivables {

QString valuationFailureText(const std::exception &e)
{
    const auto *db = dynamic_cast<const sql::Error *>(&e);
    return QStringLiteral("A geração de contas a receber não foi concluída e nenhum valor foi gravado: "
                          "o mês ficou como estava.\n\n") +
           (db ? DatabaseRefusalText(*db) : ExceptionText(e));
}

Receivables::Receivables(const AccessCheck &checkAccess, const SearchPrint &searchPrint)
    : m_checkAccess(checkAccess), m_searchPrint(searchPrint)
{ }

Receivables::~Receivables() = default;

void Receivables::createEarlyDialogs()
{
    if (!m_movCx) m_movCx = std::make_unique<TFMovCx>();
}

void Receivables::createLateDialogs()
{
    if (!m_receberParcela) m_receberParcela = std::make_unique<TFReceberParcela>();
}

TFMovCx &Receivables::FMovCx()
{
    createEarlyDialogs();
    return *m_movCx;
}

TFReceberParcela &Receivables::FReceberParcela()
{
    createLateDialogs();
    return *m_receberParcela;
}

bool Receivables::CheckAccess(const QString &functionName) const
{
    return !m_checkAccess || m_checkAccess(functionName);
}

void Receivables::Print(QWidget *parent, sql::DataSource *source, const QString &reportType,
                        const QString &personPipeline) const
{
    if (!m_searchPrint) {
        dialogs().message(kPrintingNotAvailable);
        return;
    }
    m_searchPrint(parent, source, reportType, personPipeline);
}

bool Receivables::canPrintReceipts() const
{
    if (!printReceipt) return false;
    bool available = false;
    // A catalogue that cannot be read offers no receipt; the receipt itself is done.
    try {
        available = receiptsAvailable(*Dm);
    } catch (const std::exception &e) {
        qCWarning(lcReceivables).noquote() << "Catálogo de recibos ilegível:" << ExceptionText(e);
    }
    return available;
}

void Receivables::offerReceipt(QWidget *parent, bool cashEntry, int code) const
{
    if (!canPrintReceipts()) return;
    if (wantsReceipt()) printReceipt(parent, cashEntry, code);
}

void Receivables::generateReceivables(QWidget *parent)
{
    int month = 0, year = 0;
    {
        TFEscolhaMes chooser(parent);
        if (chooser.exec() != QDialog::Accepted) return;
        month = chooser.month();
        year = chooser.year();
    }

    // A long run shows how far it got and keeps the windows painted.
    QProgressDialog progress(parent);
    progress.setWindowTitle(QStringLiteral("Gerar Contas a Receber"));
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    progress.setAutoReset(false);
    try {
        MonthValuation(*Dm).run(month, year, [&](int done, int total) {
            progress.setMaximum(qMax(total, 1));
            progress.setLabelText(QStringLiteral("Gerando contas a receber: %1 de %2 parcelas").arg(done).arg(total));
            progress.setValue(done);
        });
    } catch (const std::exception &e) {
        progress.close();
        ShowError(valuationFailureText(e));
        return;
    }
    progress.close();

    const Condition condition = open::ofMonth(month, year);
    if (!guarded(parent, [&] { ReceivablesList::open(*Dm, condition, QString()); })) return;
    TFContasReceber console(*this, condition, parent);
    console.exec();
}

void Receivables::receivablesConsole(QWidget *parent)
{
    const Condition condition = open::dueUpToToday();
    if (!guarded(parent, [&] { ReceivablesList::open(*Dm, condition, QString()); })) return;
    TFContasReceber console(*this, condition, parent);
    console.exec();
}

void Receivables::cash(CashKind kind)
{
    TFMovCx &form = FMovCx();
    if (!guarded(&form, [&] { CashBook(*Dm).begin(kind); })) return;
    form.setCaption(CashBook::title(kind));
    form.exec();
}

void Receivables::cashEntry(QWidget *)
{
    cash(CashKind::Entry);
}

void Receivables::standaloneReceivable(QWidget *)
{
    cash(CashKind::Receivable);
}

void Receivables::receivedAccounts(QWidget *parent)
{
    TFContasRecebidas window(*this, parent);
    window.exec();
}

void Receivables::cashHistory(QWidget *parent)
{
    TFHistoricoCaixa window(*this, parent);
    window.exec();
}

void Receivables::collectionSettings(QWidget *parent)
{
    TFCobranca window(Dm->Db, parent);
    window.exec();
}

} // namespace receivables
