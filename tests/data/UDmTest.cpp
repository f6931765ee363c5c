// The data module over a fresh embedded database: the defaults and derived
// values it puts into new rows, the shared routines, generator keys,
// master-detail and applying a post at once.

#include "DataModuleFixture.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using velmora::test::DataModuleFixture;
using velmora::test::FreshDatabase;

// Adds text and newClient to the data-module fixture, which provides dm, seed, committed and dlg.
class DmTest : public DataModuleFixture
{
protected:
    static QString text(sql::Query &q, const char *field)
    {
        // Trimmed so any spaces around the stored text do not affect comparisons.
        return q.fieldByName(QString::fromLatin1(field)).asString().trimmed();
    }

    // A new client posted through QPessoas; its key.
    int newClient(const QString &name)
    {
        // Opens the query only when it is closed, so calls inside a loop keep the same dataset.
        if (!dm.QPessoas.isActive()) dm.QPessoas.open();
        dm.QPessoas.append();
        dm.QPessoas.fieldByName(QStringLiteral("NOME")).setValue(name);
        dm.QPessoas.fieldByName(QStringLiteral("PESSOA")).setValue(QStringLiteral("F"));
        dm.QPessoas.post();
        // QContrato is opened after the post, so it follows the new client and appends contracts
        // for it.
        dm.QContrato.open();
        return dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
    }
};

TEST_F(DmTest, StartsWithCompanyAndConfigurationOpen)
{
    EXPECT_TRUE(dm.Db.isConnected());
    EXPECT_TRUE(dm.QEmpresa.isActive());
    EXPECT_TRUE(dm.QConf.isActive());
    // Dm points at the live module. DmLifetime shows it is reset to nullptr when the module ends.
    EXPECT_EQ(Dm, &dm);
    EXPECT_EQ(dm.Db.defaultTransaction(), &dm.Ts);
}

TEST_F(DmTest, NewClientAndItsDetailsGetTheirDefaults)
{
    dm.QPessoas.open();
    dm.QPessoas.append();
    // Appending already fills today's date, status A and a key, all before the post.
    EXPECT_EQ(dm.QPessoas.fieldByName(QStringLiteral("DATACAD")).asDate(), QDate::currentDate());
    EXPECT_EQ(text(dm.QPessoas, "STATUS"), QStringLiteral("A"));
    EXPECT_FALSE(dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).isNull());
    dm.QPessoas.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("João D'Ávila"));
    dm.QPessoas.fieldByName(QStringLiteral("PESSOA")).setValue(QStringLiteral("F"));
    dm.QPessoas.post();
    const int cod = dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
    // The details are opened after the master is posted, so each one follows the new client.
    for (sql::Query *detail : {&dm.QPessoaFisico, &dm.QBeneficiarios, &dm.QEnderecos})
        detail->open();

    dm.QPessoaFisico.append();
    EXPECT_EQ(dm.QPessoaFisico.fieldByName(QStringLiteral("CODPESSOA")).asInteger(), cod);
    EXPECT_EQ(text(dm.QPessoaFisico, "ESTADOCIVIL"), QStringLiteral("OU"));
    dm.QPessoaFisico.post();

    dm.QBeneficiarios.append();
    EXPECT_EQ(dm.QBeneficiarios.fieldByName(QStringLiteral("CODPESSOA")).asInteger(), cod);
    dm.QBeneficiarios.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("Maria"));
    dm.QBeneficiarios.post();

    // Addresses wait for the address dialog to apply them.
    dm.QEnderecos.append();
    EXPECT_EQ(dm.QEnderecos.fieldByName(QStringLiteral("CODPESSOA")).asInteger(), cod);
    dm.QEnderecos.fieldByName(QStringLiteral("LOGRADOURO")).setValue(QStringLiteral("Rua A"));
    dm.QEnderecos.post();
    // Unlike the other details, the address post stays pending until applyUpdates is called.
    EXPECT_TRUE(dm.QEnderecos.updatesPending());

    // After the commit, the client, the person and the beneficiary are visible from outside. The
    // address is not, because it was never applied.
    dm.TsCadastros.commitRetaining();
    const QString where = QStringLiteral(" WHERE CODPESSOA=%1").arg(cod);
    EXPECT_EQ(committed("SELECT NOME FROM PESSOAS" + where).toString(), QStringLiteral("João D'Ávila"));
    EXPECT_EQ(committed("SELECT STATUS FROM PESSOAS" + where).toString(), QStringLiteral("A"));
    EXPECT_EQ(committed("SELECT ESTADOCIVIL FROM PESSOAFISICA" + where).toString(), QStringLiteral("OU"));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM BENEFICIARIOS" + where).toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM OUTROSENDERECOS" + where).toInt(), 0);

    // Applying and then committing makes the address visible.
    dm.QEnderecos.applyUpdates();
    dm.TsCadastros.commitRetaining();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM OUTROSENDERECOS" + where).toInt(), 1);
}

TEST_F(DmTest, ContractNumberIsOneAboveTheHighest)
{
    struct Case
    {
        const char *what;
        QList<int> existing;
        int expected;
    };
    // The next number is the highest NRCONTRATO plus one. For example, 3, 41 and 7 give 42: gaps
    // are not filled, and NULL numbers count as no contract, so they give 1.
    const Case cases[] = {
            {"first contract", {}, 1},
            {"one contract", {1}, 2},
            {"free numbers below the highest are not reused", {3, 41, 7}, 42},
            {"contracts without a number", {-1, -1}, 1},
    };
    // The key keeps counting across cases, because only CONTRATOS is cleared and the seeded
    // PESSOAS rows stay behind.
    int key = 9000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seed({QStringLiteral("DELETE FROM CONTRATOS")});
        for (int nr : c.existing) {
            ++key;
            seed({QStringLiteral("INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (%1, 'C%1', 'F')").arg(key),
                  QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (%1, %1, %2)")
                          .arg(key)
                          .arg(nr < 0 ? QStringLiteral("NULL") : QString::number(nr))});
        }
        const int client = newClient(QStringLiteral("Cliente"));
        dm.QContrato.append();
        EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRCONTRATO")).asInteger(), c.expected);
        EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("CODPESSOA")).asInteger(), client);
        EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("DATA")).asDate(), QDate::currentDate());
        // Twelve instalments by default.
        EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRPACELAS")).asInteger(), 12);
        // Cancelling the contract and rolling back TsCadastros removes the posted client, so the
        // cases do not affect each other.
        dm.QContrato.cancel();
        dm.TsCadastros.rollbackRetaining();
    }
}

TEST_F(DmTest, SecondContractOfTheSessionCountsTheFirstBeforeItIsCommitted)
{
    newClient(QStringLiteral("Primeiro"));
    dm.QContrato.append();
    EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRCONTRATO")).asInteger(), 1);
    // The first contract is posted but not committed. The second still gets 2, so the lookup sees
    // this session's uncommitted rows.
    dm.QContrato.post();

    newClient(QStringLiteral("Segundo"));
    dm.QContrato.append();
    EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRCONTRATO")).asInteger(), 2);
}

// The next number cannot be read: no contract is started (never one numbered
// 0), and the failure says so with the server's text.
TEST_F(DmTest, ContractNumberFailureSaysSoAndStartsNoContract)
{
    newClient(QStringLiteral("Cliente"));
    // The next-number query is replaced by one the server rejects.
    dm.QNrContrato.setSql(QStringLiteral("SELECT NR FROM TABELA_QUE_NAO_EXISTE"));
    try {
        dm.QContrato.append();
        FAIL() << "a contract without its number was started";
    } catch (const sql::Error &e) {
        // The message begins with fixed text and carries the server's text, which names the
        // missing table.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível obter o próximo número de contrato")))
                << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << e.message().toStdString();
    }
    // No row is left being inserted, so no contract numbered 0 can be saved.
    EXPECT_EQ(dm.QContrato.state(), sql::DatasetState::Browse);
    EXPECT_TRUE(dm.QContrato.isEmpty());
}

// The states cannot be opened with the cities: the cities are listed and the
// user is told why their state column is blank.
TEST_F(DmTest, StatesThatCannotOpenWithTheCitiesAreTold)
{
    dm.QUf.setSql(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
    // The cities open even though the states query fails.
    dm.QCidade.open();
    EXPECT_TRUE(dm.QCidade.isActive());
    EXPECT_FALSE(dm.QUf.isActive());
    // Exactly one Error dialog explains why the state column is blank.
    const QStringList errors = dlg.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("A lista de estados não pôde ser aberta")))
            << errors[0].toStdString();
}

TEST_F(DmTest, InstalmentDefaultsAndMonthFollowsTheDueDate)
{
    newClient(QStringLiteral("Cliente"));
    // The contract is posted first so its CODCONTRATO exists for the instalments to follow.
    dm.QContrato.append();
    dm.QContrato.post();
    const int contrato = dm.QContrato.fieldByName(QStringLiteral("CODCONTRATO")).asInteger();

    dm.QParcelasContrato.open();
    dm.QParcelasContrato.append();
    EXPECT_EQ(dm.QParcelasContrato.fieldByName(QStringLiteral("CODCONTRATO")).asInteger(), contrato);
    EXPECT_EQ(text(dm.QParcelasContrato, "PAGO"), QStringLiteral("N"));

    struct Case
    {
        QDate due;
        const char *month;
    };
    // Setting a due date sets MES to that month's name, at a year's end and on a month's last day
    // alike.
    const Case cases[] = {
            {QDate(2010, 3, 15), "Março"}, {QDate(2011, 1, 31), "Janeiro"}, {QDate(2009, 12, 1), "Dezembro"}};
    sql::Field &vencimento = dm.QParcelasContrato.fieldByName(QStringLiteral("VENCIMENTO"));
    for (const Case &c : cases) {
        vencimento.setValue(c.due);
        EXPECT_EQ(text(dm.QParcelasContrato, "MES"), QString::fromUtf8(c.month));
    }
    // A date typed as day/month/year text goes through the same rule.
    vencimento.setAsString(QStringLiteral("15/03/2010"));
    EXPECT_EQ(text(dm.QParcelasContrato, "MES"), QStringLiteral("Março"));
    dm.QParcelasContrato.post();
    dm.TsCadastros.commitRetaining();
    // The derived month is stored in the table.
    EXPECT_EQ(
            committed(QStringLiteral("SELECT MES FROM PARCELASCONTRATO WHERE CODCONTRATO=%1").arg(contrato)).toString(),
            QStringLiteral("Março"));

    // The receivables generation edits the same rows without the month rule.
    dm.QAlteraParcela.paramByName(QStringLiteral("CODPARCELACONTRATO"))
            .setValue(dm.QParcelasContrato.fieldByName(QStringLiteral("CODPARCELACONTRATO")).value());
    // QAlteraParcela edits the same row, but changing its due date leaves MES as it was stored.
    dm.QAlteraParcela.open();
    dm.QAlteraParcela.edit();
    dm.QAlteraParcela.fieldByName(QStringLiteral("VENCIMENTO")).setValue(QDate(2010, 7, 1));
    EXPECT_EQ(text(dm.QAlteraParcela, "MES"), QStringLiteral("Março"));
    dm.QAlteraParcela.cancel();
}

TEST_F(DmTest, OpenLoggedUserFindsOnlyActiveUsers)
{
    // ANA is active and an administrator, BETO is inactive, and CARLA is active with one right.
    seed({"INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (9001, 'ANA', 'T', 'A')",
          "INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (9002, 'BETO', 'F', 'I')",
          "INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (9003, 'CARLA', 'F', 'A')",
          "INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) VALUES (9101, 9003, 'USUARIOS', 'S')"});
    struct Case
    {
        QString login;
        int rows;
    };
    // An empty login lists both active users. BETO is inactive and matches nothing. The quoted
    // text is taken as a plain login, so its OR clause does not match every row.
    const Case cases[] = {
            {QString(), 2},
            {QStringLiteral("ANA"), 1},
            {QStringLiteral("BETO"), 0},
            {QStringLiteral("NINGUEM"), 0},
            {QStringLiteral("X' OR '1'='1"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        dm.OpenLoggedUser(c.login);
        EXPECT_EQ(dm.QUsuarioLogado.recordCount(), c.rows);
    }

    // The logged user's rights follow it.
    dm.OpenLoggedUser(QStringLiteral("CARLA"));
    // The rights follow the logged user without reopening: CARLA has one, ANA has none.
    dm.QAcessLogado.open();
    ASSERT_EQ(dm.QAcessLogado.recordCount(), 1);
    EXPECT_EQ(text(dm.QAcessLogado, "DESCRICAO"), QStringLiteral("USUARIOS"));
    dm.OpenLoggedUser(QStringLiteral("ANA"));
    EXPECT_EQ(dm.QAcessLogado.recordCount(), 0);
}

TEST_F(DmTest, OpenReceivablesListsOpenRowsOfActiveClientsAndTheCashBook)
{
    // The active client's instalments are marked N, NULL and S. The inactive client's instalment
    // is N. The cash book has one N row and one S row.
    seed({"INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, STATUS) VALUES (9001, 'ATIVO', 'F', 'A')",
          "INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, STATUS) VALUES (9002, 'INATIVO', 'F', 'I')",
          "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (9001, 9001, 1)",
          "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (9002, 9002, 2)",
          "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO)"
          " VALUES (9001, 9001, '2010-03-15', 10, 'N')",
          "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO)"
          " VALUES (9002, 9001, '2010-04-15', 10, NULL)",
          "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO)"
          " VALUES (9003, 9001, '2010-05-15', 10, 'S')",
          "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO)"
          " VALUES (9004, 9002, '2010-03-15', 10, 'N')",
          "INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (9005, '2010-03-20', 5, 'A "
          "receber', '+', 'N')",
          "INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, DESCRICAO, TIPO, PAGO) VALUES (9006, '2010-03-21', 5, "
          "'Caixa', '+', 'S')"});

    // Preparing builds the query text, with empty condition and order, but does not open it.
    dm.PrepareOpenReceivables(QString(), QString());
    EXPECT_FALSE(dm.QContasReceber.isActive());
    EXPECT_EQ(dm.QContasReceber.sql().size(), 4);
    dm.QContasReceber.open();
    QList<int> keys;
    for (dm.QContasReceber.first(); !dm.QContasReceber.eof(); dm.QContasReceber.next())
        keys << dm.QContasReceber.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger();
    // Sorted because no order was given.
    std::sort(keys.begin(), keys.end());
    // The expected keys are the active client's unpaid instalments (N and NULL) and the unpaid
    // cash-book row, whose key comes in the same column. The paid rows and the inactive client's
    // row are left out.
    EXPECT_EQ(keys, (QList<int> {9001, 9002, 9005}));
    EXPECT_EQ(dm.QContasReceber.fieldByName(QStringLiteral("CODPESSOA")).displayLabel(), QStringLiteral("Cód Cliente"));

    // A condition with a parameter, and an order.
    dm.PrepareOpenReceivables(QStringLiteral("AND VENCIMENTO >= :DATAI"), QStringLiteral("ORDER BY VENCIMENTO DESC"));
    dm.QContasReceber.paramByName(QStringLiteral("DATAI")).setValue(QDate(2010, 3, 20));
    dm.QContasReceber.open();
    ASSERT_EQ(dm.QContasReceber.recordCount(), 2);
    dm.QContasReceber.first();
    // Of the open rows, 9002 and 9005 fall on or after the parameter date. Descending order puts
    // 9002, the later one, first.
    EXPECT_EQ(dm.QContasReceber.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger(), 9002);
}

TEST_F(DmTest, OpenPersonTakesOnlyANumberAndItsDetailsFollow)
{
    seed({"INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (9001, 'UM', 'F')",
          "INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (9002, 'DOIS', 'F')",
          "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (9002, 9002, 7)"});
    // Spaces around the number are accepted.
    dm.OpenPerson(QStringLiteral(" 9002 "));
    ASSERT_EQ(dm.QPessoas.recordCount(), 1);
    EXPECT_EQ(text(dm.QPessoas, "NOME"), QStringLiteral("DOIS"));
    dm.QContrato.open();
    EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRCONTRATO")).asInteger(), 7);

    // Anything that is not just a number, empty included, throws std::invalid_argument, and the
    // person opened before stays current.
    for (const QString &hostile : {QStringLiteral("9001 OR 1=1"), QStringLiteral("9001; DELETE FROM PESSOAS"),
                                   QStringLiteral("0 UNION SELECT * FROM PESSOAS"), QString(), QStringLiteral("abc")}) {
        SCOPED_TRACE(hostile.toStdString());
        EXPECT_THROW(dm.OpenPerson(hostile), std::invalid_argument);
        EXPECT_EQ(text(dm.QPessoas, "NOME"), QStringLiteral("DOIS"));
    }
    // Both rows remain, so none of the texts reached the database as SQL.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE CODPESSOA IN (9001, 9002)")).toInt(), 2);
}

TEST_F(DmTest, ListReportsMatchesTheFamilyTextExactly)
{
    seed({"INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (9001, 'Clientes', 'FRelClientes')",
          "INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (9002, 'Aniversario', 'FRelAniver')",
          "INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (9003, 'Quote', 'D''Avila')"});
    struct Case
    {
        QString family;
        QStringList names;
    };
    // Matching is exact equality. The apostrophe finds its own row, while the quote tricks and a %
    // pattern find nothing.
    const Case cases[] = {
            {QStringLiteral("FRelClientes"), {"Clientes"}},
            {QStringLiteral("D'Avila"), {"Quote"}},
            {QStringLiteral("X' OR '1'='1"), {}},
            {QStringLiteral("FRelClientes' OR TIPO = 'FRelAniver"), {}},
            {QStringLiteral("FRel%"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family.toStdString());
        dm.ListReports(c.family);
        QStringList names;
        for (dm.QRelatorios.first(); !dm.QRelatorios.eof(); dm.QRelatorios.next())
            names << text(dm.QRelatorios, "NOME");
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(DmTest, KeysComeFromTheGeneratorWhenTheRowIsCreated)
{
    dm.QUf.open();
    // GEN_ID with step 0 reads the generator's current value without moving it.
    const qint64 before = committed(QStringLiteral("SELECT GEN_ID(GEN_UF, 0) FROM RDB$DATABASE")).toLongLong();
    dm.QUf.append();
    // The key is taken from the generator as soon as the row is appended.
    EXPECT_EQ(dm.QUf.fieldByName(QStringLiteral("CODUF")).asLargeInt(), before + 1);
    dm.QUf.cancel();
    dm.QUf.append();
    EXPECT_EQ(dm.QUf.fieldByName(QStringLiteral("CODUF")).asLargeInt(), before + 2); // the cancelled key is a gap
    dm.QUf.fieldByName(QStringLiteral("SIGLA")).setValue(QStringLiteral("ZZ"));
    dm.QUf.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Estado Novo"));
    dm.QUf.post();

    // Applied at once in its own transaction, seen by others after its commit only.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM UF WHERE SIGLA = 'ZZ'");
    EXPECT_EQ(committed(count).toInt(), 0);
    dm.TsCadastros.commitRetaining(); // another transaction's commit leaves it pending
    EXPECT_EQ(committed(count).toInt(), 0);
    dm.TsCadSimples.commitRetaining();
    EXPECT_EQ(committed(count).toInt(), 1);

    // Deleting is applied the same way and shows only after TsCadSimples commits.
    dm.QUf.deleteRecord();
    dm.TsCadSimples.commitRetaining();
    EXPECT_EQ(committed(count).toInt(), 0);
}

TEST_F(DmTest, DetailsFollowTheCurrentClient)
{
    // ANA has contract 11 and a beneficiary, BETO has contract 22 with one instalment, and CAIO
    // has neither.
    seed({"INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (9001, 'ANA', 'F')",
          "INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (9002, 'BETO', 'F')",
          "INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA) VALUES (9003, 'CAIO', 'F')",
          "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (9001, 9001, 11)",
          "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO) VALUES (9002, 9002, 22)",
          "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO)"
          " VALUES (9001, 9002, '2010-03-15', 10, 'N')",
          "INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME) VALUES (9001, 9001, 'FILHO')"});
    dm.QPessoas.open();
    dm.QContrato.open();
    dm.QParcelasContrato.open();
    dm.QBeneficiarios.open();
    dm.QSpParcelas.open();

    struct Expect
    {
        const char *nome;
        int nrContrato;
        int parcelas;
        int beneficiarios;
    };
    // -1 marks a client with no contract.
    const Expect rows[] = {{"ANA", 11, 0, 1}, {"BETO", 22, 1, 0}, {"CAIO", -1, 0, 0}};
    for (const Expect &e : rows) {
        // Moving the master row reopens every detail, QSpParcelas included, for the new current
        // client.
        ASSERT_TRUE(dm.QPessoas.locate(QStringLiteral("NOME"), QString::fromLatin1(e.nome)));
        SCOPED_TRACE(e.nome);
        if (e.nrContrato < 0)
            EXPECT_TRUE(dm.QContrato.isEmpty());
        else
            EXPECT_EQ(dm.QContrato.fieldByName(QStringLiteral("NRCONTRATO")).asInteger(), e.nrContrato);
        EXPECT_EQ(dm.QParcelasContrato.recordCount(), e.parcelas);
        EXPECT_EQ(dm.QSpParcelas.recordCount(), e.parcelas);
        EXPECT_EQ(dm.QBeneficiarios.recordCount(), e.beneficiarios);
    }
}

TEST_F(DmTest, AddAccessRightIsCommittedAtOnce)
{
    seed({"INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (9001, 'ANA', 'F', 'A')"});
    // The right is committed at once: committed sees it with no commit call.
    dm.AddAccessRight(9001, QStringLiteral("RECEBER PARCELA"), QStringLiteral("N"));
    EXPECT_EQ(committed(QStringLiteral(
                                "SELECT STATUS FROM ACESSO WHERE CODUSUARIO = 9001 AND DESCRICAO = 'RECEBER PARCELA'"))
                      .toString(),
              QStringLiteral("N"));

    // The user form's list of rights follows the user and defaults new rows.
    dm.Qusuarios.open();
    ASSERT_TRUE(dm.Qusuarios.locate(QStringLiteral("CODUSUARIO"), 9001));
    // QAcessoUsu follows the user located in Qusuarios. A new row takes that user's key and status
    // S.
    dm.QAcessoUsu.open();
    EXPECT_EQ(dm.QAcessoUsu.recordCount(), 1);
    dm.QAcessoUsu.append();
    EXPECT_EQ(dm.QAcessoUsu.fieldByName(QStringLiteral("CODUSUARIO")).asInteger(), 9001);
    EXPECT_EQ(text(dm.QAcessoUsu, "STATUS"), QStringLiteral("S"));
    dm.QAcessoUsu.cancel();
}

TEST_F(DmTest, OtherNewRowDefaults)
{
    dm.Qusuarios.open();
    dm.Qusuarios.append();
    // A new user starts active and already has a key.
    EXPECT_EQ(text(dm.Qusuarios, "STATUS"), QStringLiteral("A"));
    EXPECT_FALSE(dm.Qusuarios.fieldByName(QStringLiteral("CODUSUARIO")).isNull());
    dm.Qusuarios.cancel();

    dm.QMovCx.open();
    dm.QMovCx.append();
    EXPECT_EQ(dm.QMovCx.fieldByName(QStringLiteral("DATA")).asDate(), QDate::currentDate());
    dm.QMovCx.cancel();

    seed({"INSERT INTO EMPRESA (CODEMPRESA, RAZASOCIAL) VALUES (9001, 'Empresa')"});
    // QEmpresa is reopened so it holds the seeded company, whose key new reports then take.
    dm.QEmpresa.close();
    dm.QEmpresa.open();
    dm.QRelatorios.open();
    dm.QRelatorios.append();
    EXPECT_EQ(dm.QRelatorios.fieldByName(QStringLiteral("CODEMPRESA")).asInteger(), 9001);
    dm.QRelatorios.cancel();
}

TEST_F(DmTest, FieldsCarryLabelsMasksFormatsAndTheStateLookup)
{
    dm.QPessoas.open();
    sql::Field &fone = dm.QPessoas.fieldByName(QStringLiteral("FONE"));
    EXPECT_EQ(fone.displayLabel(), QStringLiteral("Fone"));
    EXPECT_EQ(fone.editMask(), QStringLiteral("(99)c999-9999;0;"));
    EXPECT_EQ(dm.QPessoas.fieldByName(QStringLiteral("DATACAD")).editMask(), QStringLiteral("!99/99/9999;1;_"));
    EXPECT_EQ(dm.QPessoas.fieldByName(QStringLiteral("DIAVENCIMENTO")).displayLabel(), QStringLiteral("Dia de Venc."));

    dm.QConveniados.open();
    EXPECT_EQ(dm.QConveniados.fieldByName(QStringLiteral("ESPECIALIDADE")).displayLabel(),
              QStringLiteral("Especialidade\\Ramo"));
    EXPECT_EQ(dm.QConveniados.fieldByName(QStringLiteral("VALORPLANO")).displayFormat(), QStringLiteral("###,##0.00"));

    seed({"INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, TIPO, PAGO) VALUES (9001, '2010-03-20', 1234.5, '+', 'S')"});
    dm.QMovCx.open();
    EXPECT_EQ(dm.QMovCx.fieldByName(QStringLiteral("DATA")).editMask(), QStringLiteral("!99/99/00;1;_"));
    // The currency format renders 1234.5 as "R$ 1.234,50".
    EXPECT_EQ(dm.QMovCx.fieldByName(QStringLiteral("VALOR")).displayText(), QStringLiteral("R$ 1.234,50"));

    seed({"INSERT INTO UF (CODUF, DESCRICAO, SIGLA) VALUES (9001, 'Teste', 'TT')",
          "INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) VALUES (9001, 9001, 'Cidade Teste')"});
    dm.QCidade.open(); // opens the states for the lookup
    ASSERT_TRUE(dm.QCidade.locate(QStringLiteral("CODCIDADE"), 9001));
    sql::Field &uf = dm.QCidade.fieldByName(QStringLiteral("LKUF"));
    // LKUF is a lookup field resolved from the states list, so the city shows the state's
    // abbreviation.
    EXPECT_TRUE(uf.isLookup());
    EXPECT_EQ(uf.displayLabel(), QStringLiteral("UF"));
    EXPECT_EQ(uf.asString().trimmed(), QStringLiteral("TT"));
}

// What was applied but not committed when the program ends is committed then.
TEST(DmLifetime, PendingChangesAreCommittedWhenTheModuleEnds)
{
    // Uses no fixture: the module is built and connected here so its end can be observed.
    FreshDatabase fdb;
    {
        TDm dm;
        dm.Connect(fdb.path(), velmora::test::sysdbaParams());
        dm.QUf.open();
        dm.QUf.append();
        dm.QUf.fieldByName(QStringLiteral("SIGLA")).setValue(QStringLiteral("ZZ"));
        dm.QUf.post();
        // The posted row is applied but not committed, so the other attachment cannot see it.
        EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM UF WHERE SIGLA = 'ZZ'")).toInt(), 0);
    }
    // Ending the module clears the global Dm.
    EXPECT_EQ(Dm, nullptr);
    // fdb commits first, so its next read runs in a new transaction and sees what the module
    // committed when it ended.
    fdb.commit();
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM UF WHERE SIGLA = 'ZZ'")).toInt(), 1);
}

} // namespace
