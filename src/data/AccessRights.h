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
inline const QString kCobranca = QStringLiteral("COBRANCA");

} // namespace accessrights
