/*
 * City search: the standard search over Dm->QCidade in CIDADES by DESCRICAO. It opens QUf before
 * the dataset for the LKUF column and closes it when the search closes. New and edited rows go to
 * TFCaDCid.
 */
#include "forms/UPesqCid.h"

#include "forms/UCaDCid.h"

#include "data/UDm.h"

TFPesqCid::TFPesqCid(QWidget *parent)
    : TFPesqPadrao({QStringLiteral("Pesquisa"),
                    &Dm->QCidade,
                    &Dm->DsCidade,
                    QStringLiteral("CIDADES"),
                    QStringLiteral("DESCRICAO"),
                    {QStringLiteral("CODCIDADE"), QStringLiteral("DESCRICAO"), QStringLiteral("LKUF")}},
                   parent)
{
    // Called last, once the base's widgets exist, so openExtras runs before QCidade opens.
    FormCreate();
}

void TFPesqCid::openExtras()
{
    // LKUF reads the abbreviation from QUf.
    if (!Dm->QUf.isActive()) Dm->QUf.open();
    Dm->QUf.recordCount();
}

std::unique_ptr<QDialog> TFPesqCid::createRecordForm()
{
    return std::make_unique<TFCaDCid>(this);
}

void TFPesqCid::closeExtras()
{
    Dm->QUf.close();
}
