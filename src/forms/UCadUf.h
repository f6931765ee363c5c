#pragma once

#include "forms/UCaDPadrao.h"

class DbEdit;

// State record: "Descrição" and, beside it without a label, the abbreviation.
class TFCadUf : public TFCaDPadrao
{
    Q_OBJECT
public:
    explicit TFCadUf(QWidget *parent = nullptr);
    DbEdit *EdDescricao = nullptr;
    DbEdit *EdSigla = nullptr;
};
