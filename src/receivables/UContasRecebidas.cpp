#include "receivables/UContasRecebidas.h"
#include "data/AccessRights.h"

#include "receivables/Receivables.h"
#include "receivables/ReceivablesTexts.h"

#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "forms/UHistoricoParcela.h"
#include "platform/BusyCursor.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/EditMask.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using receivables::Condition;
using receivables::ReceivedList;

TFContasRecebidas::TFContasRecebidas(receivables::Receivables &session, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Contas Recebidas"), parent), m_session(session), m_list(*Dm)
{
    setObjectName(QStringLiteral("FContasRecebidas"));
    setModal(true);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(6);
    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&m_list.DsContasRecebidas);
    const QString money = QStringLiteral("###,##0.00");
    Grid->setColumns({GridColumn {QStringLiteral("CODPESSOA"), QStringLiteral("Código"), 70, {}},
                      GridColumn {QStringLiteral("NOME"), QStringLiteral("Nome"), 300, {}},
                      GridColumn {QStringLiteral("VENCIMENTO"), QStringLiteral("Vencimento"), 95, {}},
                      GridColumn {QStringLiteral("VALOR"), QStringLiteral("Valor"), 95, money},
                      GridColumn {QStringLiteral("NRCONTRATO"), QStringLiteral("Contrato"), 80, {}},
                      GridColumn {QStringLiteral("VALORPAGO"), QStringLiteral("Vl.Pago"), 95, money},
                      GridColumn {QStringLiteral("DATA"), QStringLiteral("Data"), 95, {}},
                      // The parts of a receipt, from the fees' version on (absent columns stay empty).
                      GridColumn {QStringLiteral("VALORPRINCIPAL"), QStringLiteral("Principal"), 90, money},
                      GridColumn {QStringLiteral("VALORMULTA"), QStringLiteral("Multa"), 75, money},
                      GridColumn {QStringLiteral("VALORJUROS"), QStringLiteral("Juros"), 75, money},
                      GridColumn {QStringLiteral("VALORDESCONTO"), QStringLiteral("Desconto"), 75, money},
                      GridColumn {QStringLiteral("VALORDISPENSA"), QStringLiteral("Dispensa"), 75, money}});
    Grid->setAlternateRowTint(true);
    lay->addWidget(Grid, 1);

    auto *bottom = new QHBoxLayout;
    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, body());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    EdDataI = new DbDateEdit(body());
    EdDataI->setObjectName(QStringLiteral("EdDataI"));
    EdDataF = new DbDateEdit(body());
    EdDataF->setObjectName(QStringLiteral("EdDataF"));
    for (DbDateEdit *e : {EdDataI, EdDataF}) {
        e->setEditMask(QStringLiteral("!99/99/9999;1;_"));
        e->setFixedWidth(105);
    }
    bottom->addWidget(caption(QStringLiteral("Data Inicial")));
    bottom->addWidget(EdDataI);
    bottom->addSpacing(8);
    bottom->addWidget(caption(QStringLiteral("Data Final")));
    bottom->addWidget(EdDataF);
    bottom->addSpacing(12);
    auto *f5 = new QLabel(QStringLiteral("Pes. por nr de contrato F5"), body());
    f5->setStyleSheet(QStringLiteral("color: #5D6D7E;"));
    bottom->addWidget(f5);
    bottom->addStretch(1);
    BtnPorNome = new QPushButton(QStringLiteral("Por Nome"), body());
    BtnPorNome->setObjectName(QStringLiteral("BtnPorNome"));
    BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), body());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BtnSair = new QPushButton(QStringLiteral("Sair"), body());
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    for (QPushButton *b : {BtnPorNome, BitBtn1, BtnSair}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        bottom->addWidget(b);
    }
    lay->addLayout(bottom);

    PopupMenu1 = new QMenu(this);
    Extornar1 = PopupMenu1->addAction(QStringLiteral("Extornar"));
    Extornar1->setObjectName(QStringLiteral("Extornar1"));
    // The receipt of the current row again (a copy, or after designing the template).
    ImprimirRecibo1 = PopupMenu1->addAction(QStringLiteral("Imprimir Recibo"));
    ImprimirRecibo1->setObjectName(QStringLiteral("ImprimirRecibo1"));
    ImprimirRecibo1->setVisible(m_session.canPrintReceipts());
    Historico1 = PopupMenu1->addAction(QStringLiteral("Histórico"));
    Historico1->setObjectName(QStringLiteral("Historico1"));
    Historico1->setToolTip(InstalmentHistoryUnavailable(*Dm));
    Historico1->setEnabled(Dm->HistoryAvailable());
    PopupMenu1->setToolTipsVisible(true);
    PopupMenu1->addAction(Grid->exportAction());
    // The menu belongs to the window: a right-click anywhere opens it.
    setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](const QPoint &) { PopupMenu1->popup(QCursor::pos()); };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(Grid, &QWidget::customContextMenuRequested, this, popup);

    connect(BtnSair, &QPushButton::clicked, this, &TFContasRecebidas::BtnSairClick);
    connect(BtnPorNome, &QPushButton::clicked, this, &TFContasRecebidas::BtnPorNomeClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFContasRecebidas::BitBtn1Click);
    connect(Extornar1, &QAction::triggered, this, &TFContasRecebidas::Extornar1Click);
    connect(ImprimirRecibo1, &QAction::triggered, this, &TFContasRecebidas::ImprimirRecibo1Click);
    connect(Historico1, &QAction::triggered, this, &TFContasRecebidas::Historico1Click);
    resize(960, 540);
    FormCreate();
}

TFContasRecebidas::~TFContasRecebidas() = default;

void TFContasRecebidas::FormCreate()
{
    const QString today = FormatMaskedDate(QDate::currentDate());
    EdDataI->setText(today);
    EdDataF->setText(today);
    load({});
}

void TFContasRecebidas::load(const Condition &condition)
{
    BusyCursor busy;
    guarded(this, [&] {
        if (const std::optional<QString> refusal =
                    m_list.show(EdDataI->displayText(), EdDataF->displayText(), condition)) {
            dialogs().warning(*refusal);
            const bool first = !receivables::parsePeriod(EdDataI->displayText(), QStringLiteral("01/01/2000")).ok();
            (first ? EdDataI : EdDataF)->setFocus();
        }
    });
}

void TFContasRecebidas::ShowPeriod()
{
    load({});
}

void TFContasRecebidas::BtnPorNomeClick()
{
    const std::optional<QString> typed =
            dialogs().input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente"));
    if (!typed) return;
    load(receivables::received::ofName(*typed));
}

void TFContasRecebidas::ContractNumberSearch()
{
    const std::optional<QString> typed =
            dialogs().input(QStringLiteral("Pesquisa por Nr Contrato"), QStringLiteral("Digite o Nr do Contrato"));
    if (!typed) return;
    load(receivables::received::ofContractNumber(*typed));
}

void TFContasRecebidas::Extornar1Click()
{
    if (!m_session.CheckAccess(accessrights::kUsuarios)) {
        dialogs().warning(QStringLiteral("Acesso negado"));
        return;
    }
    ReceivedList::Outcome outcome {};
    if (!guarded(this, [&] { outcome = m_list.reverse(); })) return;
    if (outcome == ReceivedList::Outcome::Nothing) return;
    if (outcome == ReceivedList::Outcome::ChangedElsewhere)
        dialogs().message(receivables::kChangedAtAnotherWorkstation);
    BusyCursor busy;
    guarded(this, [&] { m_list.reload(); });
}

void TFContasRecebidas::ImprimirRecibo1Click()
{
    if (m_list.isEmpty() || !m_session.canPrintReceipts()) return;
    const sql::Field &key = m_list.QContasRecebidas.fieldByName(QStringLiteral("CODPARCELACONTRATO"));
    if (key.isNull()) return;
    m_session.printReceipt(this, false, key.asInteger());
}

void TFContasRecebidas::Historico1Click()
{
    if (!Dm->HistoryAvailable() || m_list.isEmpty()) return;
    const sql::Field &key = m_list.QContasRecebidas.fieldByName(QStringLiteral("CODPARCELACONTRATO"));
    if (key.isNull()) return;
    ShowInstalmentHistory(this, *Dm, key.asInteger());
}

void TFContasRecebidas::BitBtn1Click()
{
    m_session.Print(this, &m_list.DsContasRecebidas, QStringLiteral("CONTAS_RECEBIDAS"));
}

void TFContasRecebidas::BtnSairClick()
{
    reject();
}

bool TFContasRecebidas::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        BtnSairClick();
        return true;
    case Qt::Key_F5:
        ContractNumberSearch();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() == EdDataI) {
            EdDataF->setFocus();
            return true;
        }
        if (focusWidget() == EdDataF) {
            ShowPeriod();
            return true;
        }
        return false;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}
