/*
 * Seeding and reading helpers on top of DataModuleFixture, all working through fdb's database and
 * transaction. seedUser and seedRight insert one row each and commit it at once. committedRights
 * and committedPassword commit fdb's pending work before they read. Empty ADM or STATUS strings
 * are stored as NULL rather than as empty text.
 */
#pragma once

// The data module over a fresh database (DataModuleFixture), with users and
// rights seeded as another workstation would (committed).

#include "DataModuleFixture.h"
#include "ModalDriver.h"

#include "admin/Passwords.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace admin::test {

using velmora::test::driveModal;
using velmora::test::typeInto;

class AdminFixture : public velmora::test::DataModuleFixture
{
protected:
    // A user row with the password stored as the program stores it. `code`
    // 0 draws the key from CODIGOS. Answers the CODUSUARIO.
    int seedUser(const QString &login, const QString &password, const QString &adm = QStringLiteral("F"),
                 const QString &status = QStringLiteral("A"), int code = 0)
    {
        // A code of 0 draws the next CODIGOS generator value, stepping by 1, inside fdb's
        // transaction.
        if (code == 0) code = int(fdb.db().genId(QStringLiteral("CODIGOS"), 1, fdb.tr()));
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) "
                                "VALUES (:CODUSUARIO, :LOGIN, :SENHA, :ADM, :STATUS)"));
        q.paramByName(QStringLiteral("CODUSUARIO")).setValue(code);
        q.paramByName(QStringLiteral("LOGIN")).setValue(login);
        // The stored password is computed from the code, so the code has to be known before this
        // point.
        q.paramByName(QStringLiteral("SENHA")).setValue(admin::StoredPassword(password, code));
        // An empty adm is written as NULL; the ordinary-user test relies on this when it passes
        // QString().
        q.paramByName(QStringLiteral("ADM")).setValue(adm.isEmpty() ? QVariant() : QVariant(adm));
        q.paramByName(QStringLiteral("STATUS")).setValue(status);
        q.execSql();
        fdb.commit();
        return code;
    }

    void seedRight(int code, const QString &descricao, const QString &status)
    {
        sql::Query q(fdb.db(), fdb.tr());
        // CODACESSO is drawn from GEN_ACESSO inside the insert itself.
        q.setSql(QStringLiteral("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) "
                                "VALUES (GEN_ID(GEN_ACESSO, 1), :C, :D, :S)"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.paramByName(QStringLiteral("D")).setValue(descricao);
        // An empty status becomes NULL, which committedRights then lists as "USUARIOS=".
        q.paramByName(QStringLiteral("S")).setValue(status.isEmpty() ? QVariant() : QVariant(status));
        q.execSql();
        fdb.commit();
    }

    // What another workstation sees now: committed rights of a user, "DESCRICAO=STATUS" in order.
    QStringList committedRights(int code)
    {
        // fdb's pending work is committed before the select opens.
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral(
                "SELECT DESCRICAO, STATUS FROM ACESSO WHERE CODUSUARIO = :C ORDER BY DESCRICAO, STATUS"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.open();
        QStringList out;
        // One entry per row, ordered by DESCRICAO and then STATUS; for example, "RECEBER
        // PARCELA=N" comes before "USUARIOS=N".
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
        q.close();
        return out;
    }

    QByteArray committedPassword(int code)
    {
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("SELECT SENHA FROM USUARIOS WHERE CODUSUARIO = :C"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.open();
        // An empty byte array means there is no user with that code.
        const QByteArray b = q.isEmpty() ? QByteArray() : q.field(0).asBytes();
        q.close();
        return b;
    }
};

} // namespace admin::test
