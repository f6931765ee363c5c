#pragma once

#include "forms/UCaDPadrao.h"

class DbEdit;
class DbLookupCombo;
class QToolButton;

// City record: "Descrição" and the state ("UF") chosen from QUf by SIGLA,
// with a button that opens the states search and reloads the list.
class TFCaDCid : public TFCaDPadrao
{
    Q_OBJECT
public:
    explicit TFCaDCid(QWidget *parent = nullptr);

    DbEdit *EdDescricao = nullptr;
    DbLookupCombo *EdUf = nullptr;
    QToolButton *BtnUf = nullptr;

    void BtnUfClick();
};
