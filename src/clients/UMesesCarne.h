#pragma once
// TFMesesCarne: the months a carnê is printed for ("Carnê" of the client
// record), first and last as month/year. Enter or the confirm picture answer
// OK once the months are in order; Esc or the cancel picture answer Cancel.

#include "widgets/BorderlessWindow.h"

#include <QDate>

class PictureButton;
class QDateEdit;

class TFMesesCarne : public BorderlessWindow
{
    Q_OBJECT
public:
    TFMesesCarne(const QDate &from, const QDate &to, QWidget *parent = nullptr);

    QDateEdit *EdDe;
    QDateEdit *EdAte;
    PictureButton *ImSalvar;
    PictureButton *ImCancelar;

    // The first day of the first month and the last day of the last.
    QDate from() const;
    QDate to() const;

    void ImSalvarClick();
    void ImCancelarClick();

protected:
    bool previewKeyPress(QKeyEvent *event) override;
};
