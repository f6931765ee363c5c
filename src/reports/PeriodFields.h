#pragma once
// The period row of the received-accounts and cash reports: "Período" with
// the masked date fields EdDatai and EdDataF; Enter in either goes on to the
// next control.

class DbDateEdit;
class QWidget;

struct PeriodFields
{
    DbDateEdit *EdDatai = nullptr;
    DbDateEdit *EdDataF = nullptr;
    QWidget *row = nullptr;
};

PeriodFields MakePeriodFields(QWidget *parent);
