#pragma once

#include "forms/UCaDPadrao.h"

class DbEdit;
class DbLookupCombo;

// The operating company, with an ordinary dialog border. Puts QEmpresa into
// edit itself (a new row when the table is empty).
class TFEmpresa : public TFCaDPadrao
{
    Q_OBJECT
public:
    explicit TFEmpresa(QWidget *parent = nullptr);

    DbEdit *EdRazaoSocial = nullptr;
    DbEdit *EdNomeFantazia = nullptr;
    DbEdit *EdCnpj = nullptr;
    DbLookupCombo *EdCidade = nullptr;
};
