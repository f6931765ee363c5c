#include "receivables/UMovCx.h"

#include "receivables/CashBook.h"

#include "data/UDm.h"
#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FieldLink.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *boldCaption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TFMovCx::TFMovCx(QWidget *parent) : BorderlessWindow(QStringLiteral("Caixa"), parent)
{
    setObjectName(QStringLiteral("FMovCx"));
    setModal(true);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(14, 10, 14, 12);
    lay->setSpacing(8);
    LbTitulo = new QLabel(body());
    LbTitulo->setObjectName(QStringLiteral("LbTitulo"));
    QFont tf = LbTitulo->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    LbTitulo->setFont(tf);
    LbTitulo->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    lay->addWidget(LbTitulo);

    auto *frame = new QFrame(body());
    frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(10);
    DBEdit1 = new DbDateEdit(&Dm->DsMovCx, QStringLiteral("DATA"), frame);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setEditMask(QString()); // the field's own "!99/99/00;1;_"
    DBEdit1->setFixedWidth(100);
    DBEdit2 = new DbMoneyEdit(&Dm->DsMovCx, QStringLiteral("VALOR"), frame);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxDecimals(2); // money in is in centavos
    DBEdit2->setFixedWidth(130);
    DBEdit3 = new DbEdit(&Dm->DsMovCx, QStringLiteral("DESCRICAO"), frame);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setMaxLength(50);
    DBEdit3->setMinimumWidth(320);
    grid->addWidget(boldCaption(QStringLiteral("Data"), frame), 0, 0);
    grid->addWidget(boldCaption(QStringLiteral("Valor"), frame), 0, 1);
    grid->addWidget(DBEdit1, 1, 0);
    grid->addWidget(DBEdit2, 1, 1, Qt::AlignLeft);
    grid->addWidget(boldCaption(QStringLiteral("Descrição"), frame), 2, 0, 1, 2);
    grid->addWidget(DBEdit3, 3, 0, 1, 2);
    lay->addWidget(frame);

    BtnGravar = new QPushButton(QStringLiteral("Gravar"), body());
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), body());
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    auto *buttons = new QGridLayout;
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(BtnGravar, 0, 1);
    buttons->addWidget(boldCaption(QStringLiteral("F6"), body()), 0, 2);
    buttons->addWidget(BtnCancelar, 0, 3);
    buttons->addWidget(boldCaption(QStringLiteral("Esc"), body()), 0, 4);
    for (QPushButton *b : {BtnGravar, BtnCancelar}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        b->setMinimumWidth(90);
    }
    lay->addLayout(buttons);

    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, BtnGravar);
    setTabOrder(BtnGravar, BtnCancelar);
    connect(BtnGravar, &QPushButton::clicked, this, &TFMovCx::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFMovCx::BtnCancelarClick);
    resize(440, 250);
}

void TFMovCx::setCaption(const QString &title)
{
    LbTitulo->setText(title);
    setTitle(title);
}

void TFMovCx::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    DBEdit1->setFocus();
}

void TFMovCx::BtnGravarClick()
{
    if (!UpdateRecord(&Dm->QMovCx)) return; // a refused text keeps its focus
    receivables::CashBook book(*Dm);
    try {
        if (const std::optional<QString> refusal = book.save()) {
            dialogs().warning(*refusal);
            (Dm->QMovCx.fieldByName(QStringLiteral("DATA")).isNull() ? static_cast<QWidget *>(DBEdit1) : DBEdit2)
                    ->setFocus();
            return;
        }
    } catch (const std::exception &e) {
        ShowException(e); // the row stays with what was typed
        return;
    }
    accept();
}

void TFMovCx::BtnCancelarClick()
{
    receivables::CashBook(*Dm).cancel();
    QDialog::reject();
}

void TFMovCx::reject()
{
    BtnCancelarClick();
}

bool TFMovCx::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F6:
        BtnGravarClick();
        return true;
    case Qt::Key_Escape:
        BtnCancelarClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in "Data" and "Valor" moves on, as Tab does.
        if (focusWidget() == DBEdit1 || focusWidget() == DBEdit2) {
            focusNextChild();
            return true;
        }
        return false;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}
