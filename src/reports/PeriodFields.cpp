#include "reports/PeriodFields.h"

#include "widgets/DbEditors.h"

#include <QHBoxLayout>
#include <QLabel>

PeriodFields MakePeriodFields(QWidget *parent)
{
    PeriodFields p;
    p.row = new QWidget(parent);
    auto *lay = new QHBoxLayout(p.row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Período"), p.row);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    lay->addWidget(label);
    auto field = [&](const char *name) {
        auto *e = new DbDateEdit(p.row);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(10);
        e->setFixedWidth(96);
        lay->addWidget(e);
        return e;
    };
    p.EdDatai = field("EdDatai");
    p.EdDataF = field("EdDataF");
    lay->addStretch(1);
    return p;
}
