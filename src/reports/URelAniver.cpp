/*
 * Builds the birthday report form, with a month spinner (1–12), a "Por dia" checkbox, and a day
 * spinner (1–31) placed above the grid. prepareData passes the month to PrepareBirthdayData, and
 * passes the day only when the checkbox is set.
 */
#include "reports/URelAniver.h"

#include "reports/ReportData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TFRelAniver::TFRelAniver(QWidget *parent)
    : TFRelHospedeiro(reports::kTypeAniversariantes, QStringLiteral("Aniversariantes"), parent)
{
    auto *panel = new QWidget(body());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *lay = new QHBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Escolha o Mes"), panel);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    lay->addWidget(label);
    EdMes = new QSpinBox(panel);
    EdMes->setObjectName(QStringLiteral("EdMes"));
    EdMes->setRange(1, 12);
    EdMes->setValue(1);
    lay->addWidget(EdMes);
    CbDia = new QCheckBox(QStringLiteral("Por dia"), panel);
    CbDia->setObjectName(QStringLiteral("CbDia"));
    lay->addWidget(CbDia);
    EdDia = new QSpinBox(panel);
    EdDia->setObjectName(QStringLiteral("EdDia"));
    // The day range is 1 to 31 whatever the chosen month.
    EdDia->setRange(1, 31);
    EdDia->setValue(1);
    lay->addWidget(EdDia);
    lay->addStretch(1);
    m_aboveGrid->addWidget(panel);
}

void TFRelAniver::prepareData()
{
    std::optional<int> day;
    // The day is sent only when the box is checked. For example, month 3 with the box clear sends
    // no day, while the box checked with 15 sends 15.
    if (CbDia->isChecked()) day = EdDia->value();
    reports::PrepareBirthdayData(host(), EdMes->value(), day);
}
