#pragma once
// What the user list and the user record do with the data module's datasets,
// apart from the windows: new, change and deactivate a user, switch a right,
// save and cancel, all in TsCadastros. TFPesqUsuario and TFCadUsuario call it
// from their handlers; tests call it directly. Failures are thrown, with what
// was started taken back, so the window only says why.

#include <QString>

class TDm;

namespace admin {

class UserRecord
{
public:
    explicit UserRecord(TDm &dm);

    // The list (FormCreate of TFPesqUsuario): Qusuarios read afresh.
    void openList();
    // FormClose of the list.
    void closeList();
    // "Novo": a new row in Qusuarios (STATUS "A" and a new CODUSUARIO).
    void beginNew();
    // "Alterar": the current user in edit state; false when the list is empty.
    bool beginChange();
    // "Excluir": the current user marked inactive (STATUS "I"), committed
    // (retaining), and the list read again; false when the list is empty.
    bool deactivate();

    // FormCreate of the record: the rights of the user being edited (none yet
    // for a new one).
    void openRights();
    // FormClose of the record.
    void closeRights();
    // The stored password as the record shows it; empty without a user row.
    QString shownPassword() const;
    // F5: the current right's STATUS "S" becomes "N", anything else "S",
    // applied now and committed by save(). False when there is no right.
    bool switchCurrentRight();
    // "Gravar": the typed password stored shifted by the user's own
    // CODUSUARIO, the user posted and TsCadastros committed retaining (the
    // switched rights too). On a refusal the row stays with what was typed.
    void save(const QString &typedPassword);
    // "Cancelar": the edits of the user and of its rights cancelled and
    // TsCadastros rolled back retaining. Throws when that cannot be done: the
    // switched rights are then still applied.
    void cancel();

private:
    TDm &m_dm;
};

} // namespace admin
