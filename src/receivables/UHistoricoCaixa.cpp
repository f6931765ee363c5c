#include "receivables/UHistoricoCaixa.h"

#include "receivables/Receivables.h"
#include "receivables/ReceivablesTexts.h"

#include "data/AccessRights.h"
#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "platform/BusyCursor.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/EditMask.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAll = QStringLiteral("(todos)");
}

TFHistoricoCaixa::TFHistoricoCaixa(receivables::Receivables &session, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Histórico do Caixa"), parent), m_session(session), m_history(*Dm)
{
    setObjectName(QStringLiteral("FHistoricoCaixa"));
    setModal(true);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(6);

    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, body());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto *filters = new QHBoxLayout;
    EdDataI = new DbDateEdit(body());
    EdDataI->setObjectName(QStringLiteral("EdDataI"));
    EdDataF = new DbDateEdit(body());
    EdDataF->setObjectName(QStringLiteral("EdDataF"));
    for (DbDateEdit *e : {EdDataI, EdDataF}) {
        e->setEditMask(QStringLiteral("!99/99/9999;1;_"));
        e->setFixedWidth(105);
    }
    CbUsuario = new QComboBox(body());
    CbUsuario->setObjectName(QStringLiteral("CbUsuario"));
    CbUsuario->setMinimumWidth(140);
    CbTipo = new QComboBox(body());
    CbTipo->setObjectName(QStringLiteral("CbTipo"));
    CbTipo->addItem(kAll);
    CbTipo->addItems(receivables::CashHistory::kinds());
    BtnMostrar = new QPushButton(QStringLiteral("Mostrar"), body());
    BtnMostrar->setObjectName(QStringLiteral("BtnMostrar"));
    filters->addWidget(caption(QStringLiteral("Data Inicial")));
    filters->addWidget(EdDataI);
    filters->addSpacing(8);
    filters->addWidget(caption(QStringLiteral("Data Final")));
    filters->addWidget(EdDataF);
    filters->addSpacing(8);
    filters->addWidget(caption(QStringLiteral("Usuário")));
    filters->addWidget(CbUsuario);
    filters->addSpacing(8);
    filters->addWidget(caption(QStringLiteral("Operação")));
    filters->addWidget(CbTipo);
    filters->addSpacing(8);
    filters->addWidget(BtnMostrar);
    filters->addStretch(1);
    lay->addLayout(filters);

    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&m_history.DsHistorico);
    Grid->setColumns({GridColumn {QStringLiteral("DATAHORA"), QStringLiteral("Data e hora"), 140, {}},
                      GridColumn {QStringLiteral("TIPO"), QStringLiteral("Operação"), 150, {}},
                      GridColumn {QStringLiteral("VALOR"), QStringLiteral("Valor"), 85, QStringLiteral("###,##0.00")},
                      GridColumn {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 95, {}},
                      GridColumn {QStringLiteral("ESTACAO"), QStringLiteral("Estação"), 110, {}},
                      GridColumn {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 360, {}}});
    Grid->setReadOnly(true);
    Grid->setAlternateRowTint(true);
    lay->addWidget(Grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), body());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BtnSair = new QPushButton(QStringLiteral("Sair"), body());
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnExtornar = new QPushButton(QStringLiteral("Extornar"), body());
    BtnExtornar->setObjectName(QStringLiteral("BtnExtornar"));
    BtnExtornar->setToolTip(QStringLiteral("Extornar o lançamento de caixa recebido da linha selecionada"));
    for (QPushButton *b : {BtnMostrar, BitBtn1, BtnSair, BtnExtornar})
        b->setAutoDefault(false);
    bottom->addWidget(BtnExtornar);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BtnSair);
    lay->addLayout(bottom);

    connect(BtnMostrar, &QPushButton::clicked, this, &TFHistoricoCaixa::BtnMostrarClick);
    connect(EdDataF, &QLineEdit::returnPressed, this, &TFHistoricoCaixa::BtnMostrarClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFHistoricoCaixa::BitBtn1Click);
    connect(BtnExtornar, &QPushButton::clicked, this, &TFHistoricoCaixa::BtnExtornarClick);
    auto *popup = new QMenu(this);
    Extornar1 = popup->addAction(QStringLiteral("Extornar"));
    Extornar1->setObjectName(QStringLiteral("Extornar1"));
    popup->addAction(Grid->exportAction());
    connect(Extornar1, &QAction::triggered, this, &TFHistoricoCaixa::BtnExtornarClick);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(Grid->viewport()->mapToGlobal(p)); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 560);
    FormCreate();
}

TFHistoricoCaixa::~TFHistoricoCaixa() = default;

void TFHistoricoCaixa::FormCreate()
{
    const QString today = FormatMaskedDate(QDate::currentDate());
    EdDataI->setText(today);
    EdDataF->setText(today);
    CbUsuario->clear();
    CbUsuario->addItem(kAll);
    guarded(this, [&] { CbUsuario->addItems(m_history.users()); });
    BtnMostrarClick();
}

void TFHistoricoCaixa::BtnMostrarClick()
{
    BusyCursor busy;
    const QString user = CbUsuario->currentIndex() > 0 ? CbUsuario->currentText() : QString();
    const QString kind = CbTipo->currentIndex() > 0 ? CbTipo->currentText() : QString();
    guarded(this, [&] {
        if (const std::optional<QString> refusal =
                    m_history.show(EdDataI->displayText(), EdDataF->displayText(), user, kind)) {
            dialogs().warning(*refusal);
            const bool first = !receivables::parsePeriod(EdDataI->displayText(), QStringLiteral("01/01/2000")).ok();
            (first ? EdDataI : EdDataF)->setFocus();
        }
    });
}

void TFHistoricoCaixa::BitBtn1Click()
{
    m_session.Print(this, &m_history.DsHistorico, QString::fromLatin1(kCashHistoryReportType), QString());
}

void TFHistoricoCaixa::BtnExtornarClick()
{
    using receivables::CashHistory;
    if (!m_session.CheckAccess(accessrights::kUsuarios)) {
        dialogs().warning(QStringLiteral("Acesso negado"));
        return;
    }
    const std::optional<int> key = m_history.currentCashKey();
    if (!key) {
        dialogs().message(QStringLiteral("Selecione no histórico uma linha de um lançamento de caixa."));
        return;
    }
    std::optional<CashHistory::CashEntry> entry;
    if (!guarded(this, [&] { entry = m_history.cashEntry(*key); })) return;
    if (!entry) {
        dialogs().message(QStringLiteral("Este lançamento de caixa não existe mais: foi excluído."));
        return;
    }
    if (!entry->paid) {
        dialogs().message(QStringLiteral("Este lançamento de caixa não está recebido: não há o que extornar."));
        return;
    }
    const QString question =
            QStringLiteral("Extornar o lançamento de caixa?\n\nDescrição: %1\nValor: R$ %2\nData: %3\n"
                           "Recebido em: %4\n\nEle volta a Contas a Receber, onde pode ser recebido de novo ou "
                           "extornado.")
                    .arg(entry->description.trimmed(), money::display(entry->value),
                         entry->date.toString(QStringLiteral("dd/MM/yyyy")),
                         entry->paidOn.toString(QStringLiteral("dd/MM/yyyy")));
    if (!dialogs().yesNo(question)) return;
    const std::optional<QString> reason =
            dialogs().input(QStringLiteral("Extornar lançamento"), QStringLiteral("Motivo do extorno (opcional)"));
    if (!reason) return;
    CashHistory::Reversal outcome {};
    if (!guarded(this, [&] { outcome = m_history.reverseCashEntry(*key, *reason); })) return;
    if (outcome != CashHistory::Reversal::Done) dialogs().message(receivables::kChangedAtAnotherWorkstation);
    BtnMostrarClick();
}
