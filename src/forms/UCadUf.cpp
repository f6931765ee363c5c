/*
 * State record form on QUf under TsCadSimples: a description, with a two-character abbreviation
 * beside it and no label. Enter in the description moves the focus onward; Enter in the
 * abbreviation saves.
 */
#include "forms/UCadUf.h"

#include "widgets/DbEditors.h"
#include "data/UDm.h"

TFCadUf::TFCadUf(QWidget *parent) : TFCaDPadrao(QStringLiteral("Estado"), Dm->QUf, Dm->TsCadSimples, {}, parent)
{
    EdDescricao = new DbEdit(&Dm->DsUf, QStringLiteral("DESCRICAO"));
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    EdDescricao->setMinimumWidth(300);
    addField(QStringLiteral("Descrição"), EdDescricao, 0, 0, 1, EnterRule::NextField);
    EdSigla = new DbEdit(&Dm->DsUf, QStringLiteral("SIGLA"));
    EdSigla->setObjectName(QStringLiteral("EdSigla"));
    EdSigla->setMaxLength(2);
    EdSigla->setFixedWidth(48);
    addField(QString(), EdSigla, 0, 1, 1, EnterRule::Save);
    resize(420, 170);
}
