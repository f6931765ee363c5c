#pragma once

// A fresh embedded database with the data module connected, the scripted
// dialogs installed, users seeded as another workstation would (committed),
// and a way to drive a modal window from the event loop.

#include "FreshDatabase.h"

#include "admin/Passwords.h"
#include "widgets/ScriptedDialogs.h"
#include "data/UDm.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace admin::test {

class AdminFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    }

    // A user row with the password stored as the program stores it. `code`
    // 0 draws the key from CODIGOS. Answers the CODUSUARIO.
    int seedUser(const QString &login, const QString &password, const QString &adm = QStringLiteral("F"),
                 const QString &status = QStringLiteral("A"), int code = 0)
    {
        if (code == 0) code = int(fdb.db().genId(QStringLiteral("CODIGOS"), 1, fdb.tr()));
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) "
                                "VALUES (:CODUSUARIO, :LOGIN, :SENHA, :ADM, :STATUS)"));
        q.paramByName(QStringLiteral("CODUSUARIO")).setValue(code);
        q.paramByName(QStringLiteral("LOGIN")).setValue(login);
        q.paramByName(QStringLiteral("SENHA")).setValue(admin::StoredPassword(password, code));
        q.paramByName(QStringLiteral("ADM")).setValue(adm.isEmpty() ? QVariant() : QVariant(adm));
        q.paramByName(QStringLiteral("STATUS")).setValue(status);
        q.execSql();
        fdb.commit();
        return code;
    }

    void seedRight(int code, const QString &descricao, const QString &status)
    {
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) "
                                "VALUES (GEN_ID(GEN_ACESSO, 1), :C, :D, :S)"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.paramByName(QStringLiteral("D")).setValue(descricao);
        q.paramByName(QStringLiteral("S")).setValue(status.isEmpty() ? QVariant() : QVariant(status));
        q.execSql();
        fdb.commit();
    }

    // Another workstation's statement, committed.
    void exec(const QString &sql)
    {
        fdb.exec(sql);
        fdb.commit();
    }

    // What another workstation sees now: committed rights of a user, "DESCRICAO=STATUS" in order.
    QStringList committedRights(int code)
    {
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral(
                "SELECT DESCRICAO, STATUS FROM ACESSO WHERE CODUSUARIO = :C ORDER BY DESCRICAO, STATUS"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.open();
        QStringList out;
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
        const QByteArray b = q.isEmpty() ? QByteArray() : q.field(0).asBytes();
        q.close();
        return b;
    }

    QVariant committed(const QString &sql)
    {
        fdb.commit();
        return fdb.scalar(sql);
    }

    velmora::test::FreshDatabase fdb;
    TDm dm;
    ScriptedDialogs dlg;
};

// Focuses a box of a shown window and types into it as the keyboard would.
inline void typeInto(QLineEdit *box, const QString &text)
{
    QWidget *w = box->window();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    box->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            // keys without an ASCII name arrive as the text they type
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

inline void pressKey(QWidget *target, Qt::Key key)
{
    QTest::keyClick(target, key);
}

// Runs `step` on the first visible top-level window of type T, polling the
// event loop, while `blocking` runs (it opens the modal window). If the
// window is still open after the step, it is hidden, which ends its loop.
// Answers whether the window appeared.
template<typename T>
bool driveModal(const std::function<void()> &blocking, const std::function<void(T *)> &step, int timeoutMs = 10000)
{
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *t = qobject_cast<T *>(w);
            if (t && t->isVisible() && !seen) {
                seen = true;
                poll.stop();
                step(t);
                if (t->isVisible()) {
                    ADD_FAILURE() << "the window stayed open after the step";
                    t->hide();
                }
                return;
            }
        }
        if (clock.elapsed() > timeoutMs) {
            poll.stop();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<T *>(w) && w->isVisible()) w->hide();
        }
    });
    poll.start();
    blocking();
    poll.stop();
    return seen;
}

} // namespace admin::test
