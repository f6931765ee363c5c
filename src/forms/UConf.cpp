/*
 * Configuration form for the base salary on QConf under TsConf. Its protocol posts before starting
 * the transaction, asks nothing on close and does not focus the first field on show.
 */
#include "forms/UConf.h"

#include "widgets/DbEditors.h"
#include "data/UDm.h"

namespace {
RecordProtocol confProtocol()
{
    RecordProtocol p;
    p.postBeforeStart = true;
    p.closeQuery = false;
    p.focusFirstOnShow = false;
    return p;
}
} // namespace

TFConf::TFConf(QWidget *parent)
    : TFCaDPadrao(QStringLiteral("Configuracoes"), Dm->QConf, Dm->TsConf, confProtocol(), parent)
{
    EdSalarioBase = new DbMoneyEdit(&Dm->DsConf, QStringLiteral("SALARIOBASE"));
    EdSalarioBase->setObjectName(QStringLiteral("EdSalarioBase"));
    EdSalarioBase->setMinimumWidth(200);
    addField(QStringLiteral("Salario Base"), EdSalarioBase, 0, 0, 1, EnterRule::None);
    resize(360, 170);
}

void TFConf::PrepareEdit()
{
    sql::Query &q = Dm->QConf;
    if (!q.isActive()) q.open();
    // Only a dataset in Browse is switched: an empty one gets a new row, otherwise the current row
    // goes into edit.
    if (q.state() == sql::DatasetState::Browse) {
        if (q.isEmpty())
            q.append();
        else
            q.edit();
    }
}
