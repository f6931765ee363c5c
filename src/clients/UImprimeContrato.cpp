#include "clients/UImprimeContrato.h"

#include "widgets/Dialogs.h"
#include "docfill/Error.h"
#include "platform/Paths.h"
#include "data/UDm.h"
#include "clients/UPesqCli.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFImprimeContrato::TFImprimeContrato(QWidget *parent)
    : QWidget(parent, Qt::Window), QPessoa(Dm->Db, Dm->Ts), QDocs(Dm->Db, Dm->Ts), QDepententes(Dm->Db, Dm->Ts)
{
    setObjectName(QStringLiteral("FImprimeContrato"));
    clients::contract::setupQueries(QPessoa, QDocs, QDepententes);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    BtnGeraContrato = new QPushButton(QStringLiteral("Gerar Contrato"), this);
    BtnGeraContrato->setObjectName(QStringLiteral("BtnGeraContrato"));
    BitBtn2 = new QPushButton(QStringLiteral("Fechar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    top->addWidget(BtnGeraContrato);
    top->addWidget(BitBtn2);
    top->addStretch();
    lay->addLayout(top);
    lay->addStretch();
    connect(BtnGeraContrato, &QPushButton::clicked, this, [this] { BtnGeraContratoClick(); });
}

TFImprimeContrato::~TFImprimeContrato() = default;

void TFImprimeContrato::BtnGeraContratoClick()
{
    using namespace clients::contract;
    m_result = Result {};
    if (!Dm->QPessoas.isActive() || Dm->QPessoas.isEmpty()) {
        dialogs().warning(clients::kClientGone);
        return;
    }
    const int cod = Dm->QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
    const ContractData client = readContractData(QPessoa, QDocs, QDepententes, cod);
    if (const QString refusal = contractRefusal(client); !refusal.isEmpty()) {
        dialogs().warning(refusal);
        return;
    }
    try {
        m_result = makeContractDocument(client, ContractFiles::beside(Paths::dataDir()), opener);
    } catch (const docfill::Error &e) {
        m_result = Result {};
        dialogs().error(e.message());
        return;
    }
    if (!m_result.open.opened) dialogs().warning(m_result.open.message);
}

void OpenContractDocument(QWidget *parent)
{
    TFImprimeContrato form(parent);
    form.BtnGeraContratoClick();
}
