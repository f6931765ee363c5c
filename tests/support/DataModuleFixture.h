#pragma once

// What every test of the data module or of a window starts from: a fresh
// embedded database, the data module connected to it, the scripted dialogs
// installed; and the view of another workstation, which seeds committed rows
// and sees only what is committed.
//
//   class ClientsFixture : public velmora::test::DataModuleFixture { ... };
//   seed({"INSERT INTO ..."});                   // committed
//   EXPECT_EQ(committedCount("PESSOAS", "NOME = 'Ana'"), 1);
//   EXPECT_EQ(applied("SELECT ...").toInt(), 2); // the program's own transaction

#include "FreshDatabase.h"

#include "data/UDm.h"
#include "sql/Query.h"
#include "widgets/ScriptedDialogs.h"

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace velmora::test {

// Parameters of the embedded attachments the tests make (SYSDBA).
inline QStringList sysdbaParams()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")};
}

class DataModuleFixture : public ::testing::Test
{
protected:
    DataModuleFixture() = default;
    // A database with that many sample clients besides the reference data.
    explicit DataModuleFixture(int sampleClients) : fdb(sampleClients) { }

    void SetUp() override { dm.Connect(fdb.path(), sysdbaParams()); }

    // Statements of another workstation, committed.
    void seed(const QStringList &statements)
    {
        for (const QString &s : statements)
            fdb.exec(s);
        fdb.commit();
    }
    void exec(const QString &sql) { seed({sql}); }

    // The next value of a generator, drawn by another workstation.
    int nextKey(const char *generator)
    {
        return fdb.scalar(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QLatin1String(generator)))
                .toInt();
    }

    // A text as an SQL literal for the seeding statements (quotes doubled).
    static QString quoted(const QString &text)
    {
        QString q = text;
        q.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }

    // What another workstation sees now: committed rows only.
    QVariant committed(const QString &sql)
    {
        fdb.commit();
        return fdb.scalar(sql);
    }
    int committedCount(const QString &table, const QString &where)
    {
        return committed(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    // What the program's own register transaction sees: applied rows included.
    QVariant applied(const QString &sql)
    {
        sql::Query q(dm.Db, dm.TsCadastros);
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0).value();
    }
    int appliedCount(const QString &table, const QString &where)
    {
        return applied(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    FreshDatabase fdb;
    TDm dm;
    ScriptedDialogs dlg;
};

} // namespace velmora::test
