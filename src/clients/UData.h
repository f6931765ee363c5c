#pragma once
// TFData: asks for a date ("Por Data"). Made once at start-up and reused for
// the whole run (clients/ClientDialogs.h); Enter or the confirm picture answer OK, Esc or the cancel
// picture answer Cancel.

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class PictureButton;

class TFData : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFData(QWidget *parent = nullptr);

    DbDateEdit *EdData;
    PictureButton *ImSalvar;
    PictureButton *ImCancelar;

    void ImSalvarClick();
    void ImCancelarClick();
    void FormShow();

protected:
    bool previewKeyPress(QKeyEvent *event) override; // FormKeyPress
    void showEvent(QShowEvent *event) override;
};
