#pragma once

#include "forms/UCaDPadrao.h"

class DbMoneyEdit;

// The configuration: the base salary. The main window puts QConf into edit
// before creating it.
class TFConf : public TFCaDPadrao
{
    Q_OBJECT
public:
    explicit TFConf(QWidget *parent = nullptr);
    DbMoneyEdit *EdSalarioBase = nullptr;

    // What the main window does first: QConf into edit (a new row when CONF is empty).
    static void PrepareEdit();
};
