#include "data/TransactionRest.h"
#include "platform/Logging.h"

#include "data/UDm.h"
#include "sql/TransactionWork.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

std::vector<sql::Query *> datasetsOf(TDm &dm)
{
    return {&dm.QUf,
            &dm.QCidade,
            &dm.QRamoAtiv,
            &dm.QPessoas,
            &dm.QPessoaFisico,
            &dm.QBeneficiarios,
            &dm.QEnderecos,
            &dm.QContrato,
            &dm.QParcelasContrato,
            &dm.QSpParcelas,
            &dm.QNrContrato,
            &dm.QRelatorios,
            &dm.QEmpresa,
            &dm.QConf,
            &dm.QGeraParcela,
            &dm.QAlteraParcela,
            &dm.QContasReceber,
            &dm.QPesqClientes,
            &dm.QConveniados,
            &dm.Qusuarios,
            &dm.QAcessoUsu,
            &dm.QUsuarioLogado,
            &dm.QAcessLogado,
            &dm.QMovCx,
            &dm.QExecutaSql};
}

struct OpenDataset
{
    sql::Query *query;
    int row;
    int fetched;
};

class WindowCloseWatcher : public QObject
{
public:
    WindowCloseWatcher(TDm &dm, QObject *parent) : QObject(parent), m_dm(&dm) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
            !m_pending) {
            m_pending = true;
            // after the window's own close handling (its saves and list resets)
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                if (m_dm && m_dm->Db.isConnected()) EndIdleTransactions(*m_dm);
            });
        }
        return false;
    }

private:
    QPointer<TDm> m_dm;
    bool m_pending = false;
};

} // namespace

int EndIdleTransactions(TDm &dm)
{
    const std::vector<sql::Query *> all = datasetsOf(dm);
    int ended = 0;
    for (sql::Transaction *t :
         {&dm.Ts, &dm.TsCadastros, &dm.TsCadSimples, &dm.TsRelatorios, &dm.TsConf, &dm.TsAltera}) {
        if (!t->inTransaction() || sql::hasUncommittedWork(*t)) continue;
        std::vector<OpenDataset> open;
        bool busy = false;
        for (sql::Query *q : all) {
            if (&q->transaction() != t) continue;
            if (q->state() == sql::DatasetState::Edit || q->state() == sql::DatasetState::Insert || q->updatesPending())
                busy = true;
            if (q->isActive()) open.push_back({q, q->recNo(), q->fetchedCount()});
        }
        if (busy) continue;
        try {
            t->commit();
        } catch (const sql::Error &e) {
            // still the same transaction; another moment will come
            qCWarning(lcData).noquote() << "Uma transação ociosa não pôde ser encerrada:" << e.message();
            continue;
        }
        ++ended;
        // Masters first: a detail takes its parameters from its master's row
        // (and may already have reopened by following it).
        for (const bool details : {false, true})
            for (const OpenDataset &o : open) {
                if ((o.query->masterSource() != nullptr) != details) continue;
                try {
                    if (!o.query->isActive()) o.query->open();
                    if (o.query->fetchedCount() < o.fetched && o.query->canFetchMore())
                        o.query->fetchMore(o.fetched - o.query->fetchedCount());
                    if (o.row > 0 && o.row < o.query->fetchedCount()) o.query->setRecNo(o.row);
                } catch (const sql::Error &e) {
                    // left closed, as after any failed open; the window reopens it
                    qCWarning(lcData).noquote()
                            << "Uma consulta não pôde ser reaberta depois de encerrar a transação:" << e.message();
                }
            }
    }
    return ended;
}

void EndIdleTransactionsWhenWindowsClose(TDm &dm)
{
    if (!qApp) return;
    qApp->installEventFilter(new WindowCloseWatcher(dm, qApp));
}
