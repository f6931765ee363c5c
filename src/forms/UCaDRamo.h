#pragma once

#include "forms/UCaDPadrao.h"

class DbEdit;

// Branch of activity record: "Descrição"; Enter saves.
class TFCaDRamo : public TFCaDPadrao
{
    Q_OBJECT
public:
    explicit TFCaDRamo(QWidget *parent = nullptr);
    DbEdit *EdDescricao = nullptr;
};
