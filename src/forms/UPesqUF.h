#pragma once

#include "forms/UPesqPadrao.h"

// States: UF by DESCRICAO. No "Pesquisar" and no "Ativar\Inativar" picture;
// F3 still goes to the search field.
class TFPesqUF : public TFPesqPadrao
{
    Q_OBJECT
public:
    explicit TFPesqUF(QWidget *parent = nullptr);

protected:
    std::unique_ptr<QDialog> createRecordForm() override;
};
