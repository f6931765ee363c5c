#include "admin/UAccess.h"

#include "data/UDm.h"

namespace admin {

bool CheckAccess(TDm &dm, const QString &functionName)
{
    // Open to everyone only when the gate let nobody log in. Once someone has, a
    // logged user that cannot be read (the dataset closed by a hard commit or
    // rollback of its transaction) allows nothing.
    if (dm.NobodyLogsIn()) return true;
    sql::Query &user = dm.QUsuarioLogado;
    if (!user.isActive() || user.isEmpty()) return false;

    sql::Query &rights = dm.QAcessLogado;
    rights.close();
    rights.open();

    if (user.fieldByName(QStringLiteral("ADM")).asString() == QLatin1String("T")) return true;

    // Ordered by DESCRICAO: the first exact match counts.
    for (rights.first(); !rights.eof(); rights.next()) {
        if (rights.fieldByName(QStringLiteral("DESCRICAO")).asString() == functionName)
            return rights.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("S");
    }

    dm.AddAccessRight(user.fieldByName(QStringLiteral("CODUSUARIO")).asInteger(), functionName, QStringLiteral("N"));
    return false;
}

} // namespace admin
