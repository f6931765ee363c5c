/*
 * City record form: a description editor and a state lookup combo bound to DsCidade, plus a button
 * that opens the states search. reloadStates opens QUf when it is closed and calls recordCount, so
 * the combo's list is filled. It runs through guarded when the form is built and again after each
 * search, so a failure is shown instead of thrown.
 */
#include "forms/UCaDCid.h"

#include "forms/FormsContext.h"
#include "forms/UPesqUF.h"

#include "widgets/DbEditors.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/Pictures.h"
#include "widgets/RunModal.h"
#include "data/UDm.h"

#include <QGridLayout>
#include <QToolButton>

namespace {
void reloadStates()
{
    if (!Dm->QUf.isActive()) Dm->QUf.open();
    Dm->QUf.recordCount();
}
} // namespace

TFCaDCid::TFCaDCid(QWidget *parent) : TFCaDPadrao(QStringLiteral("Cidade"), Dm->QCidade, Dm->TsCadastros, {}, parent)
{
    EdDescricao = new DbEdit(&Dm->DsCidade, QStringLiteral("DESCRICAO"));
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    EdDescricao->setMinimumWidth(320);
    addField(QStringLiteral("Descrição"), EdDescricao, 0, 0, 2, EnterRule::NextField);

    EdUf = LookupCombo(&Dm->DsCidade, QStringLiteral("CODUF"), &Dm->DsUf, QStringLiteral("CODUF"),
                       QStringLiteral("SIGLA"));
    EdUf->setObjectName(QStringLiteral("EdUf"));
    EdUf->setMinimumWidth(90);
    // Enter in the state combo saves the record.
    addField(QStringLiteral("UF"), EdUf, 1, 0, 1, EnterRule::Save);
    BtnUf = new QToolButton(body());
    BtnUf->setObjectName(QStringLiteral("BtnUf"));
    BtnUf->setIcon(QIcon(Pictures::get(QStringLiteral("lupa_lista"))));
    BtnUf->setToolTip(QStringLiteral("Estados"));
    BtnUf->setFocusPolicy(Qt::NoFocus);
    // Row 3 is the grid row of the UF field itself (addField puts field row 1 at grid row 1*2+1),
    // so the button sits in column 1 beside the combo.
    fields()->addWidget(BtnUf, 3, 1, Qt::AlignLeft);
    fields()->setColumnStretch(1, 1);
    connect(BtnUf, &QToolButton::clicked, this, [this] { BtnUfClick(); });

    guarded(this, reloadStates);
    resize(420, 220);
}

void TFCaDCid::BtnUfClick()
{
    // The states search leaves QUf closed; the city keeps its pending values.
    runModal<TFPesqUF>(this);
    guarded(this, reloadStates);
}
