#pragma once

#include "forms/UCaDPadrao.h"

class DbComboBox;
class DbEdit;
class DbLookupCombo;
class DbMemo;
class DbMoneyEdit;

// Provider record. The speciality list comes from the providers search's
// list query, so this form is opened only from that search.
class TFCadConveniado : public TFCaDPadrao
{
    Q_OBJECT
public:
    TFCadConveniado(sql::Query &specialityList, QWidget *parent = nullptr);

    DbEdit *EdDescricao = nullptr; // NOME
    DbComboBox *EdEspecialidade = nullptr; // ESPECIALIDADE
    DbMoneyEdit *EdValorConsulta = nullptr;
    DbMoneyEdit *EdValorPlano = nullptr;
    DbEdit *EdFone = nullptr;
    DbEdit *EdEndereco = nullptr;
    DbLookupCombo *EdCidade = nullptr;
    DbMemo *EdObs = nullptr;
};
