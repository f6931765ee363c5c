/*
 * Branch of activity record form with one description editor bound to DsRamoAtiv, where Enter
 * saves, under the default RecordProtocol.
 */
#include "forms/UCaDRamo.h"

#include "widgets/DbEditors.h"
#include "data/UDm.h"

TFCaDRamo::TFCaDRamo(QWidget *parent)
    : TFCaDPadrao(QStringLiteral("Ramo de Atividade"), Dm->QRamoAtiv, Dm->TsCadastros, {}, parent)
{
    EdDescricao = new DbEdit(&Dm->DsRamoAtiv, QStringLiteral("DESCRICAO"));
    EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
    EdDescricao->setMinimumWidth(360);
    addField(QStringLiteral("Descrição"), EdDescricao, 0, 0, 1, EnterRule::Save);
    resize(420, 170);
}
