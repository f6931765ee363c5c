// The ready-made templates beside the program, run through the engine over a
// sample database with the pipelines the report forms hand them: each one
// prints, and what it prints are the figures the database holds.
#include "reportengine/Engine.h"
#include "reportengine/Expression.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/sql/QueryPipeline.h"
#include "FreshDatabase.h"
#include "Fixtures.h"

#include "money/Money.h"
#include "sql/DataSource.h"
#include "sql/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace report;
using namespace fixtures;

namespace {

QString readyTemplate(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios/") + name + QStringLiteral(".rtm");
}

// The host's master query, four detail queries re-run by the master's data
// source, and the company pipeline "Empresa".
struct Host
{
    sql::Query master, q1, q2, q3, q4, company;
    sql::DataSource dsMaster {&master};
    QueryPipeline pipeMaster {QStringLiteral("Vazio"), &master};
    QueryPipeline pipe1 {QStringLiteral("Vazio1"), &q1}, pipe2 {QStringLiteral("Vazio2"), &q2},
            pipe3 {QStringLiteral("Vazio3"), &q3}, pipe4 {QStringLiteral("Vazio4"), &q4};
    QueryPipeline pipeCompany {QStringLiteral("Empresa"), &company};
    // The form's choices, as the report host gives them.
    MemoryPipeline parameters {QStringLiteral("Parametros"),
                               {{QStringLiteral("DATAI"), FieldType::Date, 0},
                                {QStringLiteral("DATAF"), FieldType::Date, 0},
                                {QStringLiteral("MES"), FieldType::Integer, 0},
                                {QStringLiteral("DIA"), FieldType::Integer, 0},
                                {QStringLiteral("CODPESSOA"), FieldType::Integer, 0}},
                               {QVariantList {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}};
    explicit Host(velmora::test::FreshDatabase &fdb)
        : master(fdb.db(), fdb.tr()), q1(fdb.db(), fdb.tr()), q2(fdb.db(), fdb.tr()), q3(fdb.db(), fdb.tr()),
          q4(fdb.db(), fdb.tr()), company(fdb.db(), fdb.tr())
    {
        for (sql::Query *q : {&q1, &q2, &q3, &q4})
            q->setMasterSource(&dsMaster);
        for (QueryPipeline *p : {&pipe1, &pipe2, &pipe3, &pipe4, &pipeCompany})
            p->setCloseAtEnd(true);
        company.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    }
    std::vector<Pipeline *> pipes() { return {&pipeMaster, &pipe1, &pipe2, &pipe3, &pipe4, &pipeCompany, &parameters}; }
    std::shared_ptr<PreparedReport> run(const QString &templateName)
    {
        Engine e(loadTemplate(readyTemplate(templateName)), pipes());
        return e.run();
    }
    void clients()
    {
        master.setSql(QStringList {
                QStringLiteral("SELECT P.*, RA.DESCRICAO AS RAMOPROFISSAO, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF "
                               "FROM PESSOAS P"),
                QStringLiteral("LEFT JOIN RAMOATIVIDADE RA ON (RA.CODRAMO=P.CODRAMO)"),
                QStringLiteral("LEFT JOIN CIDADES C  ON (C.CODCIDADE = P.CODCIDADE)"),
                QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF    = C.CODUF)"),
                QStringLiteral("WHERE (P.LIXEIRA = 'N' OR P.LIXEIRA IS NULL)")});
        pipeMaster.setName(QStringLiteral("CLIENTES"));
        q1.setSql(
                QStringList {QStringLiteral("SELECT PF.*, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF FROM PESSOAFISICA PF"),
                             QStringLiteral("LEFT JOIN CIDADES C ON (C.CODCIDADE=PF.CODCIDADE)"),
                             QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF  = C.CODUF)"),
                             QStringLiteral("WHERE PF.CODPESSOA=:CODPESSOA")});
        pipe1.setName(QStringLiteral("Docs"));
        q2.setSql(QStringList {QStringLiteral("SELECT * FROM BENEFICIARIOS"),
                               QStringLiteral("WHERE CODPESSOA=:CODPESSOA")});
        pipe2.setName(QStringLiteral("Beneficiarios"));
        q3.setSql(QStringLiteral("SELECT * FROM SPCARTEIRINHA(:CODPESSOA)"));
        pipe3.setName(QStringLiteral("Carteirinha"));
        q4.setSql(QStringList {QStringLiteral("SELECT C.*, PC.* FROM CONTRATOS C"),
                               QStringLiteral("JOIN PARCELASCONTRATO PC ON (PC.CODCONTRATO = C.CODCONTRATO)"),
                               QStringLiteral("WHERE C.CODPESSOA=:CODPESSOA")});
        pipe4.setName(QStringLiteral("Parcelas"));
    }
    void received(const QDate &from, const QDate &to)
    {
        master.setSql(QStringList {QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)"),
                                   QStringLiteral("ORDER BY DATA")});
        master.paramByName(QStringLiteral("DATAI")).setValue(from);
        master.paramByName(QStringLiteral("DATAF")).setValue(to);
        pipeMaster.setName(QStringLiteral("CONTASRECEBIDAS"));
        parameters.setRows({QVariantList {from, to, QVariant(), QVariant(), QVariant()}});
    }
};

QString shown(double v)
{
    return money::display(v);
}

QString text(const PreparedReport &r)
{
    return allLines(r).join(QLatin1Char('\n'));
}

// Every page has the company in its header and "Página N de M" in its footer.
void expectHeadersAndFooters(const PreparedReport &r, const QString &company)
{
    ASSERT_FALSE(r.pages.empty());
    EXPECT_EQ(r.page.paper, Paper::A4);
    const int n = int(r.pages.size());
    for (int i = 0; i < n; ++i) {
        const QStringList page = lines(r, i);
        EXPECT_TRUE(page.contains(company)) << "page " << i + 1;
        EXPECT_TRUE(page.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(n))) << "page " << i + 1;
    }
}

} // namespace

TEST(ReadyTemplates, EachPrintsTheFiguresTheSampleDatabaseHolds)
{
    velmora::test::FreshDatabase fdb(60);
    const QString company = fdb.scalar(QStringLiteral("SELECT RAZASOCIAL FROM EMPRESA")).toString();
    ASSERT_FALSE(company.isEmpty());
    const QDate from(2026, 6, 1), to(2026, 11, 30);
    const QString period = QStringLiteral("'%1', '%2'").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));

    {
        SCOPED_TRACE("Recebimentos do Periodo");
        Host h(fdb);
        h.received(from, to);
        auto r = h.run(QStringLiteral("Recebimentos do Periodo"));
        expectHeadersAndFooters(*r, company);
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Período: 01/06/2026 a 30/11/2026")));
        const double sum =
                fdb.scalar(QStringLiteral("SELECT SUM(VALORPAGO) FROM SPCONTASRECEBIDAS(%1)").arg(period)).toDouble();
        const int count = fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM SPCONTASRECEBIDAS(%1)").arg(period)).toInt();
        ASSERT_GT(count, 10);
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Total recebido: ") + shown(sum)))
                << text(*r).right(300).toStdString();
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Parcelas recebidas: %1").arg(count)));
    }
    {
        SCOPED_TRACE("Caixa do Periodo");
        Host h(fdb);
        h.received(from, to);
        h.q1.setSql(QStringList {QStringLiteral("SELECT * FROM MOVCAIXADIA WHERE PAGO='S' AND DATAPGTO>=:DATAI AND "
                                                "DATAPGTO<=:DATAF"),
                                 QStringLiteral("ORDER BY DATAPGTO")});
        h.q1.paramByName(QStringLiteral("DATAI")).setValue(from);
        h.q1.paramByName(QStringLiteral("DATAF")).setValue(to);
        h.pipe1.setName(QStringLiteral("MOVCX"));
        auto r = h.run(QStringLiteral("Caixa do Periodo"));
        expectHeadersAndFooters(*r, company);
        const double received =
                fdb.scalar(QStringLiteral("SELECT SUM(VALORPAGO) FROM SPCONTASRECEBIDAS(%1)").arg(period)).toDouble();
        const double cash =
                fdb.scalar(QStringLiteral("SELECT SUM(VALOR) FROM MOVCAIXADIA WHERE PAGO = 'S' AND "
                                          "DATAPGTO BETWEEN %1")
                                   .arg(QString(period).replace(QStringLiteral(", "), QStringLiteral(" AND "))))
                        .toDouble();
        ASSERT_GT(cash, 0);
        const QStringList all = allLines(*r);
        const qsizetype at = all.indexOf(QStringLiteral("Total geral do caixa"));
        ASSERT_GE(at, 0);
        EXPECT_EQ(all.value(at + 1), shown(received + cash));
        EXPECT_TRUE(all.contains(shown(received)));
        EXPECT_TRUE(all.contains(shown(cash)));
    }
    {
        SCOPED_TRACE("Aniversariantes");
        fdb.exec(QStringLiteral("UPDATE PESSOAFISICA SET DATANASC = '1984-02-29' WHERE CODPESSOA = "
                                "(SELECT MIN(CODPESSOA) FROM PESSOAFISICA)"));
        Host h(fdb);
        h.master.setSql(QStringList {QStringLiteral("SELECT * FROM SPANIVERSARIANTES"),
                                     QStringLiteral("  WHERE EXTRACT (MONTH FROM DATANASC)='2'"),
                                     QStringLiteral("  AND EXTRACT (DAY FROM DATANASC)='29'"),
                                     QStringLiteral("ORDER BY DATANASC, NRCONTRATO")});
        h.pipeMaster.setName(QStringLiteral("ANIVERSARIANTES"));
        h.parameters.setRows({QVariantList {QVariant(), QVariant(), 2, 29, QVariant()}});
        auto r = h.run(QStringLiteral("Aniversariantes"));
        expectHeadersAndFooters(*r, company);
        sql::Query born(fdb.db(), fdb.tr());
        born.setSql(QStringLiteral("SELECT NOME FROM SPANIVERSARIANTES WHERE EXTRACT(MONTH FROM DATANASC) = 2 AND "
                                   "EXTRACT(DAY FROM DATANASC) = 29"));
        born.open();
        int n = 0;
        for (born.first(); !born.eof(); born.next(), ++n)
            EXPECT_TRUE(text(*r).contains(born.fieldByName(QStringLiteral("NOME")).value().toString()));
        ASSERT_GE(n, 1);
        EXPECT_TRUE(text(*r).contains(QStringLiteral("29/02/1984")));
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Aniversariantes: %1").arg(n)));
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Aniversariantes de Fevereiro, dia 29")));
    }
    {
        SCOPED_TRACE("Ficha do Cliente");
        Host h(fdb);
        h.clients();
        auto r = h.run(QStringLiteral("Ficha do Cliente"));
        expectHeadersAndFooters(*r, company);
        const int clients =
                fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE LIXEIRA = 'N' OR LIXEIRA IS NULL"))
                        .toInt();
        EXPECT_GE(int(r->pages.size()), clients) << "a sheet per client";
        // One client's sheet, read back: document, beneficiaries, instalments and their total.
        const int cod = fdb.scalar(QStringLiteral("SELECT MIN(C.CODPESSOA) FROM CONTRATOS C JOIN BENEFICIARIOS B ON "
                                                  "B.CODPESSOA = C.CODPESSOA JOIN PESSOAFISICA PF ON PF.CODPESSOA = "
                                                  "C.CODPESSOA"))
                                .toInt();
        const QString name =
                fdb.scalar(QStringLiteral("SELECT NOME FROM PESSOAS WHERE CODPESSOA = %1").arg(cod)).toString();
        const int page = pageOf(*r, name);
        ASSERT_GE(page, 0);
        QString sheet;
        for (int p = page; p < int(r->pages.size()); ++p) {
            const QString t = r->pageText(p);
            if (p > page && t.contains(QStringLiteral("Código "))) break;
            sheet += t + QLatin1Char('\n');
        }
        const QString cpf =
                fdb.scalar(QStringLiteral("SELECT CPF FROM PESSOAFISICA WHERE CODPESSOA = %1").arg(cod)).toString();
        ASSERT_EQ(cpf.size(), 11);
        const QString shownCpf =
                QStringLiteral("%1.%2.%3-%4").arg(cpf.left(3), cpf.mid(3, 3), cpf.mid(6, 3), cpf.right(2));
        EXPECT_TRUE(sheet.contains(QStringLiteral("CPF: ") + shownCpf)) << "Docs follows its client\n"
                                                                        << sheet.toStdString();
        // The civil status in words, the postal code with its dash.
        const QString civil =
                fdb.scalar(QStringLiteral("SELECT ESTADOCIVIL FROM PESSOAFISICA WHERE CODPESSOA = %1").arg(cod))
                        .toString();
        const QHash<QString, QString> words {{QStringLiteral("CA"), QStringLiteral("Casado")},
                                             {QStringLiteral("SO"), QStringLiteral("Solteiro")},
                                             {QStringLiteral("DI"), QStringLiteral("Divorciado")},
                                             {QStringLiteral("OU"), QStringLiteral("Outros")}};
        ASSERT_TRUE(words.contains(civil)) << civil.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("Estado civil: ") + words[civil])) << sheet.toStdString();
        const QString cep = fdb.scalar(QStringLiteral("SELECT CEP FROM PESSOAS WHERE CODPESSOA = %1").arg(cod))
                                    .toString()
                                    .trimmed();
        ASSERT_EQ(cep.size(), 8) << cep.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("CEP: %1-%2").arg(cep.left(5), cep.right(3)))) << sheet.toStdString();
        const QString beneficiary =
                fdb.scalar(QStringLiteral("SELECT MIN(NOME) FROM BENEFICIARIOS WHERE CODPESSOA = %1").arg(cod))
                        .toString();
        EXPECT_TRUE(sheet.contains(beneficiary));
        const QString where = QStringLiteral("FROM CONTRATOS C JOIN PARCELASCONTRATO PC ON PC.CODCONTRATO = "
                                             "C.CODCONTRATO WHERE C.CODPESSOA = %1")
                                      .arg(cod);
        const double total = fdb.scalar(QStringLiteral("SELECT SUM(PC.VALOR) ") + where).toDouble();
        const int count = fdb.scalar(QStringLiteral("SELECT COUNT(*) ") + where).toInt();
        EXPECT_TRUE(sheet.contains(QStringLiteral("Total das parcelas (%1)\n%2").arg(count).arg(shown(total))))
                << sheet.toStdString();
    }
    {
        SCOPED_TRACE("Carteirinhas");
        Host h(fdb);
        h.clients();
        auto r = h.run(QStringLiteral("Carteirinhas"));
        expectHeadersAndFooters(*r, company);
        int cards = 0;
        sql::Query each(fdb.db(), fdb.tr());
        each.setSql(
                QStringLiteral("SELECT COUNT(S.ORDEM) FROM PESSOAS P LEFT JOIN SPCARTEIRINHA(P.CODPESSOA) S ON 1 = 1 "
                               "WHERE P.LIXEIRA = 'N' OR P.LIXEIRA IS NULL"));
        each.open();
        cards = each.field(0).value().toInt();
        EXPECT_EQ(int(text(*r).count(QStringLiteral("CARTEIRA DO ASSOCIADO"))), cards);
        // Eight cards a page: the cards of different clients share pages and rows.
        EXPECT_EQ(int(r->pages.size()), (cards + 7) / 8);
        EXPECT_EQ(int(lines(*r, 0).count(QStringLiteral("CARTEIRA DO ASSOCIADO"))), 8);
    }
}

// A name as long as the column holds, and a long city, print whole: the
// ready-made templates let them take a second line instead of cutting them.
TEST(ReadyTemplates, LongNamesAndCitiesPrintWhole)
{
    velmora::test::FreshDatabase fdb(20);
    const QString name = QStringLiteral("RAIMUNDO ANDRÉ DE PINTO MONTEIRO DE ALBUQUERQUE CAVALCANTI FILHO NETO");
    const QString city = QStringLiteral("JABOATÃO DOS GUARARAPES DE SANTO AMARO");
    // A client with a contract, a beneficiary, an open and a received instalment.
    const int cod =
            fdb.scalar(QStringLiteral("SELECT MIN(C.CODPESSOA) FROM CONTRATOS C JOIN BENEFICIARIOS B ON "
                                      "B.CODPESSOA = C.CODPESSOA JOIN PESSOAFISICA PF ON PF.CODPESSOA = "
                                      "C.CODPESSOA JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA AND "
                                      "P.CODCIDADE IS NOT NULL WHERE (SELECT COUNT(*) FROM PARCELASCONTRATO PC "
                                      "JOIN CONTRATOS C2 ON C2.CODCONTRATO = PC.CODCONTRATO WHERE C2.CODPESSOA = "
                                      "C.CODPESSOA AND PC.PAGO = 'N') >= 2"))
                    .toInt();
    ASSERT_GT(cod, 0);
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET NOME = '%1' WHERE CODPESSOA = %2").arg(name).arg(cod));
    fdb.exec(QStringLiteral("UPDATE CIDADES SET DESCRICAO = '%1' WHERE CODCIDADE = (SELECT CODCIDADE FROM PESSOAS "
                            "WHERE CODPESSOA = %2)")
                     .arg(city)
                     .arg(cod));
    fdb.exec(QStringLiteral("UPDATE PESSOAFISICA SET DATANASC = '1970-02-11' WHERE CODPESSOA = %1").arg(cod));
    const int paid = fdb.scalar(QStringLiteral("SELECT FIRST 1 PC.CODPARCELACONTRATO FROM PARCELASCONTRATO PC JOIN "
                                               "CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO WHERE C.CODPESSOA = %1 "
                                               "AND PC.PAGO = 'N' ORDER BY PC.VENCIMENTO")
                                        .arg(cod))
                             .toInt();
    fdb.exec(QStringLiteral("INSERT INTO RECEBIMENTOS (CODRECEBIMENTO, CODPARCELACONTRATO, DATA, VALORPAGO) VALUES "
                            "((SELECT COALESCE(MAX(CODRECEBIMENTO), 0) + 1 FROM RECEBIMENTOS), %1, '2026-10-15', 10)")
                     .arg(paid));
    fdb.exec(QStringLiteral("UPDATE PARCELASCONTRATO SET PAGO = 'S' WHERE CODPARCELACONTRATO = %1").arg(paid));
    fdb.commit();

    // Every line of the report joined: a name on two lines reads whole.
    auto whole = [](const PreparedReport &r) { return allLines(r).join(QLatin1Char(' ')).simplified(); };
    {
        SCOPED_TRACE("Ficha do Cliente");
        Host h(fdb);
        h.clients();
        const QString t = whole(*h.run(QStringLiteral("Ficha do Cliente")));
        EXPECT_TRUE(t.contains(name)) << t.left(2000).toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Cidade: ") + city)) << t.left(2000).toStdString();
    }
    {
        SCOPED_TRACE("Carteirinhas");
        Host h(fdb);
        h.clients();
        const QString t = whole(*h.run(QStringLiteral("Carteirinhas")));
        EXPECT_TRUE(t.contains(name)) << t.left(2000).toStdString();
    }
    {
        SCOPED_TRACE("Recebimentos do Periodo");
        Host h(fdb);
        h.received(QDate(2026, 10, 15), QDate(2026, 10, 15));
        const QString t = whole(*h.run(QStringLiteral("Recebimentos do Periodo")));
        EXPECT_TRUE(t.contains(name)) << t.toStdString();
    }
    {
        SCOPED_TRACE("Aniversariantes");
        Host h(fdb);
        h.master.setSql(QStringLiteral("SELECT * FROM SPANIVERSARIANTES WHERE EXTRACT(MONTH FROM DATANASC) = 2 AND "
                                       "EXTRACT(DAY FROM DATANASC) = 11 ORDER BY DATANASC, NRCONTRATO"));
        h.pipeMaster.setName(QStringLiteral("ANIVERSARIANTES"));
        const QString t = whole(*h.run(QStringLiteral("Aniversariantes")));
        EXPECT_TRUE(t.contains(name)) << t.toStdString();
    }
    {
        SCOPED_TRACE("Contas a Receber");
        sql::Query grid(fdb.db(), fdb.tr()), person(fdb.db(), fdb.tr()), company(fdb.db(), fdb.tr());
        sql::DataSource ds(&grid);
        person.setSql(QStringLiteral("SELECT * FROM PESSOAS WHERE CODPESSOA=:CODPESSOA"));
        person.setMasterSource(&ds);
        company.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
        grid.setSql(QStringLiteral("SELECT * FROM SPCONTASRECEBER WHERE CODPESSOA = %1 AND (PAGO = 'N' OR PAGO IS "
                                   "NULL)")
                            .arg(cod));
        grid.open();
        ASSERT_FALSE(grid.isEmpty());
        QueryPipeline rows(QStringLiteral("CONTAS_RECEBER"), &grid),
                personPipe(QStringLiteral("DADOS_PESSOA"), &person), companyPipe(QStringLiteral("Empresa"), &company);
        Engine e(loadTemplate(readyTemplate(QStringLiteral("Contas a Receber"))), {&rows, &personPipe, &companyPipe});
        const QString t = whole(*e.run());
        EXPECT_TRUE(t.contains(name)) << t.left(2000).toStdString();
        EXPECT_TRUE(t.contains(city)) << t.left(2000).toStdString();
        grid.close();
    }
}

// The search-print templates take the caller's rows and the person row of
// each under "DADOS_PESSOA" (re-read for every row through the caller's grid).
TEST(ReadyTemplates, SearchPrintTemplatesShowEachRowsOwnPerson)
{
    velmora::test::FreshDatabase fdb(40);
    const QString company = fdb.scalar(QStringLiteral("SELECT RAZASOCIAL FROM EMPRESA")).toString();
    sql::Query grid(fdb.db(), fdb.tr()), person(fdb.db(), fdb.tr()), companyQuery(fdb.db(), fdb.tr());
    sql::DataSource ds(&grid);
    person.setSql(QStringList {QStringLiteral("SELECT * FROM PESSOAS"), QStringLiteral("WHERE CODPESSOA=:CODPESSOA")});
    person.setMasterSource(&ds);
    companyQuery.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    QueryPipeline rows(QStringLiteral("CONTAS_RECEBER"), &grid), personPipe(QStringLiteral("DADOS_PESSOA"), &person),
            companyPipe(QStringLiteral("Empresa"), &companyQuery);
    {
        SCOPED_TRACE("Contas a Receber");
        grid.setSql(QStringLiteral("SELECT * FROM SPCONTASRECEBER WHERE (PAGO = 'N' OR PAGO IS NULL) AND STATUS = 'A' "
                                   "ORDER BY VENCIMENTO, NOME"));
        grid.open();
        Engine e(loadTemplate(readyTemplate(QStringLiteral("Contas a Receber"))), {&rows, &personPipe, &companyPipe});
        auto r = e.run();
        expectHeadersAndFooters(*r, company);
        EXPECT_TRUE(grid.isActive()) << "the caller's rows stay open";
        const double total = fdb.scalar(QStringLiteral("SELECT SUM(VALOR) FROM SPCONTASRECEBER WHERE (PAGO = 'N' OR "
                                                       "PAGO IS NULL) AND STATUS = 'A'"))
                                     .toDouble();
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Total a receber: ") + shown(total)));
        // Each client row carries that client's phone, a cash row none.
        int checked = 0;
        for (int p = 0; p < int(r->pages.size()) && checked < 30; ++p)
            for (const Primitive &item : r->pages[size_t(p)].items) {
                if (item.lines.empty() || qAbs(item.rect.left() - 31) > 0.01) continue; // the name column
                const QString name = item.lines[0].text;
                const QString quoted = QString(name).replace(QLatin1Char('\''), QStringLiteral("''"));
                if (fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PESSOAS WHERE NOME = '%1'").arg(quoted)).toInt() !=
                    1)
                    continue; // a cash row, a name cut by the column, or one held by two people
                const QVariant phone =
                        fdb.scalar(QStringLiteral("SELECT FONE FROM PESSOAS WHERE NOME = '%1'").arg(quoted));
                if (phone.isNull()) continue;
                ++checked;
                bool found = false;
                for (const Primitive &other : r->pages[size_t(p)].items)
                    if (!other.lines.empty() && qAbs(other.rect.top() - item.rect.top()) < 0.01 &&
                        other.lines[0].text == phone.toString().trimmed())
                        found = true;
                EXPECT_TRUE(found) << name.toStdString() << " " << phone.toString().toStdString();
            }
        EXPECT_GT(checked, 5);
        grid.close();
    }
    {
        SCOPED_TRACE("Contas Recebidas");
        grid.setSql(QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS('2026-01-01', '2026-12-31') ORDER BY DATA"));
        grid.open();
        rows.setName(QStringLiteral("CONTAS_RECEBIDAS"));
        Engine e(loadTemplate(readyTemplate(QStringLiteral("Contas Recebidas"))), {&rows, &personPipe, &companyPipe});
        auto r = e.run();
        expectHeadersAndFooters(*r, company);
        const double total =
                fdb.scalar(QStringLiteral("SELECT SUM(VALORPAGO) FROM SPCONTASRECEBIDAS('2026-01-01', '2026-12-31')"))
                        .toDouble();
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Total recebido: ") + shown(total)));
        grid.close();
    }
    {
        SCOPED_TRACE("Conveniados");
        grid.setSql(QStringList {QStringLiteral("select * from CONVENIADOS"), QStringLiteral("ORDER BY NOME")});
        grid.open();
        rows.setName(QStringLiteral("CONVENIADOS"));
        Engine e(loadTemplate(readyTemplate(QStringLiteral("Conveniados"))), {&rows, &companyPipe});
        auto r = e.run();
        expectHeadersAndFooters(*r, company);
        const int n = fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM CONVENIADOS")).toInt();
        EXPECT_TRUE(text(*r).contains(QStringLiteral("Conveniados: %1").arg(n)));
        const QString first =
                fdb.scalar(QStringLiteral("SELECT FIRST 1 NOME FROM CONVENIADOS ORDER BY NOME")).toString();
        EXPECT_TRUE(lines(*r, 0).contains(first));
    }
}

// The catalogue list beside the templates names a file for each entry.
TEST(ReadyTemplates, TheListNamesAFileForEachTypeAndEachFileLoads)
{
    QFile list(QCoreApplication::applicationDirPath() + QStringLiteral("/Relatorios/modelos-prontos.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QStringList types;
    for (const QString &line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        types << parts[0];
        EXPECT_NO_THROW(loadTemplate(readyTemplate(parts[1]))) << line.toStdString();
    }
    for (const char *t :
         {"FRelClientes", "FRelCTREC", "FRelAniver", "FRelCx", "CONTAS_RECEBER", "CONTAS_RECEBIDAS", "CONVENIADOS"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(t))) << t;
}
