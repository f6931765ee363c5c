#pragma once

// The user list: new, change and deactivate users.

#include "admin/UserRecord.h"
#include "widgets/BorderlessWindow.h"

#include <functional>

class DbGrid;
class QPushButton;
class TDm;
class TFCadUsuario;

namespace admin {
class PictureCellDelegate;
}

// Lists the active users of Dm.Qusuarios with a golden key beside the
// administrators and a grey one beside the others.
class TFPesqUsuario : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFPesqUsuario(TDm &dm, QWidget *parent = nullptr);
    ~TFPesqUsuario() override;

    DbGrid *Grid = nullptr;
    QPushButton *BitBtn1 = nullptr; // Novo
    QPushButton *BitBtn2 = nullptr; // Alterar
    QPushButton *BitBtn3 = nullptr; // Excluir
    QPushButton *BitBtn4 = nullptr; // Sair
    QList<QPixmap> ImageList1;
    admin::PictureCellDelegate *gridPictures() const { return m_pictures; }

    // Handlers.
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

    // Shows the user record modally; tests may replace it to drive the record.
    std::function<void(TFCadUsuario &)> showRecord;

protected:
    bool previewKeyPress(QKeyEvent *event) override;

private:
    void openRecord();

    TDm &m_dm;
    admin::UserRecord m_record;
    admin::PictureCellDelegate *m_pictures = nullptr;
};

// Opens the user list over `parent` (the "Usuários" menu item, once allowed).
void OpenUserList(TDm &dm, QWidget *parent);
