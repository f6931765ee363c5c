// The history of money over a real database: every receipt, reversal, cash
// entry, cash receipt and removal, month valuation and deleted instalment
// made through the classes the windows use leaves one row naming the logged
// user and the workstation; the database refuses to change or delete those
// rows; what is rolled back leaves none.

#include "ReceivablesFixture.h"

#include "receivables/CashBook.h"
#include "receivables/ReceivablesList.h"
#include "receivables/ReceivedList.h"
#include "receivables/Valuation.h"

#include "receivables/UContasRecebidas.h"
#include "receivables/UHistoricoCaixa.h"

#include "clients/ClientRecord.h"
#include "clients/ClientSearch.h"
#include "clients/UCadCli.h"
#include "forms/UHistoricoParcela.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/ScriptedDialogs.h"
#include "data/SchemaVersion.h"
#include "sql/Error.h"
#include "widgets/EditMask.h"
#include "platform/Win1252.h"

#include "DbAdmin.h"

#include "reportengine/Engine.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/sql/QueryPipeline.h"

#include <QCoreApplication>

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPixmap>

namespace {

using receivables::CashBook;
using receivables::CashKind;
using receivables::MonthValuation;
using receivables::ReceivablesList;
using receivables::ReceivedList;
using receivables::test::ReceivablesFixture;

struct HistoryRow
{
    QString tipo;
    int key = 0; // CODPARCELACONTRATO, else CODMOVCX
    double valor = 0;
    QString usuario;
    QString estacao;
    QString descricao;
    QDateTime when;
};

class History : public ReceivablesFixture
{
protected:
    int lastHistoryKey()
    {
        return committed("SELECT COALESCE(MAX(CODHISTORICO), 0) FROM HISTORICO_FINANCEIRO").toInt();
    }

    // Committed history rows after `after`, in the order they were written.
    QList<HistoryRow> historySince(int after)
    {
        fdb.commit();
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral("SELECT TIPO, COALESCE(CODPARCELACONTRATO, CODMOVCX) AS CHAVE, VALOR, USUARIO, "
                                "ESTACAO, DESCRICAO, DATAHORA FROM HISTORICO_FINANCEIRO WHERE CODHISTORICO > %1 "
                                "ORDER BY CODHISTORICO")
                         .arg(after));
        q.open();
        QList<HistoryRow> out;
        for (q.first(); !q.eof(); q.next())
            out.append({q.field(0).asString(), q.field(1).asInteger(), q.field(2).asDouble(), q.field(3).asString(),
                        q.field(4).asString(), q.field(5).asString(), q.field(6).value().toDateTime()});
        q.close();
        return out;
    }

    // The client record's "Excluir todas as parcelas" on the client's contract.
    std::unique_ptr<clients::ClientRecord> deleteInstalmentsOf(int codPessoa)
    {
        clients::ClientSearch s(dm);
        EXPECT_TRUE(s.searchByClient(codPessoa));
        EXPECT_TRUE(s.prepareChange());
        auto record = std::make_unique<clients::ClientRecord>(dm);
        record->open();
        record->deleteAllInstalments();
        return record;
    }

    static ReceivablesList::Row instalment(int codPessoa, int key)
    {
        ReceivablesList::Row r;
        r.codPessoa = codPessoa;
        r.key = key;
        return r;
    }
    static ReceivablesList::Row cashRow(int key)
    {
        ReceivablesList::Row r;
        r.key = key;
        return r;
    }
    static money::Held amount(double v) { return *money::held(v); }

    const QDate today = QDate::currentDate();
};

TEST_F(History, EveryChangeOfMoneyLeavesOneRowWithTheUserAndTheWorkstation)
{
    // What another workstation (a tool without the program's context) leaves.
    const auto ana = seedClient(QStringLiteral("ANA D'ÁVILA"), 42);
    const auto bia = seedClient(QStringLiteral("BIA"), 43);
    const int toReceive = seedInstalment(ana.contrato, QDate(2026, 12, 10), 150.5, false);
    int before = lastHistoryKey();
    const int toReverse = seedInstalment(ana.contrato, QDate(2026, 11, 10), 80, true);
    const auto tool = historySince(before);
    ASSERT_EQ(tool.size(), 1);
    EXPECT_EQ(tool[0].tipo, "RECEBIMENTO");
    EXPECT_EQ(tool[0].usuario, "SYSDBA"); // the database user

    seedInstalmentRaw(ana.contrato, QDate(2027, 3, 10), "0");
    setPercentage(ana.contrato, "7.5");
    setBaseSalary("1000");
    const int toDelete = seedInstalment(bia.contrato, QDate(2027, 1, 10), 33.25, false);
    const int cashToReceive = seedCashRow(today, "40", QStringLiteral("Mensalidade avulsa"), false);
    const int cashToRemove = seedCashRow(today, "12.75", QStringLiteral("Taxa lançada errada"), false);

    // Logged in as MARIA; the context survives a reconnection (the backup's).
    dm.SetSessionUser(QStringLiteral("MARIA"));
    dm.Reconnect(dm.CloseConnection());
    ASSERT_TRUE(dm.HistoryAvailable());

    before = lastHistoryKey();
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    ReceivablesList console(dm);
    ASSERT_EQ(console.receive(instalment(ana.cod, toReceive), amount(151.8)), ReceivablesList::Outcome::Done);

    ReceivedList received(dm);
    ASSERT_FALSE(received.show(FormatMaskedDate(today), FormatMaskedDate(today)));
    ASSERT_TRUE(received.QContasRecebidas.locate(QStringLiteral("CODPARCELACONTRATO"), toReverse));
    ASSERT_EQ(received.reverse(), ReceivedList::Outcome::Done);

    CashBook cash(dm);
    cash.begin(CashKind::Entry);
    dm.QMovCx.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Entrada de adesão"));
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(25.5);
    ASSERT_FALSE(cash.save());
    const int entry = dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger();

    ASSERT_EQ(console.receive(cashRow(cashToReceive), amount(42)), ReceivablesList::Outcome::Done);
    ASSERT_EQ(console.removeCashEntry(cashRow(cashToRemove)), ReceivablesList::Outcome::Done);

    const MonthValuation::Result valued = MonthValuation(dm).run(3, 2027);
    ASSERT_EQ(valued.valued, 1);

    auto record = deleteInstalmentsOf(bia.cod);
    record->save();

    const struct
    {
        const char *tipo;
        int key;
        double valor;
        const char *descricao;
    } expected[] = {
            {"RECEBIMENTO", toReceive, 151.8, "Contrato 42 - Dezembro - venc. 10/12/2026 - ANA D'ÁVILA"},
            {"EXTORNO", toReverse, 80, "Contrato 42 - Novembro - venc. 10/11/2026 - ANA D'ÁVILA"},
            {"LANCAMENTO CAIXA", entry, 25.5, "Entrada de adesão"},
            {"RECEBIMENTO CAIXA", cashToReceive, 42, "Mensalidade avulsa"},
            {"EXCLUSAO CAIXA", cashToRemove, 12.75, "Taxa lançada errada"},
            {"GERACAO MES", 0, 75, "Mês 03/2027: 1 de 1 parcelas sem valor foram valoradas"},
            {"EXCLUSAO PARCELA", toDelete, 33.25, "Contrato 43 - Janeiro - venc. 10/01/2027 - BIA"},
    };
    const QList<HistoryRow> rows = historySince(before);
    ASSERT_EQ(rows.size(), int(std::size(expected)));
    const QDateTime end = QDateTime::currentDateTime().addSecs(60);
    for (int i = 0; i < rows.size(); ++i) {
        const auto &e = expected[i];
        const HistoryRow &r = rows[i];
        SCOPED_TRACE(e.tipo);
        EXPECT_EQ(r.tipo, QString::fromUtf8(e.tipo));
        EXPECT_EQ(r.key, e.key);
        EXPECT_EQ(r.valor, e.valor);
        EXPECT_EQ(r.descricao.toUpper(), QString::fromUtf8(e.descricao).toUpper());
        EXPECT_EQ(r.usuario, "MARIA");
        EXPECT_EQ(r.estacao, TDm::Workstation());
        EXPECT_FALSE(r.estacao.isEmpty());
        EXPECT_TRUE(r.when >= start && r.when <= end) << r.when.toString().toStdString();
    }
}

TEST_F(History, TheDatabaseRefusesToChangeOrDeleteHistoryAndFillsWhoAndWhenItself)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    seedInstalment(ana.contrato, QDate(2026, 12, 10), 10, true);
    dm.SetSessionUser(QStringLiteral("JOÃO"));

    // A writer cannot name someone else nor another time.
    sql::Query forged(dm.Db, dm.TsCadastros);
    forged.setSql(QStringLiteral("INSERT INTO HISTORICO_FINANCEIRO (CODHISTORICO, DATAHORA, USUARIO, ESTACAO, TIPO) "
                                 "VALUES (1, '2000-01-01 00:00', 'OUTRO', 'LONGE', 'TESTE')"));
    forged.execSql();
    dm.TsCadastros.commitRetaining();
    const auto rows = historySince(0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].tipo, "TESTE");
    EXPECT_EQ(rows[1].usuario, QString::fromUtf8("JOÃO"));
    EXPECT_EQ(rows[1].estacao, TDm::Workstation());
    EXPECT_GT(rows[1].when.date().year(), 2000);

    const QStringList attempts = {"UPDATE HISTORICO_FINANCEIRO SET VALOR = 0",
                                  "UPDATE HISTORICO_FINANCEIRO SET USUARIO = 'NINGUEM' WHERE TIPO = 'TESTE'",
                                  "DELETE FROM HISTORICO_FINANCEIRO",
                                  "DELETE FROM HISTORICO_FINANCEIRO WHERE TIPO = 'TESTE'"};
    for (const QString &attempt : attempts) {
        SCOPED_TRACE(attempt.toStdString());
        // From the program's own attachment and from any other.
        sql::Query q(dm.Db, dm.TsCadastros);
        q.setSql(attempt);
        try {
            q.execSql();
            ADD_FAILURE() << "not refused";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("O histórico financeiro não pode ser")))
                    << e.message().toStdString();
        }
        dm.TsCadastros.rollbackRetaining();
        EXPECT_THROW(fdb.exec(attempt), sql::Error);
        fdb.tr().rollback();
    }
    EXPECT_EQ(historySince(0).size(), 2);
    EXPECT_EQ(committedCount("HISTORICO_FINANCEIRO", "VALOR = 10 AND TIPO = 'RECEBIMENTO' AND USUARIO = 'SYSDBA'"), 1);
}

TEST_F(History, TheUserAndWorkstationNamesReachTheHistoryLetterForLetter)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    const QStringList names = {QStringLiteral("JOÃO"), QStringLiteral("CONCEIÇÃO"), QStringLiteral("MÜLLER"),
                               QStringLiteral("MARIA")};
    ReceivablesList console(dm);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const int open = seedInstalment(ana.contrato, QDate(2027, 1, 10), 20, false);
        dm.SetSessionUser(name);
        // A workstation named the same way, as the program passes its own.
        sql::Query station(dm.Db, dm.Ts);
        station.setSql(QStringLiteral(
                "SELECT RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO', :ESTACAO) FROM RDB$DATABASE"));
        station.paramByName(QStringLiteral("ESTACAO")).setValue(name);
        station.open();
        station.close();
        const int before = lastHistoryKey();
        ASSERT_EQ(console.receive(instalment(ana.cod, open), amount(20)), ReceivablesList::Outcome::Done);
        const auto rows = historySince(before);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].usuario, name);
        EXPECT_EQ(rows[0].estacao, name);

        // The receipt printed for it and a slip, whose triggers name them the same way.
        sql::Query add(dm.Db, dm.TsCadastros);
        add.setSql(QStringLiteral("INSERT INTO RECIBOS_EMITIDOS (NUMERO, VIA, ORIGEM, CODRECEBIMENTO) "
                                  "VALUES (:NUMERO, 1, 'P', :NUMERO)"));
        add.paramByName(QStringLiteral("NUMERO")).setValue(open);
        add.execSql();
        add.setSql(QStringLiteral("INSERT INTO BOLETOS (CODPARCELACONTRATO, BANCO, NOSSONUMERO, NOSSONUMEROTEXTO, "
                                  "VENCIMENTO, VALOR, CODIGOBARRAS, LINHADIGITAVEL) VALUES (:PARCELA, '001', "
                                  ":PARCELA, 'X', '2027-01-10', 20, '%1', '%2')")
                           .arg(QString(44, QLatin1Char('0')), QString(47, QLatin1Char('0'))));
        add.paramByName(QStringLiteral("PARCELA")).setValue(open);
        add.execSql();
        dm.TsCadastros.commitRetaining();

        // Stored as the database's own characters, not as the wire's bytes.
        const QStringList rowsWritten = {QStringLiteral("HISTORICO_FINANCEIRO WHERE CODHISTORICO > %1").arg(before),
                                         QStringLiteral("RECIBOS_EMITIDOS WHERE NUMERO = %1").arg(open),
                                         QStringLiteral("BOLETOS WHERE CODPARCELACONTRATO = %1").arg(open)};
        for (const QString &row : rowsWritten)
            for (const char *column : {"USUARIO", "ESTACAO"})
                EXPECT_EQ(committed(QStringLiteral("SELECT CAST(%1 AS VARCHAR(63) CHARACTER SET OCTETS) FROM %2")
                                            .arg(QLatin1String(column), row))
                                  .toByteArray(),
                          Win1252::encode(name))
                        << column << " of " << row.toStdString();
    }
}

TEST_F(History, WhatIsRolledBackOrRefusedLeavesNoHistoryRow)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    const int open = seedInstalment(ana.contrato, QDate(2027, 1, 10), 20, false);
    const int paid = seedInstalment(ana.contrato, QDate(2026, 12, 10), 20, true);
    dm.SetSessionUser(QStringLiteral("MARIA"));
    const int before = lastHistoryKey();

    // The client record deletes the open instalment, then the user cancels.
    auto record = deleteInstalmentsOf(ana.cod);
    EXPECT_EQ(applied("SELECT COUNT(*) FROM HISTORICO_FINANCEIRO WHERE TIPO = 'EXCLUSAO PARCELA'").toInt(), 1);
    record->cancel();
    EXPECT_EQ(committedCount("PARCELASCONTRATO", QStringLiteral("CODPARCELACONTRATO = %1").arg(open)), 1);

    // A receipt the program's transaction rolls back.
    sql::Query receive(dm.Db, dm.TsCadastros);
    receive.setSql(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 20)").arg(open));
    receive.execSql();
    dm.TsCadastros.rollbackRetaining();

    // Refusals of the database: paid twice, a cash row received elsewhere meanwhile.
    ReceivablesList console(dm);
    EXPECT_EQ(console.receive(instalment(ana.cod, paid), amount(20)), ReceivablesList::Outcome::ChangedElsewhere);
    const int cashRowKey = seedCashRow(today, "5", QStringLiteral("Avulso"), true);
    const int afterSeed = lastHistoryKey();
    EXPECT_EQ(console.receive(cashRow(cashRowKey), amount(5)), ReceivablesList::Outcome::ChangedElsewhere);
    EXPECT_EQ(console.removeCashEntry(cashRow(cashRowKey)), ReceivablesList::Outcome::ChangedElsewhere);

    const auto rows = historySince(before);
    ASSERT_EQ(rows.size(), 1); // only the seeded cash row of the other workstation
    EXPECT_EQ(rows[0].tipo, "LANCAMENTO CAIXA");
    EXPECT_EQ(lastHistoryKey(), afterSeed);
}

// "Histórico" in the received accounts and in the client record's instalment
// grid: the current instalment's rows, read-only, oldest first.
TEST_F(History, HistoricoShowsTheCurrentInstalmentsRowsInBothWindows)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    const int key = seedInstalment(ana.contrato, QDate(2026, 12, 10), 80, true);
    seedInstalment(ana.contrato, QDate(2027, 1, 10), 80, true); // another instalment: not listed
    dm.SetSessionUser(QStringLiteral("MARIA"));
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPEXTORNAREBTO(%1)").arg(key));
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 85)").arg(key));
    fdb.commit();

    ASSERT_EQ(committedCount("HISTORICO_FINANCEIRO", QStringLiteral("CODPARCELACONTRATO = %1").arg(key)), 3);
    QStringList shown;
    int shownCount = 0;
    const auto previous = RunInstalmentHistory;
    RunInstalmentHistory = [&](TFHistoricoParcela &f) {
        ++shownCount;
        shown.clear();
        // What the grid shows: operation and value columns.
        const QAbstractItemModel *m = f.Grid->model();
        for (int row = 0; row < m->rowCount(); ++row)
            shown << m->index(row, 1).data().toString() + QLatin1Char(' ') + m->index(row, 2).data().toString();
        EXPECT_EQ(m->index(0, 3).data().toString(), "SYSDBA");
        EXPECT_TRUE(f.Grid->isReadOnly());
        EXPECT_EQ(f.LbParcela->text(), QStringLiteral("Contrato 42 - Dezembro - venc. 10/12/2026 - ANA"));
        if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS"); !out.isEmpty()) {
            f.show();
            f.grab().save(out + QStringLiteral("/historico-parcela.png"));
        }
    };
    const QStringList expected {QStringLiteral("RECEBIMENTO 80,00"), QStringLiteral("EXTORNO 80,00"),
                                QStringLiteral("RECEBIMENTO 85,00")};

    TFContasRecebidas received(session);
    ASSERT_TRUE(received.Historico1->isEnabled());
    ASSERT_TRUE(received.list().QContasRecebidas.locate(QStringLiteral("CODPARCELACONTRATO"), key));
    received.Historico1Click();
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(shown, expected);

    clients::ClientSearch search(dm);
    ASSERT_TRUE(search.searchByClient(ana.cod));
    ASSERT_TRUE(search.prepareChange());
    TFCadCli record;
    ASSERT_TRUE(record.Historico1->isEnabled());
    ASSERT_TRUE(dm.QSpParcelas.locate(QStringLiteral("CODPARCELACONTRATO"), key));
    record.Historico1Click();
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(shown, expected);

    // An instalment from before the history: the window says so.
    const int older = seedInstalment(ana.contrato, QDate(2027, 2, 10), 80, false);
    TFHistoricoParcela empty(dm, older);
    EXPECT_EQ(empty.Grid->model()->rowCount(), 0);
    EXPECT_TRUE(empty.LbParcela->text().contains(QString::fromUtf8("nada registrado no histórico")));
    RunInstalmentHistory = previous;
}

TEST_F(History, CashHistoryReversesAReceivedCashEntryAfterAskingWithTheReasonInItsHistoryRow)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    const int instalment = seedInstalment(ana.contrato, today, 80, true);
    dm.SetSessionUser(QStringLiteral("MARIA"));
    CashBook cash(dm);
    cash.begin(CashKind::Entry);
    dm.QMovCx.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Consulta avulsa"));
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(1150.5);
    ASSERT_FALSE(cash.save());
    const int entry = dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger();
    const int receivable = seedCashRow(today.addDays(-3), "80", QStringLiteral("Aluguel da sala"), false);
    ASSERT_EQ(ReceivablesList(dm).receive(cashRow(receivable), amount(80)), ReceivablesList::Outcome::Done);
    const int open = seedCashRow(today, "30", QStringLiteral("Ainda a receber"), false);

    bool allowed = false;
    QStringList asked;
    access = [&](const QString &name) {
        asked << name;
        return allowed;
    };
    TFHistoricoCaixa w(session);
    sql::Query &h = w.history().QHistorico;
    const auto selectRow = [&](const char *tipo, int key, bool ofCash) {
        w.BtnMostrarClick();
        const int n = h.recordCount();
        for (int row = 0; row < n; ++row) {
            h.setRecNo(row);
            const sql::Field &k =
                    h.fieldByName(ofCash ? QStringLiteral("CODMOVCX") : QStringLiteral("CODPARCELACONTRATO"));
            if (h.fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String(tipo) && !k.isNull() &&
                k.asInteger() == key)
                return;
        }
        ADD_FAILURE() << "no history row " << tipo << " " << key;
    };
    const auto paid = [&](int key) {
        return committed(QStringLiteral("SELECT PAGO || COALESCE(DATAPGTO, '-') FROM MOVCAIXADIA WHERE CODMOVCX = %1")
                                 .arg(key))
                .toString();
    };
    const QString paidToday = QStringLiteral("S") + today.toString(Qt::ISODate);

    // Without the right: nothing asked, nothing changed.
    selectRow("LANCAMENTO CAIXA", entry, true);
    w.BtnExtornarClick();
    EXPECT_EQ(asked, QStringList {QStringLiteral("USUARIOS")});
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Acesso negado")});
    allowed = true;

    // It asks first, showing what is reversed; No, or no answer to the reason, changes nothing.
    int before = lastHistoryKey();
    for (const bool yes : {false, true}) {
        dlg.clear();
        if (yes) {
            dlg.answerYes();
            dlg.answerInputCancel();
        } else {
            dlg.answerNo();
        }
        w.BtnExtornarClick();
        const QStringList questions = dlg.texts(ScriptedDialogs::Kind::YesNo);
        ASSERT_EQ(questions.size(), 1);
        for (const QString &part : {QStringLiteral("Consulta avulsa"), QStringLiteral("R$ 1.150,50"),
                                    today.toString(QStringLiteral("dd/MM/yyyy"))})
            EXPECT_TRUE(questions[0].contains(part)) << questions[0].toStdString();
        EXPECT_EQ(paid(entry), paidToday);
    }
    EXPECT_TRUE(historySince(before).isEmpty());

    // Yes, with a reason: the entry is open again, its history row says why.
    dlg.clear();
    dlg.answerYes();
    dlg.answerInput(QStringLiteral("  Lançado em dobro "));
    w.BtnExtornarClick();
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message), QStringList());
    EXPECT_EQ(paid(entry), QStringLiteral("N-"));
    auto rows = historySince(before);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, QStringLiteral("EXTORNO CAIXA"));
    EXPECT_EQ(rows[0].key, entry);
    EXPECT_EQ(rows[0].valor, 1150.5);
    EXPECT_EQ(rows[0].usuario, QStringLiteral("MARIA"));
    EXPECT_EQ(rows[0].descricao, QStringLiteral("Consulta avulsa - Motivo: Lançado em dobro"));
    // ... the list shows it, and the receivables console lists the entry again.
    selectRow("EXTORNO CAIXA", entry, true);
    ReceivablesList::open(dm, receivables::open::dueUpToToday(), QString());
    EXPECT_TRUE(dm.QContasReceber.locate(QStringLiteral("CODPARCELACONTRATO"), entry));

    // A stand-alone receivable once received, no reason: the entry's own description.
    before = lastHistoryKey();
    selectRow("RECEBIMENTO CAIXA", receivable, true);
    dlg.clear();
    dlg.answerYes();
    dlg.answerInput(QString());
    w.BtnExtornarClick();
    EXPECT_EQ(paid(receivable), QStringLiteral("N-"));
    rows = historySince(before);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, QStringLiteral("EXTORNO CAIXA"));
    EXPECT_EQ(rows[0].descricao, QStringLiteral("Aluguel da sala"));

    // What cannot be reversed here is said, and nothing is asked: an entry not
    // received (the one just reversed, one still open), an instalment's row.
    before = lastHistoryKey();
    for (const auto &[tipo, key, isCash] :
         {std::tuple {"LANCAMENTO CAIXA", entry, true}, std::tuple {"LANCAMENTO A RECEBER", open, true},
          std::tuple {"RECEBIMENTO", instalment, false}}) {
        SCOPED_TRACE(tipo);
        selectRow(tipo, key, isCash);
        dlg.clear();
        w.BtnExtornarClick();
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo), QStringList());
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Message).size(), 1);
    }
    EXPECT_TRUE(historySince(before).isEmpty());
    EXPECT_EQ(paid(open), QStringLiteral("N-"));
}

TEST_F(History, CashHistoryListsThePeriodByUserAndKindAndPrintsThroughTheSearchPrintForm)
{
    const auto ana = seedClient(QStringLiteral("ANA"), 42);
    const int key = seedInstalment(ana.contrato, QDate(2026, 12, 10), 80, false);
    seedCashRow(today, "7", QStringLiteral("Avulso da outra estação"), true); // SYSDBA

    dm.SetSessionUser(QStringLiteral("MARIA"));
    CashBook cash(dm);
    cash.begin(CashKind::Entry);
    dm.QMovCx.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Entrada; com \"aspas\" e 'apóstrofo'"));
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(25.5);
    ASSERT_FALSE(cash.save());
    dm.SetSessionUser(QStringLiteral("JOSE"));
    ASSERT_EQ(ReceivablesList(dm).receive(instalment(ana.cod, key), amount(80)), ReceivablesList::Outcome::Done);

    TFHistoricoCaixa w(session);
    const auto column = [&](int c) {
        QStringList out;
        const QAbstractItemModel *m = w.Grid->model();
        while (m->canFetchMore({}))
            const_cast<QAbstractItemModel *>(m)->fetchMore({});
        for (int row = 0; row < m->rowCount(); ++row)
            out << m->index(row, c).data().toString();
        return out;
    };
    // The day's rows, oldest first; every user the history names to choose from.
    EXPECT_EQ(column(1), (QStringList {"LANCAMENTO CAIXA", "LANCAMENTO CAIXA", "RECEBIMENTO"}));
    EXPECT_EQ(column(3), (QStringList {"SYSDBA", "MARIA", "JOSE"}));
    QStringList users;
    for (int i = 0; i < w.CbUsuario->count(); ++i)
        users << w.CbUsuario->itemText(i);
    EXPECT_EQ(users, (QStringList {"(todos)", "JOSE", "MARIA", "SYSDBA"}));

    w.CbUsuario->setCurrentText(QStringLiteral("MARIA"));
    w.BtnMostrarClick();
    EXPECT_EQ(column(5), QStringList {QString::fromUtf8("Entrada; com \"aspas\" e 'apóstrofo'")});
    w.CbUsuario->setCurrentIndex(0);
    w.CbTipo->setCurrentText(QStringLiteral("RECEBIMENTO"));
    w.BtnMostrarClick();
    EXPECT_EQ(column(3), QStringList {"JOSE"});
    EXPECT_EQ(column(2), QStringList {"80,00"});

    // Another period: nothing; a date that is not one: said, the list stays.
    w.CbTipo->setCurrentIndex(0);
    w.EdDataI->setText(FormatMaskedDate(today.addDays(-10)));
    w.EdDataF->setText(FormatMaskedDate(today.addDays(-1)));
    w.BtnMostrarClick();
    EXPECT_TRUE(column(1).isEmpty());
    w.EdDataF->setText(FormatMaskedDate(today));
    w.BtnMostrarClick();
    EXPECT_EQ(column(1).size(), 3);
    w.EdDataF->setText(QStringLiteral("31/02/2026"));
    w.BtnMostrarClick();
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning).size(), 1);
    EXPECT_EQ(column(1).size(), 3);

    // The ready-made template prints what the list holds (as the search-print
    // form names it: the master pipeline after the report type).
    {
        w.CbTipo->setCurrentIndex(0);
        w.EdDataF->setText(FormatMaskedDate(today));
        w.BtnMostrarClick();
        sql::Query company(dm.Db, dm.Ts);
        company.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
        report::QueryPipeline rows(QStringLiteral("HISTORICO_CAIXA"));
        rows.setDataSource(&w.history().DsHistorico);
        report::QueryPipeline companyPipe(QStringLiteral("Empresa"), &company);
        report::Engine e(report::loadTemplate(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/Relatorios/Historico do Caixa.rtm")),
                         {&rows, &companyPipe});
        const auto prepared = e.run();
        QStringList printedText;
        for (const auto &page : prepared->pages)
            for (const auto &item : page.items)
                for (const auto &line : item.lines)
                    printedText << line.text;
        for (const char *expectedText : {"Histórico do Caixa", "LANCAMENTO CAIXA", "RECEBIMENTO", "MARIA", "JOSE",
                                         "25,50", "80,00", "Registros: 3", "Página 1 de 1"})
            EXPECT_TRUE(printedText.contains(QString::fromUtf8(expectedText))) << expectedText << "\n"
                                                                               << printedText.join('|').toStdString();
        // A long description grows its row instead of being cut.
        EXPECT_TRUE(printedText.join(' ').contains(QStringLiteral("Contrato 42 - Dezembro - venc. 10/12/2026 - ANA")))
                << printedText.join('|').toStdString();
    }

    sql::DataSource *printed = nullptr;
    QString type, person = QStringLiteral("(não chamado)");
    searchPrint = [&](QWidget *, sql::DataSource *source, const QString &reportType, const QString &personPipeline) {
        printed = source;
        type = reportType;
        person = personPipeline;
    };
    w.BitBtn1Click();
    EXPECT_EQ(printed, &w.history().DsHistorico);
    EXPECT_EQ(type, "HISTORICO_CAIXA");
    EXPECT_EQ(person, QString());

    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS"); !out.isEmpty()) {
        w.show();
        w.grab().save(out + QStringLiteral("/historico-caixa.png"));
    }
}

TEST(HistoryOnAnOlderDatabase, TheValuationWorksAsBeforeAndWritesNoHistory)
{
    const QString path = velmora::test::scratchPath();
    dbadmin::CreateOptions options;
    options.forcedWrites = false;
    options.schemaVersion = schema::kBaseSchemaVersion;
    dbadmin::createDatabase(path, options);
    {
        sql::Database db;
        dbadmin::connectEmbedded(db, path);
        sql::Transaction tr(db);
        for (const char *seed : {"INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, STATUS) VALUES (1, 'ANA', 'F', 'A')",
                                 "INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, PERCENTAGEM) "
                                 "VALUES (1, 1, 42, 7.5)",
                                 "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, "
                                 "MES, PAGO) VALUES (1, 1, '2027-03-10', 0, 'Março', 'N')",
                                 "INSERT INTO CONF (CODCONF, SALARIOBASE) VALUES (1, 1000)"})
            db.executeImmediate(QString::fromUtf8(seed), tr);
        tr.commit();
        db.disconnect();
    }
    {
        TDm old;
        old.Connect(path, velmora::test::sysdbaParams());
        EXPECT_EQ(old.SchemaVersion(), schema::kBaseSchemaVersion);
        EXPECT_FALSE(old.HistoryAvailable());
        old.SetSessionUser(QStringLiteral("MARIA"));
        EXPECT_EQ(MonthValuation(old).run(3, 2027).valued, 1);
        sql::Query q(old.Db, old.TsAltera);
        q.setSql(QStringLiteral("SELECT VALOR FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = 1"));
        q.open();
        EXPECT_EQ(q.field(0).asDouble(), 75);
        q.close();

        // "Histórico" is off, and says why.
        ScriptedDialogs dlg;
        receivables::AccessCheck access;
        receivables::SearchPrint print;
        receivables::Receivables session {access, print};
        TFContasRecebidas received(session);
        EXPECT_FALSE(received.Historico1->isEnabled());
        EXPECT_TRUE(received.Historico1->toolTip().contains(QStringLiteral("velmora-admin upgrade")));
        received.Historico1Click();
        EXPECT_TRUE(dlg.texts().isEmpty());
        old.CommitAll();
    }
    QFile::remove(path);
}

} // namespace
