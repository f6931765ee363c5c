// Delete rules, the password column and the shipped reference data.

#include "DbTestHelpers.h"

#include "platform/Ufuncoes.h"

#include <gtest/gtest.h>

using namespace dbtest;
using velmora::test::FreshDatabase;

namespace {

int count(FreshDatabase &fdb, const QString &table, const QString &where)
{
    return fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

// Everything hanging from a client: individual data, two beneficiaries, an
// extra address, the contract and its instalments.
SeededClient seedFullClient(FreshDatabase &fdb, int client)
{
    auto c = seedClient(fdb, client, "A", 3);
    fdb.exec(QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES (%1, %2, 'B1')")
                     .arg(client * 10 + 1)
                     .arg(client));
    fdb.exec(QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES (%1, %2, 'B2')")
                     .arg(client * 10 + 2)
                     .arg(client));
    fdb.exec(QStringLiteral("INSERT INTO OUTROSENDERECOS (CODENDERECO, CODPESSOA, LOGRADOURO, TIPO) VALUES (%1, %2, "
                            "'Rua A', 'Cobranca')")
                     .arg(client)
                     .arg(client));
    fdb.commit();
    return c;
}

struct ClientRows
{
    int pf, ben, end, con, parc;
};
ClientRows rowsOf(FreshDatabase &fdb, const SeededClient &c)
{
    const QString byClient = QStringLiteral("CODPESSOA = %1").arg(c.client);
    return {count(fdb, "PESSOAFISICA", byClient), count(fdb, "BENEFICIARIOS", byClient),
            count(fdb, "OUTROSENDERECOS", byClient), count(fdb, "CONTRATOS", byClient),
            count(fdb, "PARCELASCONTRATO", QStringLiteral("CODCONTRATO = %1").arg(c.contract))};
}

} // namespace

TEST(DeleteRules, ClientAndContractCascadeUnlessAnInstalmentWasEverReceived)
{
    enum class Money { None, Received, Reversed };
    enum class Target { Client, Contract, Instalment };
    struct Case
    {
        const char *name;
        Target target;
        Money money;
        bool refused;
    };
    const Case cases[] = {
            {"client without receipts", Target::Client, Money::None, false},
            {"client with a received instalment", Target::Client, Money::Received, true},
            {"client whose receipt was reversed", Target::Client, Money::Reversed, true},
            {"contract without receipts", Target::Contract, Money::None, false},
            {"contract with a received instalment", Target::Contract, Money::Received, true},
            {"contract whose receipt was reversed", Target::Contract, Money::Reversed, true},
            {"received instalment", Target::Instalment, Money::Received, true},
            {"open instalment", Target::Instalment, Money::None, false},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        FreshDatabase fdb;
        const auto c = seedFullClient(fdb, 1);
        const auto other = seedFullClient(fdb, 2);
        if (tc.money != Money::None) receive(fdb, c.instalments[0], 100);
        if (tc.money == Money::Reversed) reverse(fdb, c.instalments[0]);
        const QString del = tc.target == Target::Client
                                    ? QStringLiteral("DELETE FROM PESSOAS WHERE CODPESSOA = %1").arg(c.client)
                            : tc.target == Target::Contract
                                    ? QStringLiteral("DELETE FROM CONTRATOS WHERE CODCONTRATO = %1").arg(c.contract)
                                    : QStringLiteral("DELETE FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1")
                                              .arg(c.instalments[0]);
        const ClientRows before = rowsOf(fdb, c);
        try {
            fdb.exec(del);
            fdb.commit();
            EXPECT_FALSE(tc.refused) << "delete was not refused";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(tc.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("Exclusão não permitida"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("histórico de recebimentos")))
                    << e.message().toStdString();
            fdb.tr().rollback();
        }
        const ClientRows after = rowsOf(fdb, c);
        if (tc.refused) {
            EXPECT_EQ(after.pf, before.pf);
            EXPECT_EQ(after.ben, before.ben);
            EXPECT_EQ(after.end, before.end);
            EXPECT_EQ(after.con, before.con);
            EXPECT_EQ(after.parc, before.parc);
            EXPECT_GE(count(fdb, "RECEBIMENTOS", "1 = 1"), 1);
        } else if (tc.target == Target::Client) {
            EXPECT_EQ(count(fdb, "PESSOAS", "CODPESSOA = 1"), 0);
            EXPECT_EQ(after.pf + after.ben + after.end + after.con + after.parc, 0);
        } else if (tc.target == Target::Contract) {
            EXPECT_EQ(after.con, 0);
            EXPECT_EQ(after.parc, 0);
            EXPECT_EQ(after.pf, 1); // the client and its other rows stay
            EXPECT_EQ(after.ben, 2);
        } else {
            EXPECT_EQ(after.parc, 2);
        }
        const ClientRows untouched = rowsOf(fdb, other);
        EXPECT_EQ(untouched.pf + untouched.ben + untouched.end + untouched.con + untouched.parc, 1 + 2 + 1 + 1 + 3);
    }
}

TEST(DeleteRules, ReferencedCityStateOrBranchIsRefusedAnUnusedOneGoes)
{
    struct Case
    {
        const char *name;
        const char *setup;
        const char *del;
        bool refused;
    };
    const Case cases[] = {
            {"city of a client", "INSERT INTO PESSOAS (CODPESSOA, PESSOA, CODCIDADE) VALUES (1, 'F', 2)",
             "DELETE FROM CIDADES WHERE CODCIDADE = 2", true},
            {"birth city",
             "INSERT INTO PESSOAS (CODPESSOA, PESSOA) VALUES (1, 'F'); INSERT INTO PESSOAFISICA (CODPESSOA, CODCIDADE) "
             "VALUES (1, 2)",
             "DELETE FROM CIDADES WHERE CODCIDADE = 2", true},
            {"city of an extra address",
             "INSERT INTO PESSOAS (CODPESSOA, PESSOA) VALUES (1, 'F'); INSERT INTO OUTROSENDERECOS (CODENDERECO, "
             "CODPESSOA, CODCIDADE) VALUES (1, 1, 2)",
             "DELETE FROM CIDADES WHERE CODCIDADE = 2", true},
            {"city of a provider", "INSERT INTO CONVENIADOS (CODCONVENIADOS, CODCIDADE) VALUES (1, 2)",
             "DELETE FROM CIDADES WHERE CODCIDADE = 2", true},
            {"city of the company", "INSERT INTO EMPRESA (CODEMPRESA, CODCIDADE) VALUES (1, 2)",
             "DELETE FROM CIDADES WHERE CODCIDADE = 2", true},
            {"state with cities", "", "DELETE FROM UF WHERE SIGLA = 'SP'", true},
            {"branch of a client", "INSERT INTO PESSOAS (CODPESSOA, PESSOA, CODRAMO) VALUES (1, 'F', 3)",
             "DELETE FROM RAMOATIVIDADE WHERE CODRAMO = 3", true},
            {"unused city", "", "DELETE FROM CIDADES WHERE CODCIDADE = 2", false},
            {"unused branch", "", "DELETE FROM RAMOATIVIDADE WHERE CODRAMO = 3", false},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        FreshDatabase fdb;
        for (const QString &st : QString::fromUtf8(tc.setup).split(';', Qt::SkipEmptyParts))
            fdb.exec(st);
        fdb.commit();
        try {
            fdb.exec(QString::fromUtf8(tc.del));
            EXPECT_FALSE(tc.refused);
        } catch (const sql::Error &e) {
            EXPECT_TRUE(tc.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("FOREIGN KEY")) << e.message().toStdString();
        }
        fdb.tr().rollback();
    }
}

TEST(DeleteRules, ReceivedInstalmentCannotBeReopenedByEditingItsFlag)
{
    FreshDatabase fdb;
    const auto c = seedClient(fdb, 1);
    fdb.commit();
    receive(fdb, c.instalments[0], 100);
    // The client record writes every column back; keeping PAGO 'S' is fine.
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET VALOR = 120, PAGO = 'S' WHERE CODPARCELACONTRATO = %1")
                     .arg(c.instalments[0]));
    fdb.commit();
    for (const char *pago : {"'N'", "NULL"}) {
        SCOPED_TRACE(pago);
        try {
            fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = %1 WHERE CODPARCELACONTRATO = %2")
                             .arg(pago)
                             .arg(c.instalments[0]));
            ADD_FAILURE() << "reopened without a reversal";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains("Extornar")) << e.message().toStdString();
        }
        fdb.tr().rollback();
    }
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1")
                                 .arg(c.instalments[0]))
                      .toString(),
              "S");
}

TEST(Passwords, EveryByteSurvivesTheSenhaColumn)
{
    FreshDatabase fdb;
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QList<QByteArray> values;
    for (int i = 0; i < 256; i += 15)
        values.append(all.mid(i, 15)); // every byte, 15 at a time
    values.append(QByteArray("\x00\x81", 2));
    values.append(QByteArray("\x81\x8D\x8F\x90\x9D", 5)); // undefined in WIN1252
    values.append(ShiftText(QByteArray("senha"), 251)); // wraps past 255
    values.append(QByteArray(15, '\0'));

    for (int i = 0; i < values.size(); ++i) {
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(
                "INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) VALUES (:COD, :LOGIN, :SENHA, 'F', 'A')");
        q.paramByName("COD").setValue(i + 1);
        q.paramByName("LOGIN").setValue(QStringLiteral("U%1").arg(i));
        q.paramByName("SENHA").setValue(values[i]);
        q.execSql();
    }
    fdb.commit();

    // Read back through another attachment, so nothing comes from a cache.
    auto other = fdb.connect();
    sql::Transaction tr(*other);
    sql::Query q(*other, tr);
    q.setSql("SELECT CODUSUARIO, SENHA FROM USUARIOS ORDER BY CODUSUARIO");
    q.open();
    EXPECT_EQ(q.fieldByName("SENHA").type(), sql::FieldType::Bytes);
    int seen = 0;
    for (q.first(); !q.eof(); q.next(), ++seen) {
        const int i = q.fieldByName("CODUSUARIO").asInteger() - 1;
        EXPECT_EQ(q.fieldByName("SENHA").asBytes().toHex(), values[i].toHex()) << "value " << i;
    }
    EXPECT_EQ(seen, values.size());
}

TEST(ReferenceData, StatesCitiesAndBranchesShipWithEveryDatabase)
{
    FreshDatabase fdb;
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM UF").toInt(), 27);
    EXPECT_EQ(fdb.scalar("SELECT COUNT(DISTINCT SIGLA) FROM UF").toInt(), 27);
    EXPECT_EQ(fdb.scalar("SELECT COUNT(*) FROM UF U WHERE NOT EXISTS (SELECT 1 FROM CIDADES C WHERE C.CODUF = U.CODUF)")
                      .toInt(),
              0);
    EXPECT_GE(fdb.scalar("SELECT COUNT(*) FROM CIDADES").toInt(), 100);
    EXPECT_GE(fdb.scalar("SELECT COUNT(*) FROM RAMOATIVIDADE").toInt(), 40);
    // Accents survive the trip from the script file into WIN1252 and back.
    const struct
    {
        const char *sigla;
        const char *state;
        const char *city;
    } samples[] = {{"SP", "São Paulo", "São Paulo"},
                   {"PA", "Pará", "Belém"},
                   {"AP", "Amapá", "Macapá"},
                   {"PI", "Piauí", "Teresina"},
                   {"CE", "Ceará", "Fortaleza"}};
    for (const auto &s : samples) {
        SCOPED_TRACE(s.sigla);
        EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT DESCRICAO FROM UF WHERE SIGLA = '%1'").arg(s.sigla)).toString(),
                  QString::fromUtf8(s.state));
        EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM CIDADES C JOIN UF U ON U.CODUF = C.CODUF WHERE "
                                            "U.SIGLA = '%1' AND C.DESCRICAO = '%2'")
                                     .arg(s.sigla, QString::fromUtf8(s.city)))
                          .toInt(),
                  1);
    }
    EXPECT_EQ(fdb.scalar("SELECT SIGLA FROM UF WHERE DESCRICAO = 'Distrito Federal'").toString(), "DF");
    // Nothing but reference data: the program starts without users, company or configuration.
    for (const char *table : {"PESSOAS", "USUARIOS", "EMPRESA", "CONF", "MOVCAIXADIA", "RELATORIOS"})
        EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
}

TEST(ReferenceData, EveryKeyGeneratorGivesTheNextFreeKey)
{
    FreshDatabase fdb;
    const struct
    {
        const char *generator;
        const char *table;
        const char *key;
    } gens[] = {{"GEN_UF", "UF", "CODUF"},
                {"GEN_CIDADES", "CIDADES", "CODCIDADE"},
                {"GEN_RAMOATIVIDADE", "RAMOATIVIDADE", "CODRAMO"},
                {"GEN_PESSOAS", "PESSOAS", "CODPESSOA"},
                {"GEN_BENEFICIARIOS", "BENEFICIARIOS", "CODBENEFICIARIO"},
                {"GEN_OUTROSENDERECOS", "OUTROSENDERECOS", "CODENDERECO"},
                {"GEN_CONTRATOS", "CONTRATOS", "CODCONTRATO"},
                {"GEN_PARCELASCONTRATO", "PARCELASCONTRATO", "CODPARCELACONTRATO"},
                {"GEN_CONVENIADOS", "CONVENIADOS", "CODCONVENIADOS"},
                {"GEN_ACESSO", "ACESSO", "CODACESSO"},
                {"CODIGOS", "USUARIOS", "CODUSUARIO"}};
    for (const auto &g : gens) {
        SCOPED_TRACE(g.generator);
        const int highest =
                fdb.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(g.key, g.table)).toInt();
        EXPECT_EQ(fdb.db().genId(g.generator, 1, fdb.tr()), highest + 1);
    }
}
