#include "receivables/UPesqAgrupPeriodo.h"

#include "receivables/UPeriodo.h"

#include "widgets/DbEditors.h"
#include "widgets/PictureButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFPesqAgrupPeriodo::TFPesqAgrupPeriodo(QWidget *parent) : BorderlessWindow(QStringLiteral("Pesquisa Agrupada"), parent)
{
    setObjectName(QStringLiteral("FPesqAgrupPeriodo"));
    setModal(true);
    auto *top = new QWidget(body());
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    LbDesc = new QLabel(top);
    LbDesc->setObjectName(QStringLiteral("LbDesc"));
    QFont bold = LbDesc->font();
    bold.setBold(true);
    LbDesc->setFont(bold);
    EdNome = new QLineEdit(top);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    row->addWidget(LbDesc);
    row->addWidget(EdNome, 1);
    row->addWidget(SpeedButton1);
    EdDataI = new DbDateEdit(body());
    EdDataI->setObjectName(QStringLiteral("EdDataI"));
    EdDataF = new DbDateEdit(body());
    EdDataF->setObjectName(QStringLiteral("EdDataF"));
    ImSalvar = new PictureButton(QStringLiteral("Confirma"), QStringLiteral("confirmar"), QStringLiteral("Enter"));
    ImCancelar = new PictureButton(QStringLiteral("Cancela"), QStringLiteral("cancelar"), QStringLiteral("Esc"));
    LayOutPeriodDialog(body(), top, EdDataI, EdDataF, ImSalvar, ImCancelar);
    setTabOrder(EdDataI, EdDataF);
    setTabOrder(EdDataF, EdNome);
    connect(ImSalvar, &PictureButton::clicked, this, &TFPesqAgrupPeriodo::ImSalvarClick);
    connect(ImCancelar, &PictureButton::clicked, this, &TFPesqAgrupPeriodo::ImCancelarClick);
    resize(340, 240);
}

void TFPesqAgrupPeriodo::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    EdDataI->setFocus();
}

receivables::Period TFPesqAgrupPeriodo::period() const
{
    return receivables::parsePeriod(EdDataI->displayText(), EdDataF->displayText());
}

void TFPesqAgrupPeriodo::ImSalvarClick()
{
    if (ConfirmPeriod(EdDataI, EdDataF)) accept();
}

void TFPesqAgrupPeriodo::ImCancelarClick()
{
    reject();
}

bool TFPesqAgrupPeriodo::previewKeyPress(QKeyEvent *event)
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
