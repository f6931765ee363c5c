#pragma once
// TFRelAniver: the birthday reports ("FRelAniver") of a month, or of one day of it.

#include "reports/URelPadrao.h"

class QCheckBox;
class QSpinBox;

class TFRelAniver : public TFRelHospedeiro
{
    Q_OBJECT
public:
    explicit TFRelAniver(QWidget *parent = nullptr);

    QSpinBox *EdMes = nullptr; // 1 to 12
    QCheckBox *CbDia = nullptr; // "Por dia"
    QSpinBox *EdDia = nullptr; // 1 to 31

protected:
    void prepareData() override;
};
