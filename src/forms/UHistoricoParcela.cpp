/*
 * Reads the money history of one instalment and shows it in a read-only modal window.
 * InstalmentHistory owns a transaction, a query bound to it and a data source over the query. The
 * window builds it, calls open with the instalment code and then takes the label text from the
 * first row's DESCRICAO. ShowInstalmentHistory builds the window inside guarded, so a failure
 * while opening is shown and no window runs. It then hands the window to RunInstalmentHistory,
 * which execs it unless replaced.
 */
#include "forms/UHistoricoParcela.h"

#include "data/UDm.h"
#include "widgets/DbGrid.h"
#include "forms/FormsContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// TsHistorico is declared before QHistorico, so it is already constructed when the query is bound
// to it. Rows are ordered by CODHISTORICO.
InstalmentHistory::InstalmentHistory(TDm &dm) : TsHistorico(dm.Db), QHistorico(dm.Db, TsHistorico)
{
    QHistorico.setSql(QStringList {"SELECT DATAHORA, TIPO, VALOR, USUARIO, ESTACAO, DESCRICAO",
                                   "FROM HISTORICO_FINANCEIRO WHERE CODPARCELACONTRATO = :CODPARCELACONTRATO",
                                   "ORDER BY CODHISTORICO"});
}

InstalmentHistory::~InstalmentHistory()
{
    // The query is closed before its transaction ends.
    QHistorico.close();
    // Only reads: ending the transaction cannot lose anything.
    try {
        // Any std::exception from the commit is swallowed, so the destructor never throws.
        if (TsHistorico.inTransaction()) TsHistorico.commit();
    } catch (const std::exception &) { }
}

void InstalmentHistory::open(int codParcela)
{
    // Closing first lets the same object be reopened for another instalment with a new parameter
    // value.
    QHistorico.close();
    QHistorico.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(codParcela);
    QHistorico.open();
    // An instalment has a handful of rows: all of them at once, the first current.
    QHistorico.last();
    // After open, first leaves the oldest row current, which is the row the window's label reads.
    QHistorico.first();
}

TFHistoricoParcela::TFHistoricoParcela(TDm &dm, int codParcela, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Histórico da Parcela"), parent), m_history(dm)
{
    setObjectName(QStringLiteral("FHistoricoParcela"));
    setModal(true);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(6);
    LbParcela = new QLabel(body());
    QFont bold = LbParcela->font();
    bold.setBold(true);
    LbParcela->setFont(bold);
    lay->addWidget(LbParcela);
    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&m_history.DsHistorico);
    Grid->setColumns({GridColumn {QStringLiteral("DATAHORA"), QStringLiteral("Data e hora"), 140, {}},
                      GridColumn {QStringLiteral("TIPO"), QStringLiteral("Operação"), 130, {}},
                      GridColumn {QStringLiteral("VALOR"), QStringLiteral("Valor"), 85, QStringLiteral("###,##0.00")},
                      GridColumn {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 95, {}},
                      GridColumn {QStringLiteral("ESTACAO"), QStringLiteral("Estação"), 110, {}},
                      GridColumn {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 330, {}}});
    Grid->setReadOnly(true);
    Grid->setAlternateRowTint(true);
    lay->addWidget(Grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), body());
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    bottom->addWidget(BtnFechar);
    lay->addLayout(bottom);
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    resize(940, 300);
    m_history.open(codParcela);
    // What the instalment is, as its rows describe it; the history starts with
    // the database's upgrade, so an older instalment may have none.
    sql::Query &q = m_history.QHistorico;
    // With no rows there is no DESCRICAO to read, so the label is built from the instalment code.
    // For example, code 57 gives "Parcela 57: nada registrado…".
    if (q.isEmpty())
        LbParcela->setText(QStringLiteral("Parcela %1: nada registrado no histórico (ele começa quando o banco de "
                                          "dados é atualizado).")
                                   .arg(codParcela));
    else
        LbParcela->setText(q.fieldByName(QStringLiteral("DESCRICAO")).asString());
}

TFHistoricoParcela::~TFHistoricoParcela() = default;

QString InstalmentHistoryUnavailable(const TDm &dm)
{
    // An empty string means the history is available, so callers can test isEmpty to enable the
    // commands.
    if (dm.HistoryAvailable()) return {};
    return QStringLiteral("O histórico fica disponível depois que o banco de dados for atualizado com "
                          "velmora-admin upgrade.");
}

// The default runner blocks in exec until the window is closed.
std::function<void(TFHistoricoParcela &)> RunInstalmentHistory = [](TFHistoricoParcela &f) { f.exec(); };

void ShowInstalmentHistory(QWidget *parent, TDm &dm, int codParcela)
{
    std::unique_ptr<TFHistoricoParcela> form;
    // If construction throws, guarded shows the error and returns false, and form is never run.
    if (!guarded(parent, [&] { form = std::make_unique<TFHistoricoParcela>(dm, codParcela, parent); })) return;
    RunInstalmentHistory(*form);
}
