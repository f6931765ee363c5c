#include "receivables/UPeriodo.h"

#include "platform/IniFile.h"
#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"
#include "widgets/PictureButton.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

void LayOutPeriodDialog(QWidget *body, QWidget *extra, DbDateEdit *from, DbDateEdit *to, PictureButton *confirm,
                        PictureButton *cancel)
{
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(14, 10, 14, 10);
    lay->setSpacing(8);
    if (extra) lay->addWidget(extra);
    auto *dates = new QGridLayout;
    auto caption = [body](const QString &text) {
        auto *l = new QLabel(text, body);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    dates->addWidget(caption(QStringLiteral("Data Inicial")), 0, 0);
    dates->addWidget(caption(QStringLiteral("Data Final")), 0, 1);
    dates->addWidget(from, 1, 0);
    dates->addWidget(to, 1, 1);
    for (DbDateEdit *e : {from, to}) {
        e->setEditMask(QStringLiteral("!99/99/9999;1;_"));
        e->setFixedWidth(110);
    }
    lay->addLayout(dates);
    auto *buttons = new QGridLayout;
    buttons->addWidget(confirm, 0, 0, Qt::AlignHCenter);
    buttons->addWidget(cancel, 0, 1, Qt::AlignHCenter);
    lay->addLayout(buttons);
}

bool ConfirmPeriod(DbDateEdit *from, DbDateEdit *to)
{
    const receivables::Period p = receivables::parsePeriod(from->displayText(), to->displayText());
    if (p.ok()) return true;
    dialogs().warning(p.error);
    DbDateEdit *bad = p.badField == 0 ? from : to;
    bad->setFocus();
    bad->selectAll();
    return false;
}

TFPeriodo::TFPeriodo(QWidget *parent) : BorderlessWindow(QStringLiteral("Por Período"), parent)
{
    setObjectName(QStringLiteral("FPeriodo"));
    setModal(true);
    setMinimumWidth(130);
    EdDataI = new DbDateEdit(body());
    EdDataI->setObjectName(QStringLiteral("EdDataI"));
    EdDataF = new DbDateEdit(body());
    EdDataF->setObjectName(QStringLiteral("EdDataF"));
    ImSalvar = new PictureButton(QStringLiteral("Confirma"), QStringLiteral("confirmar"), QStringLiteral("Enter"));
    ImCancelar = new PictureButton(QStringLiteral("Cancela"), QStringLiteral("cancelar"), QStringLiteral("Esc"));
    LayOutPeriodDialog(body(), nullptr, EdDataI, EdDataF, ImSalvar, ImCancelar);
    connect(ImSalvar, &PictureButton::clicked, this, &TFPeriodo::ImSalvarClick);
    connect(ImCancelar, &PictureButton::clicked, this, &TFPeriodo::ImCancelarClick);
    resize(280, 210);
}

void TFPeriodo::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFPeriodo::FormShow()
{
    EdDataI->setText(ReadIniString(kSection, QStringLiteral("DATAI")));
    EdDataF->setText(ReadIniString(kSection, QStringLiteral("DATAF")));
    EdDataI->setFocus();
}

void TFPeriodo::done(int result)
{
    WriteIniString(kSection, QStringLiteral("DATAI"), EdDataI->displayText());
    WriteIniString(kSection, QStringLiteral("DATAF"), EdDataF->displayText());
    BorderlessWindow::done(result);
}

receivables::Period TFPeriodo::period() const
{
    return receivables::parsePeriod(EdDataI->displayText(), EdDataF->displayText());
}

void TFPeriodo::ImSalvarClick()
{
    if (ConfirmPeriod(EdDataI, EdDataF)) accept();
}

void TFPeriodo::ImCancelarClick()
{
    reject();
}

bool TFPeriodo::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        ImCancelarClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() == EdDataI) {
            EdDataF->setFocus();
            return true;
        }
        if (focusWidget() == EdDataF) {
            ImSalvarClick();
            return true;
        }
        return false;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}
