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
    FormCreate();
}

QDialog *TFPesqUF::createRecordForm()
{
    return new TFCadUf(this);
}
