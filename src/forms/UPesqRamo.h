#pragma once

#include "forms/UPesqPadrao.h"

// Branches of activity and professions: RAMOATIVIDADE by DESCRICAO.
class TFPesqRamo : public TFPesqPadrao
{
    Q_OBJECT
public:
    explicit TFPesqRamo(QWidget *parent = nullptr);

protected:
    std::unique_ptr<QDialog> createRecordForm() override;
};
