#pragma once

// Rights of the logged user to the guarded functions.

#include <QString>

class TDm;

namespace admin {

// The function names stored in ACESSO.DESCRICAO.
inline const QString kGerarContasAReceber = QStringLiteral("GERAR CONTAS A RECEBER");
inline const QString kContasAReceber = QStringLiteral("CONTAS A RECEBER");
inline const QString kContasRecebidas = QStringLiteral("CONTAS RECEBIDAS");
inline const QString kRelContasRecebidas = QStringLiteral("REL. CONTAS RECEBIDAS");
inline const QString kUsuarios = QStringLiteral("USUARIOS");
inline const QString kReceberParcela = QStringLiteral("RECEBER PARCELA");

// Whether the logged user (QUsuarioLogado) may use the function. When the
// login gate found no active user, everything passes for the whole run;
// otherwise a logged user that is not there (the dataset closed or empty)
// passes nothing. Administrators pass; an
// ordinary user needs an ACESSO row with exactly this DESCRICAO and STATUS
// "S". The rights are read afresh each time, so the administrator's changes
// count at the user's next attempt. A function asked for the first time gets
// its row, denied, through AddAccessRight (committed), so the administrator
// finds it in the user record. Database errors are thrown.
bool CheckAccess(TDm &dm, const QString &functionName);

} // namespace admin
