#pragma once

// The user record: login, password, administrator mark and the user's rights.

#include "admin/UserRecord.h"
#include "widgets/BorderlessWindow.h"

class DbCheckBox;
class DbEdit;
class DbGrid;
class PictureButton;
class QLineEdit;
class TDm;

namespace admin {
class PictureCellDelegate;
}

// Works on the current row of Dm.Qusuarios, which the opener has put into
// edit or insert state, and on its rights in Dm.QAcessoUsu, through
// admin::UserRecord. "Gravar" stores the password shifted by the user's own
// CODUSUARIO, posts and commits TsCadastros (the F5 switches too);
// "Cancelar" cancels and rolls TsCadastros back. F6 and Esc act as the two
// buttons.
class TFCadUsuario : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFCadUsuario(TDm &dm, QWidget *parent = nullptr);
    ~TFCadUsuario() override;

    DbEdit *DBEdit2 = nullptr; // LOGIN
    QLineEdit *EdSenha = nullptr; // the password as typed
    DbGrid *Grid = nullptr; // rights
    DbCheckBox *DBCheckBox1 = nullptr;
    PictureButton *BtnGravar = nullptr;
    PictureButton *BtnCancelar = nullptr;
    QList<QPixmap> ImageList1;
    admin::PictureCellDelegate *gridPictures() const { return m_pictures; }

    // Handlers.
    void FormShow();
    bool GridKeyDown(QKeyEvent *e);
    // Switches the current right: "S" becomes "N", anything else "S".
    void SwitchCurrentRight();
    bool BtnGravarClick();
    void BtnCancelarClick();

    void done(int result) override;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormClose();

    TDm &m_dm;
    admin::UserRecord m_record;
    admin::PictureCellDelegate *m_pictures = nullptr;
    bool m_finished = false;
    bool m_shown = false;
};
