#pragma once

// Rights of the logged user to the guarded functions.

#include "data/AccessRights.h"

#include <QString>

class TDm;

namespace admin {

// The function names (data/AccessRights.h), for the callers of CheckAccess.
using accessrights::kContasAReceber;
using accessrights::kContasRecebidas;
using accessrights::kEntradaCaixa;
using accessrights::kGerarContasAReceber;
using accessrights::kLancarContasAReceber;
using accessrights::kReceberParcela;
using accessrights::kRelContasRecebidas;
using accessrights::kUsuarios;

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
