// Idle transactions of the data module ended at safe moments: the database's
// oldest active transaction moves on, the open lists come back on their rows,
// and work that waits for the user's save or cancel is never decided for him.
#include "DataModuleFixture.h"
#include "data/TransactionRest.h"
#include "data/UDm.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using velmora::test::DataModuleFixture;

class TransactionRest : public DataModuleFixture
{
protected:
    TransactionRest() : DataModuleFixture(300) { }

    // From another attachment, in a transaction started now.
    qint64 monitored(const char *column)
    {
        fdb.commit();
        return fdb.scalar(QStringLiteral("SELECT %1 FROM MON$DATABASE").arg(QLatin1String(column))).toLongLong();
    }

    int clientsCommitted()
    {
        fdb.commit();
        return fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE NOME = 'Dia Inteiro'")).toInt();
    }

    // A new client applied in TsCadastros and not committed yet.
    void applyNewClient()
    {
        if (!dm.QPessoas.isActive()) dm.QPessoas.open();
        dm.QPessoas.append();
        dm.QPessoas.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("Dia Inteiro"));
        dm.QPessoas.fieldByName(QStringLiteral("PESSOA")).setValue(QStringLiteral("F"));
        dm.QPessoas.post();
    }
};

TEST_F(TransactionRest, IdleTransactionsEndAndOpenListsComeBackOnTheirRows)
{
    sql::Query &list = dm.QPesqClientes;
    list.open();
    list.setRecNo(137);
    const QVariant key = list.fieldByName(QStringLiteral("CODPESSOA")).value();
    const int fetched = list.fetchedCount();
    dm.TsCadastros.commitRetaining(); // what a save does all day
    const qint64 oldestBefore = monitored("MON$OLDEST_ACTIVE");
    const qint64 next = monitored("MON$NEXT_TRANSACTION");
    ASSERT_LT(oldestBefore, next) << "the module's transactions hold the oldest active one";

    // QEmpresa (Ts), QConf (TsConf) and the list (TsCadastros)
    EXPECT_EQ(EndIdleTransactions(dm), 3);

    EXPECT_GT(monitored("MON$OLDEST_ACTIVE"), next) << "every transaction of the module started anew";
    ASSERT_TRUE(list.isActive());
    EXPECT_EQ(list.recNo(), 137);
    EXPECT_EQ(list.fieldByName(QStringLiteral("CODPESSOA")).value(), key);
    EXPECT_GE(list.fetchedCount(), fetched);
    EXPECT_TRUE(dm.QEmpresa.isActive());
    EXPECT_TRUE(dm.QConf.isActive());
}

TEST_F(TransactionRest, WorkWaitingForSaveOrCancelAndRowsBeingEditedAreLeftAlone)
{
    applyNewClient(); // applied at once, committed only by the window's save
    const qint64 cod = dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asLargeInt();
    EndIdleTransactions(dm);
    EXPECT_TRUE(dm.TsCadastros.inTransaction());
    EXPECT_TRUE(dm.QPessoas.isActive());
    EXPECT_EQ(clientsCommitted(), 0) << "the user has not saved yet";
    dm.TsCadastros.rollback(); // the user cancels: nothing was kept
    EXPECT_EQ(clientsCommitted(), 0);

    // Saved, then a row put into edit without a change yet.
    applyNewClient();
    dm.TsCadastros.commitRetaining();
    dm.QPessoas.edit();
    EXPECT_EQ(EndIdleTransactions(dm), 2); // Ts and TsConf only
    EXPECT_EQ(dm.QPessoas.state(), sql::DatasetState::Edit);
    EXPECT_EQ(dm.QPessoas.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Dia Inteiro"));
    dm.QPessoas.cancel();
    EXPECT_EQ(EndIdleTransactions(dm), 3); // Ts and TsConf again: their datasets reopened
    EXPECT_EQ(clientsCommitted(), 1);
    EXPECT_NE(cod, 0);
}

TEST_F(TransactionRest, ClosingAWindowEndsThemOnceItsCloseIsHandled)
{
    EndIdleTransactionsWhenWindowsClose(dm);
    dm.QPesqClientes.open();
    QSignalSpy ended(&dm.TsCadastros, &sql::Transaction::ended);
    {
        QWidget window;
        window.show();
        QWidget child(&window); // a control closing is no window closing
        child.close();
        QApplication::processEvents();
        EXPECT_EQ(ended.count(), 0);
        window.close();
        EXPECT_EQ(ended.count(), 0) << "not inside the close itself";
        QApplication::processEvents();
    }
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(dm.QPesqClientes.isActive());
}

} // namespace
