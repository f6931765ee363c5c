// The stored procedures the program relies on, against real embedded databases.

#include "DbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dbtest;
using velmora::test::FreshDatabase;

namespace {

QList<int> openInstalmentKeys(FreshDatabase &fdb)
{
    QList<int> keys;
    for (const auto &r : rows(fdb.db(), fdb.tr(), QString::fromLatin1(kOpenReceivables)))
        if (!r.value("CODPESSOA").isNull()) keys.append(r.value("CODPARCELACONTRATO").toInt());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QVariantMap clientInstalment(FreshDatabase &fdb, int client, int instalment)
{
    for (const auto &r :
         rows(fdb.db(), fdb.tr(), QStringLiteral("SELECT * FROM SPPARCELACLI(:CODPESSOA)\nORDER BY VENCIMENTO"),
              [&](sql::Query &q) { q.paramByName("CODPESSOA").setValue(client); }))
        if (r.value("CODPARCELACONTRATO").toInt() == instalment) return r;
    return {};
}

} // namespace

TEST(Receipts, ReceiptIsListedWithItsAmountAndDateAndLeavesTheOpenList)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1);
    fdb.commit();
    const QDate today = QDate::currentDate();

    receive(fdb, c.instalments[0], 95.5); // less than the 100.00 due: the amount received counts

    const auto list = received(fdb, today, today);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].value("CODPARCELACONTRATO").toInt(), c.instalments[0]);
    EXPECT_EQ(list[0].value("CODPESSOA").toInt(), c.client);
    EXPECT_DOUBLE_EQ(list[0].value("VALORPAGO").toDouble(), 95.5);
    EXPECT_DOUBLE_EQ(list[0].value("VALOR").toDouble(), 100.0);
    EXPECT_EQ(list[0].value("DATA").toDate(), today);
    EXPECT_EQ(list[0].value("PAGO").toString(), "S");

    // A period that does not hold the receipt date lists nothing; both ends count.
    EXPECT_TRUE(received(fdb, today.addDays(1), today.addDays(30)).isEmpty());
    EXPECT_TRUE(received(fdb, today.addDays(-30), today.addDays(-1)).isEmpty());

    const auto paid = clientInstalment(fdb, c.client, c.instalments[0]);
    EXPECT_EQ(paid.value("PAGO").toString(), "S");
    EXPECT_DOUBLE_EQ(paid.value("VALORPAGO").toDouble(), 95.5);
    EXPECT_TRUE(clientInstalment(fdb, c.client, c.instalments[1]).value("VALORPAGO").isNull());

    EXPECT_EQ(openInstalmentKeys(fdb), (QList<int> {c.instalments[1], c.instalments[2]}));
}

TEST(Receipts, ReversalReopensTheInstalmentAndKeepsTheReceiptForHistory)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1);
    fdb.commit();
    const QDate today = QDate::currentDate();
    receive(fdb, c.instalments[1], 100.0);

    reverse(fdb, c.instalments[1]);

    EXPECT_TRUE(received(fdb, today, today).isEmpty());
    EXPECT_EQ(openInstalmentKeys(fdb), c.instalments);
    const auto reopened = clientInstalment(fdb, c.client, c.instalments[1]);
    EXPECT_EQ(reopened.value("PAGO").toString(), "N");
    EXPECT_TRUE(reopened.value("VALORPAGO").isNull());

    auto history = rows(fdb.db(), fdb.tr(),
                        QStringLiteral("SELECT DATA, VALORPAGO, DATAEXTORNO FROM RECEBIMENTOS "
                                       "WHERE CODPARCELACONTRATO = %1")
                                .arg(c.instalments[1]));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value("DATA").toDate(), today);
    EXPECT_DOUBLE_EQ(history[0].value("VALORPAGO").toDouble(), 100.0);
    EXPECT_EQ(history[0].value("DATAEXTORNO").toDate(), today);

    // Received again: listed once, with the new amount; the reversed receipt stays.
    receive(fdb, c.instalments[1], 80.0);
    const auto list = received(fdb, today, today);
    ASSERT_EQ(list.size(), 1);
    EXPECT_DOUBLE_EQ(list[0].value("VALORPAGO").toDouble(), 80.0);
    EXPECT_DOUBLE_EQ(clientInstalment(fdb, c.client, c.instalments[1]).value("VALORPAGO").toDouble(), 80.0);
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS WHERE CODPARCELACONTRATO = %1")
                                 .arg(c.instalments[1]))
                      .toInt(),
              2);
}

TEST(Receipts, WrongOperationsAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(FreshDatabase &, const SeededClient &)> act;
        const char *message;
    };
    const QList<Case> cases = {
            {"receiving twice", [](FreshDatabase &f, const SeededClient &c) { receive(f, c.instalments[0], 10); },
             "já foi recebida"},
            {"reversing an open instalment",
             [](FreshDatabase &f, const SeededClient &c) { reverse(f, c.instalments[1]); }, "não está recebida"},
            {"receiving an unknown instalment", [](FreshDatabase &f, const SeededClient &) { receive(f, 999999, 10); },
             "não encontrada"},
            {"reversing an unknown instalment", [](FreshDatabase &f, const SeededClient &) { reverse(f, 999999); },
             "não encontrada"},
            {"a negative amount", [](FreshDatabase &f, const SeededClient &c) { receive(f, c.instalments[1], -5); },
             "Valor inválido"},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        FreshDatabase fdb;
        const auto c = seedClient(fdb, 1);
        fdb.commit();
        receive(fdb, c.instalments[0], 50.0);
        try {
            tc.act(fdb, c);
            ADD_FAILURE() << "not refused";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(tc.message))) << e.message().toStdString();
        }
        fdb.tr().rollback();
        EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM RECEBIMENTOS").toInt(), 1);
        EXPECT_EQ(openInstalmentKeys(fdb), (QList<int> {c.instalments[1], c.instalments[2]}));
    }
}

TEST(OpenReceivables, PaidFlagClientStatusAndCashBookDecideWhatIsOpen)
{
    FreshDatabase fdb;
    const auto active = seedClient(fdb, 1, "A", 3);
    const auto inactive = seedClient(fdb, 2, "I", 1);
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = NULL WHERE CODPARCELACONTRATO = %1")
                     .arg(active.instalments[1]));
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = 'S' WHERE CODPARCELACONTRATO = %1")
                     .arg(active.instalments[2]));
    fdb.exec("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (501, '2026-03-05', 42.5, "
             "'Taxa de adesão', '+', 'N')");
    fdb.exec("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (502, '2026-03-06', 10, "
             "'Sem marca', '+', NULL)");
    fdb.exec("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO, DATAPGTO) VALUES (503, "
             "'2026-03-07', 99, 'Entrada de caixa', '+', 'S', '2026-03-07')");
    fdb.commit();

    const auto all = rows(fdb.db(), fdb.tr(), "SELECT * FROM SPCONTASRECEBER");
    ASSERT_EQ(all.size(), 4 + 3);
    for (const auto &r : all) {
        if (r.value("CODPESSOA").toInt() == inactive.client) {
            EXPECT_EQ(r.value("STATUS").toString(), "I");
        }
    }

    const auto open = rows(fdb.db(), fdb.tr(), QString::fromLatin1(kOpenReceivables));
    QList<int> instalments, cash;
    for (const auto &r : open)
        (r.value("CODPESSOA").isNull() ? cash : instalments).append(r.value("CODPARCELACONTRATO").toInt());
    std::sort(instalments.begin(), instalments.end());
    std::sort(cash.begin(), cash.end());
    // Null PAGO counts as open; a paid row and the inactive client's instalment do not show.
    EXPECT_EQ(instalments, (QList<int> {active.instalments[0], active.instalments[1]}));
    EXPECT_EQ(cash, (QList<int> {501, 502}));

    for (const auto &r : open) {
        if (r.value("CODPARCELACONTRATO").toInt() != 501) continue;
        EXPECT_TRUE(r.value("CODPESSOA").isNull());
        EXPECT_EQ(r.value("NOME").toString(), QString::fromUtf8("Taxa de adesão"));
        EXPECT_EQ(r.value("VENCIMENTO").toDate(), QDate(2026, 3, 5));
        EXPECT_DOUBLE_EQ(r.value("VALOR").toDouble(), 42.5);
        EXPECT_EQ(r.value("STATUS").toString(), "A");
    }
    for (const auto &r : open) {
        if (r.value("CODPARCELACONTRATO").toInt() != active.instalments[0]) continue;
        EXPECT_EQ(r.value("NRCONTRATO").toInt(), active.nrContrato);
        EXPECT_EQ(r.value("CODCIDADE").toInt(), 1);
        EXPECT_EQ(r.value("CIDADE").toString(),
                  fdb.scalar("SELECT DESCRICAO FROM CIDADES WHERE CODCIDADE = 1").toString());
        EXPECT_EQ(r.value("BAIRRO").toString(), "Centro");
        EXPECT_DOUBLE_EQ(r.value("PERCENTAGEM").toDouble(), 10.0);
    }

    // The console's own filters run over the procedure's columns.
    sql::Query q(fdb.db(), fdb.tr());
    q.setSql(QStringList {"SELECT * FROM  SPCONTASRECEBER CR", "WHERE STATUS = 'A' AND (PAGO='N' OR PAGO IS NULL)",
                          "AND EXTRACT(MONTH  FROM CR.VENCIMENTO)=:MES AND EXTRACT(YEAR  FROM CR.VENCIMENTO)=:ANO",
                          ""});
    q.paramByName("MES").setValue(3);
    q.paramByName("ANO").setValue(2026);
    q.open();
    EXPECT_EQ(q.recordCount(), 2); // the two open cash rows of March
}

TEST(ContractNumber, ReceivedListGivesItAsTextTheOthersAsInteger)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 7);
    fdb.commit();
    receive(fdb, c.instalments[0], 100.0);
    const QDate today = QDate::currentDate();

    struct Case
    {
        const char *select;
        sql::FieldType type;
    };
    const Case cases[] = {
            {"SELECT * FROM SPCONTASRECEBIDAS('2000-01-01', '2100-12-31')", sql::FieldType::String},
            {"SELECT * FROM SPCLIENTES", sql::FieldType::Integer},
            {"SELECT * FROM SPCONTASRECEBER", sql::FieldType::Integer},
            {"SELECT * FROM SPANIVERSARIANTES", sql::FieldType::Integer},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.select);
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QString::fromLatin1(tc.select));
        q.open();
        EXPECT_EQ(q.fieldByName("NRCONTRATO").type(), tc.type);
    }

    // The received accounts' F5 search compares it as a quoted string.
    const auto found = received(fdb, today, today, QStringLiteral("WHERE NRCONTRATO='%1'").arg(c.nrContrato));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("NRCONTRATO").toString(), QString::number(c.nrContrato));
    EXPECT_TRUE(received(fdb, today, today, "WHERE NRCONTRATO='1'").isEmpty());
}

TEST(Clients, OneRowPerClientWithItsContractNumberInactiveIncluded)
{
    FreshDatabase fdb;
    const auto a = seedClient(fdb, 1, "A", 0);
    const auto b = seedClient(fdb, 2, "I", 0);
    fdb.exec("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, STATUS) VALUES (3, 'Sem Contrato', 'J', 'A')");
    fdb.commit();
    const auto list = rows(fdb.db(), fdb.tr(), "SELECT * FROM SPCLIENTES ORDER BY CODPESSOA");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].value("NRCONTRATO").toInt(), a.nrContrato);
    EXPECT_EQ(list[1].value("NRCONTRATO").toInt(), b.nrContrato);
    EXPECT_EQ(list[1].value("STATUS").toString(), "I");
    EXPECT_EQ(list[0].value("FONE").toString(), "3133334444");
    EXPECT_TRUE(list[2].value("NRCONTRATO").isNull());
    EXPECT_TRUE(rows(fdb.db(), fdb.tr(), "SELECT * FROM SPPARCELACLI(3)").isEmpty());
}

TEST(Cards, HolderFirstThenEachBeneficiary)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1, "A", 0, QStringLiteral("João D'Ávila"));
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) VALUES (1, 1, 'Maria "
             "D''Ávila', 'Esposa', '1982-05-01')");
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) VALUES (2, 1, "
             "'Pedro', 'Filho', NULL)");
    seedClient(fdb, 2, "A", 0); // another client's rows must not leak in
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES (3, 2, 'Outro')");
    fdb.commit();
    const QString city = fdb.scalar("SELECT DESCRICAO FROM CIDADES WHERE CODCIDADE = 1").toString();

    const auto cards = rows(fdb.db(), fdb.tr(), "SELECT * FROM SPCARTEIRINHA(:CODPESSOA)",
                            [](sql::Query &q) { q.paramByName("CODPESSOA").setValue(1); });
    ASSERT_EQ(cards.size(), 3);
    const struct
    {
        const char *nome;
        const char *tipo;
        const char *parentesco;
        QDate nasc;
    } expected[] = {
            {"João D'Ávila", "TITULAR", "TITULAR", QDate(1980, 2, 29)},
            {"Maria D'Ávila", "DEPENDENTE", "Esposa", QDate(1982, 5, 1)},
            {"Pedro", "DEPENDENTE", "Filho", QDate()},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i].value("NOME").toString(), QString::fromUtf8(expected[i].nome));
        EXPECT_EQ(cards[i].value("TIPO").toString(), expected[i].tipo);
        EXPECT_EQ(cards[i].value("PARENTESCO").toString(), expected[i].parentesco);
        EXPECT_EQ(cards[i].value("DATANASC").toDate(), expected[i].nasc);
        EXPECT_EQ(cards[i].value("NRCONTRATO").toInt(), c.nrContrato);
        EXPECT_EQ(cards[i].value("CIDADE").toString(), city);
    }
    EXPECT_TRUE(rows(fdb.db(), fdb.tr(), "SELECT * FROM SPCARTEIRINHA(12345)").isEmpty());
}

TEST(Birthdays, ClientsAndBeneficiariesWithABirthDateAsTheReportAsks)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1); // born 29/02/1980
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) VALUES (1, 1, 'Ana', "
             "'Filha', '2004-02-29')");
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) VALUES (2, 1, 'Sem "
             "Data', 'Filho', NULL)");
    fdb.exec("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) VALUES (3, 1, "
             "'Março', 'Filho', '2001-03-29')");
    fdb.exec("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, STATUS) VALUES (2, 'Sem Pessoa Fisica', 'F', 'A')");
    fdb.commit();

    const auto all = rows(fdb.db(), fdb.tr(), "SELECT * FROM SPANIVERSARIANTES");
    EXPECT_EQ(all.size(), 3); // nobody without a birth date

    const auto feb29 = rows(fdb.db(), fdb.tr(),
                            "SELECT * FROM SPANIVERSARIANTES\n  WHERE EXTRACT (MONTH FROM DATANASC)='2'\n"
                            "  AND EXTRACT (DAY FROM DATANASC)='29'\nORDER BY DATANASC, NRCONTRATO");
    ASSERT_EQ(feb29.size(), 2);
    EXPECT_EQ(feb29[0].value("NOME").toString(), QString::fromUtf8("Cliente 1 Conceição"));
    EXPECT_EQ(feb29[0].value("TIPO").toString(), "TITULAR");
    EXPECT_EQ(feb29[1].value("NOME").toString(), "Ana");
    EXPECT_EQ(feb29[1].value("TIPO").toString(), "DEPENDENTE");
    for (const auto &r : feb29) {
        EXPECT_EQ(r.value("NRCONTRATO").toInt(), c.nrContrato);
        EXPECT_EQ(r.value("FONE").toString(), "3133334444");
    }
}

TEST(AccessRights, InsereAcessoAddsOneRowWithANewKey)
{
    FreshDatabase fdb;
    fdb.exec("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (5, 'ANA', 'F', 'A')");
    fdb.commit();
    const auto call = [&](const QString &function, const QString &status) {
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql("EXECUTE PROCEDURE INSEREACESSO(:CODUSUARIO, :DESCRICAO, :STATUS)");
        q.paramByName("CODUSUARIO").setValue(5);
        q.paramByName("DESCRICAO").setValue(function);
        q.paramByName("STATUS").setValue(status);
        q.execSql();
        fdb.commit();
    };
    call("RECEBER PARCELA", "N");
    call("USUARIOS", "S");
    call("RECEBER PARCELA", "S"); // a second workstation racing the first: no duplicate
    const auto list = rows(fdb.db(), fdb.tr(), "SELECT * FROM ACESSO WHERE CODUSUARIO = 5 ORDER BY DESCRICAO");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("DESCRICAO").toString(), "RECEBER PARCELA");
    EXPECT_EQ(list[0].value("STATUS").toString(), "N");
    EXPECT_NE(list[0].value("CODACESSO").toInt(), list[1].value("CODACESSO").toInt());
}

TEST(Receipts, TwoWorkstationsReceivingTheSameInstalmentRecordItOnce)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1);
    fdb.commit();
    fdb.disconnect();

    auto first = fdb.connect();
    auto second = fdb.connect();
    sql::Transaction trFirst(*first), trSecond(*second);
    const auto receiveIn = [&](sql::Database &db, sql::Transaction &tr) {
        sql::Query q(db, tr);
        q.setSql("EXECUTE PROCEDURE SPRECEBEPARCELA(:CODPARCELACONTRATO, :VALOR);");
        q.paramByName("CODPARCELACONTRATO").setValue(c.instalments[0]);
        q.paramByName("VALOR").setValue(100.0);
        q.execSql();
    };

    receiveIn(*first, trFirst); // not committed yet
    try {
        receiveIn(*second, trSecond);
        ADD_FAILURE() << "second receipt of an instalment being received was accepted";
    } catch (const sql::Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    trSecond.rollback();
    trFirst.commit();

    try { // once the first is committed the second learns why
        receiveIn(*second, trSecond);
        ADD_FAILURE() << "received twice";
    } catch (const sql::Error &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("já foi recebida"))) << e.message().toStdString();
    }
    trSecond.rollback();
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM RECEBIMENTOS").toInt(), 1);
}
