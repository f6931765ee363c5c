/*
 * Branch search: the standard search over Dm->QRamoAtiv in RAMOATIVIDADE by DESCRICAO, with a
 * single column, and new and edited rows going to TFCaDRamo.
 */
#include "forms/UPesqRamo.h"

#include "forms/UCaDRamo.h"

#include "data/UDm.h"

TFPesqRamo::TFPesqRamo(QWidget *parent)
    : TFPesqPadrao({QStringLiteral("Ramos de Atividades"),
                    &Dm->QRamoAtiv,
                    &Dm->DsRamoAtiv,
                    QStringLiteral("RAMOATIVIDADE"),
                    QStringLiteral("DESCRICAO"),
                    {QStringLiteral("DESCRICAO")}},
                   parent)
{
    FormCreate();
}

std::unique_ptr<QDialog> TFPesqRamo::createRecordForm()
{
    return std::make_unique<TFCaDRamo>(this);
}
