#pragma once

// The names of the guarded functions, as ACESSO.DESCRICAO stores them. The
// main window asks for them, the user record lists them, CheckAccess
// (admin/UAccess.h) reads them: one spelling for all.

#include <QString>

namespace accessrights {

inline const QString kGerarContasAReceber = QStringLiteral("GERAR CONTAS A RECEBER");
inline const QString kContasAReceber = QStringLiteral("CONTAS A RECEBER");
inline const QString kContasRecebidas = QStringLiteral("CONTAS RECEBIDAS");
inline const QString kRelContasRecebidas = QStringLiteral("REL. CONTAS RECEBIDAS");
inline const QString kUsuarios = QStringLiteral("USUARIOS");
inline const QString kReceberParcela = QStringLiteral("RECEBER PARCELA");
// The cash book's two commands: guarded from schema::kCashRightsVersion on,
// whose migration gives them to every user there was.
inline const QString kEntradaCaixa = QStringLiteral("ENTRADA DE CAIXA");
inline const QString kLancarContasAReceber = QStringLiteral("LANCAR CONTAS A RECEBER");
inline const QString kCobranca = QStringLiteral("COBRANCA");
// Waiving the fine and interest of a late instalment at its receipt; the
// database refuses a waiver of a user without it (from schema::kLateFeesVersion).
inline const QString kDispensarMultaJuros = QStringLiteral("DISPENSAR MULTA E JUROS");

} // namespace accessrights
