#pragma once
// TFRelClientes: the client reports ("FRelClientes"), opened by "Imprimir" of
// the client search on the client it loaded into QPessoas.

#include "reports/URelPadrao.h"

class QCheckBox;

class TFRelClientes : public TFRelHospedeiro
{
    Q_OBJECT
public:
    explicit TFRelClientes(QWidget *parent = nullptr);

    QCheckBox *CbCliSelecionado = nullptr; // "Somente Cliente selecionado"

protected:
    void prepareData() override;
};
