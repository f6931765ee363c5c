#pragma once
// TFPeriodo ("Por Período"): the first and last due date of the console's
// period search. The two dates come from the settings file (section
// "PEQUISAOR", keys "DATAI" and "DATAF") and go back there as typed when the
// dialog closes, whichever way. Enter in the first date moves to the second,
// Enter in the second confirms, Esc cancels. A date that is not valid is
// refused here, with the dialog still open.

#include "receivables/ConsoleRules.h"

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class PictureButton;

class TFPeriodo : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFPeriodo(QWidget *parent = nullptr);

    DbDateEdit *EdDataI;
    DbDateEdit *EdDataF;
    PictureButton *ImSalvar; // "Confirma", Enter
    PictureButton *ImCancelar; // "Cancela", Esc

    void FormShow();
    void ImSalvarClick();
    void ImCancelarClick();

    // The period typed (valid once the dialog was confirmed).
    receivables::Period period() const;

    static inline const QString kSection = QStringLiteral("PEQUISAOR");

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override; // FormClose: the dates written back
};

// Puts the two dates of a period dialog side by side with their captions and
// the confirm/cancel pictures with their key captions under them.
void LayOutPeriodDialog(QWidget *body, QWidget *extra, DbDateEdit *from, DbDateEdit *to, PictureButton *confirm,
                        PictureButton *cancel);

// "Confirma": the period is checked first; a bad date is told and gets the focus.
bool ConfirmPeriod(DbDateEdit *from, DbDateEdit *to);
