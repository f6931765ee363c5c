/*
 * A search window for states built on the TFPesqPadrao base, bound to the data module's QUf query
 * and DsUf source, opening TFCadUf as its record form.
 */
#include "forms/UPesqUF.h"

#include "forms/UCadUf.h"

#include "data/UDm.h"

TFPesqUF::TFPesqUF(QWidget *parent)
    : TFPesqPadrao({QStringLiteral("Estados"),
                    &Dm->QUf,
                    &Dm->DsUf,
                    QStringLiteral("UF"),
                    QStringLiteral("DESCRICAO"),
                    {QStringLiteral("DESCRICAO"), QStringLiteral("SIGLA")},
                    false,
                    false},
                   parent)
{
    // Runs once the base has been built with these settings.
    FormCreate();
}

std::unique_ptr<QDialog> TFPesqUF::createRecordForm()
{
    return std::make_unique<TFCadUf>(this);
}
