/*
 * Builds a small modal date prompt: a masked date editor above confirm and cancel picture buttons,
 * each captioned with its key. Confirm and Enter both reach accept(), and cancel and Esc both
 * reach reject(). Every time the window is shown, the editor takes focus and its text is selected,
 * so typing overwrites the last date.
 */
#include "clients/UData.h"

#include "widgets/DbEditors.h"
#include "widgets/PictureButton.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

TFData::TFData(QWidget *parent) : BorderlessWindow(QStringLiteral("Por Data"), parent)
{
    setObjectName(QStringLiteral("FData"));
    auto *box = new QVBoxLayout(body());
    auto *prompt = new QLabel(QStringLiteral("Digite a data"), body());
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);
    EdData = new DbDateEdit(body());
    EdData->setObjectName(QStringLiteral("EdData"));
    EdData->setEditMask(QStringLiteral("!99/99/9999;1;_"));

    ImSalvar = new PictureButton(QString(), QStringLiteral("confirmar"), QStringLiteral("Confirma"), body());
    ImCancelar = new PictureButton(QString(), QStringLiteral("cancelar"), QStringLiteral("Cancela"), body());
    auto *buttons = new QGridLayout;
    buttons->addWidget(ImSalvar, 0, 0, Qt::AlignHCenter);
    buttons->addWidget(ImCancelar, 0, 1, Qt::AlignHCenter);
    // Column 0 gets the "Enter" caption and column 1 gets "Esc", in row 1 under the matching
    // picture. This mirrors the keys that previewKeyPress handles.
    for (int col = 0; col < 2; ++col) {
        auto *key = new QLabel(col == 0 ? QStringLiteral("Enter") : QStringLiteral("Esc"), body());
        key->setFont(bold);
        buttons->addWidget(key, 1, col, Qt::AlignHCenter);
    }
    box->addWidget(prompt);
    box->addWidget(EdData);
    box->addLayout(buttons);
    connect(ImSalvar, &PictureButton::clicked, this, &TFData::ImSalvarClick);
    connect(ImCancelar, &PictureButton::clicked, this, &TFData::ImCancelarClick);
    resize(260, 220);
}

void TFData::ImSalvarClick()
{
    accept();
}
void TFData::ImCancelarClick()
{
    reject();
}

void TFData::FormShow()
{
    EdData->setFocus();
    EdData->selectAll();
}

void TFData::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    // Runs after the base show so that focus and selection land on a widget that is already
    // visible.
    FormShow();
}

bool TFData::previewKeyPress(QKeyEvent *event)
{
    // Enter or Esc is consumed by returning true, so it never reaches the date editor. Enter
    // therefore answers OK even while the cursor is inside the date. Other keys go to the base
    // handler.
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
