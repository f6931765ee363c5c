#include "clients/UGeraParcela.h"

#include "widgets/DbEditors.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FieldLink.h"
#include "data/UDm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

TFGeraParcela::TFGeraParcela(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FGeraParcela"));
    setWindowTitle(QStringLiteral("Gerar Parcela"));
    setModal(true);
    auto *form = new QFormLayout(this);
    DBEdit1 = new DbDateEdit(&Dm->DsParcelasContrato, QStringLiteral("VENCIMENTO"), this);
    DBEdit2 = new DbMoneyEdit(&Dm->DsParcelasContrato, QStringLiteral("VALOR"), this);
    form->addRow(QStringLiteral("Vencimento"), DBEdit1);
    form->addRow(QStringLiteral("Valor"), DBEdit2);
    BitBtn1 = new QPushButton(QStringLiteral("Gravar"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    form->addRow(row);
    connect(BitBtn1, &QPushButton::clicked, this, &TFGeraParcela::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFGeraParcela::BitBtn2Click);
}

void TFGeraParcela::BitBtn1Click()
{
    sql::Query &q = Dm->QParcelasContrato;
    if (!UpdateRecord(&q)) return; // a refused text keeps the focus where it is
    try {
        if (q.state() == sql::DatasetState::Edit || q.state() == sql::DatasetState::Insert) q.post();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}

void TFGeraParcela::BitBtn2Click()
{
    sql::Query &q = Dm->QParcelasContrato;
    if (q.state() == sql::DatasetState::Edit || q.state() == sql::DatasetState::Insert) q.cancel();
    QDialog::reject();
}

void TFGeraParcela::reject()
{
    BitBtn2Click();
}
