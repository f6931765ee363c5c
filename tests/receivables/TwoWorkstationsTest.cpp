// Two workstations on the Firebird server (the one scripts/test starts on
// 127.0.0.1, named by VELMORA_TEST_SERVER): receiving, reversing and removing
// the same row at the same moment, or from a list read before the other
// workstation acted, never gives two receipts nor loses one; the second
// workstation is told and its list is read again.

#include "FreshDatabase.h"

#include "receivables/ReceivablesList.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/ReceivedList.h"
#include "receivables/Receivables.h"
#include "receivables/UContasReceber.h"

#include "data/UDm.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "widgets/ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

namespace {

using receivables::ReceivablesList;
using receivables::ReceivedList;
using Outcome = ReceivablesList::Outcome;

class TwoWorkstations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString host = qEnvironmentVariable("VELMORA_TEST_SERVER");
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server to reach: VELMORA_TEST_SERVER is not set (scripts/test starts one when "
                            "run as root)";
        password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        const QString dir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR", QStringLiteral("/tmp"));
        // The server opens the file as its own user: a copy of the test template it may write.
        file = QDir(dir).filePath(QStringLiteral("rcv_%1_%2.fdb")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(QRandomGenerator::global()->generate()));
        ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(), file)) << file.toStdString();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ReadOther | QFile::WriteOther);
        name = host + QLatin1Char(':') + file;
        const QStringList params {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password};
        a = std::make_unique<TDm>();
        a->Connect(name, params);
        b = std::make_unique<TDm>(); // the global Dm: windows in these tests are B's
        b->Connect(name, params);
        seeder.setDatabaseName(name);
        seeder.params() << params;
        seeder.connect();
        seed();
    }
    void TearDown() override
    {
        if (name.isEmpty()) return;
        a.reset();
        b.reset();
        if (seeder.isConnected()) seeder.disconnect();
        sql::Database::dropDatabase(name, QStringLiteral("SYSDBA"), password);
    }

    void exec(const QString &statement)
    {
        seeder.executeImmediate(statement, seederTr);
        seederTr.commit();
    }
    QVariant scalar(const QString &select)
    {
        sql::Query q(seeder, seederTr);
        q.setSql(select);
        q.open();
        const QVariant v = q.isEmpty() ? QVariant() : q.field(0).value();
        q.close();
        seederTr.commit();
        return v;
    }
    // A client with a contract and an open instalment due yesterday, and an open cash entry.
    void seed()
    {
        exec(QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, TIPO, STATUS) "
                            "VALUES (1, 'JOSE DA SILVA', 'F', 'CLIENTE', 'A')"));
        exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, PERCENTAGEM) "
                            "VALUES (1, 1, 1001, 7.5)"));
        exec(QStringLiteral("INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                            "PAGO) VALUES (1, 1, CURRENT_DATE - 1, 100, 'N')"));
        exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) "
                            "VALUES (500, CURRENT_DATE - 1, 80, 'Aluguel', '+', 'N')"));
    }
    // The console's list of a workstation, on the row of the key.
    ReceivablesList::Row openRow(TDm &dm, int key, bool cash)
    {
        ReceivablesList::open(dm, receivables::open::dueUpToToday(), QString());
        ReceivablesList list(dm);
        sql::Query &q = dm.QContasReceber;
        for (q.first(); !q.eof(); q.next()) {
            const ReceivablesList::Row row = list.current();
            if (row.key == key && row.isCashEntry() == cash) return row;
        }
        ADD_FAILURE() << "row " << key << " not listed";
        return {};
    }
    int currentReceipts(int key)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS WHERE DATAEXTORNO IS NULL "
                                     "AND CODPARCELACONTRATO = %1")
                              .arg(key))
                .toInt();
    }

    QString name, file, password;
    std::unique_ptr<TDm> a, b;
    sql::Database seeder;
    sql::Transaction seederTr {seeder};
};

TEST_F(TwoWorkstations, TheSameInstalmentReceivedAtOnceGivesOneReceipt)
{
    const auto rowA = openRow(*a, 1, false);
    const auto rowB = openRow(*b, 1, false);
    // A has run the receipt and not yet committed when B receives.
    sql::Query paga(a->Db, a->TsCadastros);
    paga.setSql(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(:C, :V)"));
    paga.paramByName(QStringLiteral("C")).setValue(1);
    paga.paramByName(QStringLiteral("V")).setValue(100.0);
    paga.execSql();
    EXPECT_EQ(ReceivablesList(*b).receive(rowB, 900000), Outcome::ChangedElsewhere);
    a->TsCadastros.commitRetaining();
    // B again, from its list read before: still refused.
    EXPECT_EQ(ReceivablesList(*b).receive(rowB, 900000), Outcome::ChangedElsewhere);
    // And A, from its own list, cannot receive it a second time either.
    EXPECT_EQ(ReceivablesList(*a).receive(rowA, 1000000), Outcome::ChangedElsewhere);
    EXPECT_EQ(currentReceipts(1), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALORPAGO FROM RECEBIMENTOS WHERE CODPARCELACONTRATO = 1")).toDouble(),
              100.0);
}

TEST_F(TwoWorkstations, ReceivingFromAStaleListIsRefused)
{
    const auto rowB = openRow(*b, 1, false);
    const auto cashB = openRow(*b, 500, true);
    const auto rowA = openRow(*a, 1, false);
    const auto cashA = openRow(*a, 500, true);
    EXPECT_EQ(ReceivablesList(*a).receive(rowA, 1000000), Outcome::Done);
    EXPECT_EQ(ReceivablesList(*a).receive(cashA, 700000), Outcome::Done);
    EXPECT_EQ(ReceivablesList(*b).receive(rowB, 1000000), Outcome::ChangedElsewhere);
    EXPECT_EQ(ReceivablesList(*b).receive(cashB, 800000), Outcome::ChangedElsewhere);
    EXPECT_EQ(ReceivablesList(*b).removeCashEntry(cashB), Outcome::ChangedElsewhere);
    EXPECT_EQ(currentReceipts(1), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAGO || VALOR FROM MOVCAIXADIA WHERE CODMOVCX = 500")).toString(),
              QStringLiteral("S70.00000000000000"));

    // Removed at A: B's receipt of it is refused.
    exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) "
                        "VALUES (501, CURRENT_DATE - 1, 15, 'Taxa', '+', 'N')"));
    const auto taxB = openRow(*b, 501, true);
    EXPECT_EQ(ReceivablesList(*a).removeCashEntry(openRow(*a, 501, true)), Outcome::Done);
    EXPECT_EQ(ReceivablesList(*b).receive(taxB, 150000), Outcome::ChangedElsewhere);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MOVCAIXADIA WHERE CODMOVCX = 501")).toInt(), 0);
}

TEST_F(TwoWorkstations, ACashEntryReceivedAtOnceKeepsTheFirstAmount)
{
    const auto cashB = openRow(*b, 500, true);
    sql::Query update(a->Db, a->TsCadastros);
    update.setSql(QStringLiteral("UPDATE MOVCAIXADIA SET VALOR = 75, PAGO = 'S', DATAPGTO = CURRENT_DATE "
                                 "WHERE CODMOVCX = 500"));
    update.execSql(); // A's receipt, not yet committed
    EXPECT_EQ(ReceivablesList(*b).receive(cashB, 800000), Outcome::ChangedElsewhere);
    EXPECT_EQ(ReceivablesList(*b).removeCashEntry(cashB), Outcome::ChangedElsewhere);
    a->TsCadastros.commitRetaining();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAGO || VALOR FROM MOVCAIXADIA WHERE CODMOVCX = 500")).toString(),
              QStringLiteral("S75.00000000000000"));
}

TEST_F(TwoWorkstations, TheSameReceiptReversedAtOnceIsReversedOnce)
{
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(1, 100)"));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    ReceivedList listA(*a), listB(*b);
    ASSERT_FALSE(listA.show(today, today));
    ASSERT_FALSE(listB.show(today, today));
    ASSERT_FALSE(listA.isEmpty());
    ASSERT_FALSE(listB.isEmpty());

    // A has run the reversal and not yet committed when B reverses.
    listA.QExtorna.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(1);
    listA.QExtorna.execSql();
    EXPECT_EQ(listB.reverse(), ReceivedList::Outcome::ChangedElsewhere);
    listA.TsRecebidas.commitRetaining();
    EXPECT_EQ(listB.reverse(), ReceivedList::Outcome::ChangedElsewhere); // its list is stale now
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS WHERE DATAEXTORNO IS NOT NULL")).toInt(), 1);
    EXPECT_EQ(currentReceipts(1), 0);

    // Received again at A for another amount; B's old row does not reverse the new receipt.
    listB.reload();
    EXPECT_TRUE(listB.isEmpty());
    ASSERT_FALSE(listB.show(today, today));
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(1, 100)"));
    ASSERT_FALSE(listB.show(today, today));
    exec(QStringLiteral("EXECUTE PROCEDURE SPEXTORNAREBTO(1)"));
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(1, 95)"));
    EXPECT_EQ(listB.reverse(), ReceivedList::Outcome::ChangedElsewhere);
    EXPECT_EQ(currentReceipts(1), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALORPAGO FROM RECEBIMENTOS WHERE DATAEXTORNO IS NULL")).toDouble(), 95.0);
    // Read again, B reverses the receipt it now sees.
    listB.reload();
    EXPECT_EQ(listB.reverse(), ReceivedList::Outcome::Done);
    EXPECT_EQ(currentReceipts(1), 0);
}

TEST_F(TwoWorkstations, TheConsoleTellsTheSecondAndReadsItsListAgain)
{
    ScriptedDialogs dlg;
    receivables::AccessCheck allowed;
    receivables::SearchPrint none;
    receivables::Receivables session(allowed, none);
    ReceivablesList::open(*b, receivables::open::dueUpToToday(), QString());
    TFContasReceber console(session, receivables::open::dueUpToToday());
    console.askAmount = [](money::Held due) { return std::optional<money::Held>(due); };
    console.show();
    QApplication::processEvents();
    ASSERT_EQ(b->QContasReceber.recordCount(), 2);
    b->QContasReceber.first(); // the instalment (listed before the cash book)

    EXPECT_EQ(ReceivablesList(*a).receive(openRow(*a, 1, false), 1000000), Outcome::Done);
    console.BtnReceberClick();
    EXPECT_EQ(dlg.texts(), QStringList {receivables::kChangedAtAnotherWorkstation});
    EXPECT_EQ(b->QContasReceber.recordCount(), 1); // read again: only the cash entry is left
    EXPECT_EQ(currentReceipts(1), 1);
}

} // namespace
