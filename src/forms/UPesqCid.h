#pragma once

#include "forms/UPesqPadrao.h"

// Cities: CIDADES by DESCRICAO, with the state's abbreviation from QUf.
class TFPesqCid : public TFPesqPadrao
{
    Q_OBJECT
public:
    explicit TFPesqCid(QWidget *parent = nullptr);

protected:
    void openExtras() override;
    std::unique_ptr<QDialog> createRecordForm() override;
    void closeExtras() override;
};
