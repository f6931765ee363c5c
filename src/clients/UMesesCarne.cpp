#include "clients/UMesesCarne.h"

#include "widgets/Dialogs.h"
#include "widgets/PictureButton.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TFMesesCarne::TFMesesCarne(const QDate &from, const QDate &to, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Carnê"), parent)
{
    setObjectName(QStringLiteral("FMesesCarne"));
    auto *box = new QVBoxLayout(body());
    auto *prompt = new QLabel(QStringLiteral("Parcelas em aberto com vencimento"), body());
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);
    auto month = [this](const QDate &d, const char *name) {
        auto *e = new QDateEdit(d, body());
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("MM/yyyy"));
        e->setCalendarPopup(false);
        return e;
    };
    EdDe = month(from, "EdDe");
    EdAte = month(to, "EdAte");
    auto *months = new QGridLayout;
    months->addWidget(new QLabel(QStringLiteral("do mês"), body()), 0, 0);
    months->addWidget(EdDe, 0, 1);
    months->addWidget(new QLabel(QStringLiteral("até o mês"), body()), 1, 0);
    months->addWidget(EdAte, 1, 1);

    ImSalvar = new PictureButton(QString(), QStringLiteral("confirmar"), QStringLiteral("Imprimir"), body());
    ImCancelar = new PictureButton(QString(), QStringLiteral("cancelar"), QStringLiteral("Cancela"), body());
    auto *buttons = new QGridLayout;
    buttons->addWidget(ImSalvar, 0, 0, Qt::AlignHCenter);
    buttons->addWidget(ImCancelar, 0, 1, Qt::AlignHCenter);
    for (int col = 0; col < 2; ++col) {
        auto *key = new QLabel(col == 0 ? QStringLiteral("Enter") : QStringLiteral("Esc"), body());
        key->setFont(bold);
        buttons->addWidget(key, 1, col, Qt::AlignHCenter);
    }
    box->addWidget(prompt);
    box->addLayout(months);
    box->addLayout(buttons);
    connect(ImSalvar, &PictureButton::clicked, this, &TFMesesCarne::ImSalvarClick);
    connect(ImCancelar, &PictureButton::clicked, this, &TFMesesCarne::ImCancelarClick);
    resize(300, 240);
}

QDate TFMesesCarne::from() const
{
    const QDate d = EdDe->date();
    return QDate(d.year(), d.month(), 1);
}

QDate TFMesesCarne::to() const
{
    const QDate d = EdAte->date();
    return QDate(d.year(), d.month(), d.daysInMonth());
}

void TFMesesCarne::ImSalvarClick()
{
    if (from() > to()) {
        dialogs().message(QStringLiteral("O primeiro mês é posterior ao último."));
        EdDe->setFocus();
        return;
    }
    accept();
}

void TFMesesCarne::ImCancelarClick()
{
    reject();
}

bool TFMesesCarne::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ImSalvarClick();
        return true;
    case Qt::Key_Escape:
        ImCancelarClick();
        return true;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}
