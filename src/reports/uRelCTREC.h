#pragma once
// TFRelCTREC: the received-accounts reports of a period ("FRelCTREC"), from
// "Relatórios" › "Contas Recebidas" of the main menu. Opens with both dates empty.

#include "reports/PeriodFields.h"
#include "reports/URelPadrao.h"

class TFRelCTREC : public TFRelHospedeiro
{
    Q_OBJECT
public:
    explicit TFRelCTREC(QWidget *parent = nullptr);

    DbDateEdit *EdDatai = nullptr;
    DbDateEdit *EdDataF = nullptr;

    bool FormKeyDown(QKeyEvent *e) override;
    void FormShow() override;

protected:
    TFRelCTREC(const QString &name, const QString &title, QWidget *parent);
    void prepareData() override;
};
