#pragma once
// TFRelCx: the cash reports ("FRelCx"): received instalments and paid cash
// movements of a period, which starts as today.

#include "reports/uRelCTREC.h"

class TFRelCx : public TFRelCTREC
{
    Q_OBJECT
public:
    explicit TFRelCx(QWidget *parent = nullptr);

    void FormShow() override;

protected:
    void prepareData() override;
};
