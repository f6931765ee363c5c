// The received accounts over a real database: the period and the searches,
// the reversal under the right "USUARIOS", its own transaction, and a
// receipt changed at another workstation.

#include "ReceivablesFixture.h"

#include "receivables/ReceivablesTexts.h"
#include "receivables/ReceivedList.h"
#include "receivables/UContasRecebidas.h"

#include "DbAdmin.h"
#include "admin/UAccess.h"
#include "receivables/CashBook.h"
#include "widgets/DbEditors.h"
#include "widgets/EditMask.h"

#include <QTest>
#include <algorithm>

namespace {

using receivables::test::ReceivablesFixture;

// Each test gets a fixture that adds three helpers on top of ReceivablesFixture: one seeds
// received instalments, one reads a window's list column by column, and one sets the period. Dates
// are computed from `today`, so the tests do not depend on the calendar.
class Received : public ReceivablesFixture
{
protected:
    // An instalment received on `day` (a receipt dated that day) for `paid`.
    int receivedOn(int contrato, const QDate &day, double paid, double valor = 100)
    {
        // The instalment falls due three days before `day`, and its amount is passed as text.
        // SPRECEBEPARCELA then receives it for `paid`. The UPDATE moves the receipt's DATA to
        // `day`, so the test decides when the receipt happened, whatever date the procedure wrote.
        const int key = seedInstalmentRaw(contrato, day.addDays(-3), QString::number(valor));
        fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, %2)").arg(key).arg(paid));
        // This matches every receipt of the instalment. Each key here is received only once
        // through this helper, so it touches just the receipt made above.
        fdb.exec(QStringLiteral("UPDATE RECEBIMENTOS SET DATA = '%1' WHERE CODPARCELACONTRATO = %2")
                         .arg(day.toString(Qt::ISODate))
                         .arg(key));
        // The commit makes the seeded rows visible to the window and the console, which read
        // outside fdb's pending work.
        fdb.commit();
        return key;
    }
    // Reads one field of every row of the window's QContasRecebidas, in list order and as strings.
    // For example, a double 80 becomes "80".
    QStringList column(TFContasRecebidas &w, const QString &field)
    {
        QStringList out;
        sql::Query &q = w.list().QContasRecebidas;
        const int n = q.recordCount();
        // The field index is looked up once and reused for every row.
        const int fi = q.fieldByName(field).index();
        for (int row = 0; row < n; ++row)
            out << q.valueAt(row, fi).toString();
        return out;
    }
    // Both dates go in as masked text, as a user would type them. ShowPeriod then reads the list
    // again, or reports an invalid date and leaves the list as it was.
    void period(TFContasRecebidas &w, const QString &from, const QString &to)
    {
        w.EdDataI->setText(from);
        w.EdDataF->setText(to);
        w.ShowPeriod();
    }
    // Every test date is derived from this one value, captured when the fixture is built.
    const QDate today = QDate::currentDate();
};

TEST_F(Received, OpensOnTheReceiptsOfTheDayAndSearchesWithinThePeriod)
{
    const auto jose = seedClient(QStringLiteral("JOSE DA SILVA"), 1001);
    const auto maria = seedClient(QStringLiteral("MARIA D'AJUDA"), 1002);
    // There are three receipts: Jose's today, Maria's yesterday, and Maria's 40 days ago. Only the
    // first falls in the window's opening period of today to today.
    const int todayKey = receivedOn(jose.contrato, today, 80);
    const int yesterday = receivedOn(maria.contrato, today.addDays(-1), 50);
    receivedOn(maria.contrato, today.addDays(-40), 60);

    TFContasRecebidas w(session);
    // The window opens with both edits set to today in the masked date format.
    EXPECT_EQ(w.EdDataI->text(), FormatMaskedDate(today));
    EXPECT_EQ(w.EdDataF->text(), FormatMaskedDate(today));
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(todayKey)});
    EXPECT_EQ(column(w, QStringLiteral("VALORPAGO")), QStringList {QStringLiteral("80")});

    // A ten-day period takes in yesterday and today but not the receipt from 40 days ago.
    const QString from = FormatMaskedDate(today.addDays(-10)), to = FormatMaskedDate(today);
    period(w, from, to);
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")),
              (QStringList {QString::number(yesterday), QString::number(todayKey)})); // ordered by DATA

    // The search is lower case and includes a quote. It still finds "MARIA D'AJUDA", and only her
    // receipt from yesterday: her older one stays out because the search is limited to the period.
    dlg.answerInput(QStringLiteral("maria d'"));
    w.BtnPorNomeClick();
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(yesterday)});
    // An empty answer brings back the whole period, so both rows return.
    dlg.answerInput(QString());
    w.BtnPorNomeClick();
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")).size(), 2);
    dlg.answerInput(QStringLiteral("1001"));
    w.ContractNumberSearch();
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(todayKey)});
    dlg.answerInput(QStringLiteral("10'01"));
    w.ContractNumberSearch();
    EXPECT_TRUE(column(w, QStringLiteral("CODPARCELACONTRATO")).isEmpty());
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty());

    // The first date after the last: nothing. A date that is no date: told, the list stays.
    period(w, to, from);
    EXPECT_TRUE(column(w, QStringLiteral("CODPARCELACONTRATO")).isEmpty());
    // The valid period is restored first, so the two rows can be seen to survive the invalid date
    // that follows.
    period(w, from, to);
    period(w, QStringLiteral("31/02/2026"), to);
    EXPECT_EQ(dlg.texts().last(), QStringLiteral("Data inicial inválida: '31/02/2026' não é uma data válida."));
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")).size(), 2);
}

TEST_F(Received, ReversalRoundTripKeepsTheHistory)
{
    const auto jose = seedClient(QStringLiteral("JOSE"), 1001);
    const int key = receivedOn(jose.contrato, today, 80);
    // A change of the console's transaction is pending: the reversal does not commit it.
    receivables::CashBook(dm).begin(receivables::CashKind::Entry);
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(10.0);
    dm.QMovCx.post();

    TFContasRecebidas w(session);
    ASSERT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(key)});
    w.Extornar1Click();
    EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString(); // no question asked
    EXPECT_TRUE(column(w, QStringLiteral("CODPARCELACONTRATO")).isEmpty());
    // The instalment is back to unpaid in committed data. The receipt is not deleted: it stays,
    // marked with DATAEXTORNO, and that is the history kept.
    EXPECT_EQ(committed(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(key))
                      .toString(),
              QStringLiteral("N"));
    EXPECT_EQ(committedCount(QStringLiteral("RECEBIMENTOS"),
                             QStringLiteral("CODPARCELACONTRATO = %1 AND DATAEXTORNO IS NOT NULL").arg(key)),
              1);
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("1=1")), 0); // still pending
    // The pending cash change is discarded, so it does not reach the console opened next.
    dm.TsCadastros.rollbackRetaining();

    // The console lists it again.
    openFromMenu();
    // The reversed instalment is open again, so the receivables console lists it.
    EXPECT_TRUE(listColumn(QStringLiteral("CODPARCELACONTRATO")).contains(QString::number(key)));

    // On an empty list nothing is run.
    w.Extornar1Click();
    EXPECT_TRUE(dlg.texts().isEmpty());
}

TEST_F(Received, ReversingNeedsTheRightUsuarios)
{
    const auto jose = seedClient(QStringLiteral("JOSE"), 1001);
    const int key = receivedOn(jose.contrato, today, 80);
    const int user = dbadmin::addUser(fdb.path(), QStringLiteral("CAIXA"), QStringLiteral("123"), false);
    fdb.exec(QStringLiteral("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) "
                            "VALUES (GEN_ID(GEN_ACESSO, 1), %1, 'CONTAS RECEBIDAS', 'S')")
                     .arg(user));
    fdb.commit();
    dm.OpenLoggedUser(QStringLiteral("CAIXA"));
    // The access hook is replaced with admin::CheckAccess over dm, so the real ACESSO rows of the
    // logged-in user decide.
    access = [this](const QString &name) { return admin::CheckAccess(dm, name); };
    ASSERT_TRUE(session.CheckAccess(QStringLiteral("CONTAS RECEBIDAS")));

    TFContasRecebidas w(session);
    w.Extornar1Click();
    // A denied reversal shows only "Acesso negado", keeps the row listed and writes no
    // DATAEXTORNO.
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Acesso negado")});
    EXPECT_EQ(column(w, QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(key)});
    EXPECT_EQ(committedCount(QStringLiteral("RECEBIMENTOS"), QStringLiteral("DATAEXTORNO IS NOT NULL")), 0);

    // Allowed "USUARIOS" by the administrator: the next attempt reverses.
    fdb.exec(QStringLiteral("UPDATE ACESSO SET STATUS = 'S' WHERE CODUSUARIO = %1 AND DESCRICAO = 'USUARIOS'")
                     .arg(user));
    fdb.commit();
    dlg.clear();
    w.Extornar1Click();
    EXPECT_TRUE(dlg.texts().isEmpty());
    EXPECT_EQ(committedCount(QStringLiteral("RECEBIMENTOS"), QStringLiteral("DATAEXTORNO IS NOT NULL")), 1);
}

TEST_F(Received, AReceiptChangedElsewhereIsNotReversed)
{
    const auto jose = seedClient(QStringLiteral("JOSE"), 1001);
    // Two receipts on the same contract give two different instalment keys to make stale.
    const int reversedThere = receivedOn(jose.contrato, today, 80);
    const int receivedAgain = receivedOn(jose.contrato, today, 70);
    // Two windows whose lists are read now.
    TFContasRecebidas first(session), second(session);
    // Then another workstation reverses one, and reverses and receives the other again for another amount.
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPEXTORNAREBTO(%1)").arg(reversedThere));
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPEXTORNAREBTO(%1)").arg(receivedAgain));
    // After this call, receivedAgain has a reversed receipt for 70 and a current one for 75.
    // reversedThere has only a reversed receipt.
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 75)").arg(receivedAgain));
    fdb.commit();

    // Each window is pointed at a different stale row. The first window takes the receipt that was
    // only reversed, and the second takes the one received again.
    const std::pair<TFContasRecebidas *, int> stale[] = {{&first, reversedThere}, {&second, receivedAgain}};
    for (const auto &[w, key] : stale) {
        SCOPED_TRACE(key);
        // The cursor is moved to the stale row so that Extornar1Click acts on it.
        ASSERT_TRUE(w->list().QContasRecebidas.locate(QStringLiteral("CODPARCELACONTRATO"), key));
        dlg.clear();
        w->Extornar1Click();
        // Each stale click shows only the changed-elsewhere message and reverses nothing.
        EXPECT_EQ(dlg.texts(), QStringList {receivables::kChangedAtAnotherWorkstation});
        // Read again: the reversed one is gone, the one received again shows its new amount.
        EXPECT_EQ(column(*w, QStringLiteral("VALORPAGO")), QStringList {QStringLiteral("75")});
    }
    // The receipt made again elsewhere is still the current one.
    EXPECT_EQ(committed(QStringLiteral("SELECT VALORPAGO FROM RECEBIMENTOS WHERE DATAEXTORNO IS NULL AND "
                                       "CODPARCELACONTRATO = %1")
                                .arg(receivedAgain))
                      .toDouble(),
              75.0);
    // The instalment reversed elsewhere stays unpaid. The stale click did not receive or reverse
    // it again.
    EXPECT_EQ(committed(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1")
                                .arg(reversedThere))
                      .toString(),
              QStringLiteral("N"));
}

// The list reads the receipts from the tables so that its first screen comes
// at once; row for row it must be what SPCONTASRECEBIDAS gives.
TEST_F(Received, TheListHoldsTheRowsOfTheProcedureForEverySearch)
{
    const auto ana = seedClient(QStringLiteral("ANA D'ÁVILA"), 1001);
    const auto bia = seedClient(QStringLiteral("BIA"), 1002);
    const auto ivo = seedClient(QStringLiteral("IVO INATIVO"), 1003, QStringLiteral("I"));
    // The amount due is 80.2549 and 80.25 is paid, which tests rounding in the comparison with the
    // procedure.
    receivedOn(ana.contrato, QDate(2026, 3, 10), 80.25, 80.2549);
    receivedOn(ana.contrato, QDate(2026, 3, 31), 10);
    receivedOn(ana.contrato, QDate(2026, 4, 1), 30); // after the period
    receivedOn(ana.contrato, QDate(2026, 2, 28), 5); // before it
    receivedOn(bia.contrato, QDate(2026, 3, 10), 40.04);
    receivedOn(ivo.contrato, QDate(2026, 3, 20), 999);
    // This receipt dated 15 March is reversed next. Received again and dated 16 March, it should
    // appear once, as 16 March, in the period.
    const int reversed = receivedOn(bia.contrato, QDate(2026, 3, 15), 12);
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPEXTORNAREBTO(%1)").arg(reversed));
    // Received again after the reversal: only this receipt counts.
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 13)").arg(reversed));
    // DATAEXTORNO IS NULL makes this UPDATE touch only the new receipt. The reversed one keeps 15
    // March.
    fdb.exec(QStringLiteral("UPDATE RECEBIMENTOS SET DATA = '2026-03-16' WHERE CODPARCELACONTRATO = %1 AND "
                            "DATAEXTORNO IS NULL")
                     .arg(reversed));
    // A receipt of an instalment whose contract lost its client.
    const int orphan = receivedOn(bia.contrato, QDate(2026, 3, 11), 7);
    // This clears the client of Bia's whole contract. All three of its receipts in March (10, 11
    // and 16) therefore have no client, yet the period still counts six rows and contract 1002
    // still three.
    fdb.exec(QStringLiteral("UPDATE CONTRATOS SET CODPESSOA = NULL WHERE CODCONTRATO = %1").arg(bia.contrato));
    fdb.commit();
    Q_UNUSED(orphan);

    // Each case pairs a search condition with the number of rows it must give for 1 to 31 March.
    struct Case
    {
        const char *what;
        receivables::Condition condition;
        int rows;
    };
    // Six rows in the period: Ana on 10 and 31 March, Ivo on 20 March, and Bia's 10, 11 and 16
    // March. The spaces around " 1002 " do not stop the match, and the inactive client's contract
    // is still listed.
    const Case cases[] = {
            {"the period", {}, 6},
            {"a name with a quote and an accent", receivables::received::ofName(QStringLiteral("ana d'á")), 2},
            {"a name of no row", receivables::received::ofName(QStringLiteral("Zé")), 0},
            {"a contract number", receivables::received::ofContractNumber(QStringLiteral(" 1002 ")), 3},
            {"an inactive client's contract", receivables::received::ofContractNumber(QStringLiteral("1003")), 1},
    };
    // The parts of each receipt come after the procedure's columns: checked
    // to add up to the amount paid (a receipt of before is all principal),
    // then left out of the comparison.
    const QStringList parts {"VALORPRINCIPAL", "VALORMULTA", "VALORJUROS", "VALORDESCONTO", "VALORDISPENSA"};
    // Flattens each row into "FIELD=value;…", leaving out the receipt parts, so rows from the list
    // and from the procedure can be compared as strings. The loop leaves the query at eof.
    auto rowsOf = [&parts](sql::Query &q) {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                if (!parts.contains(q.field(i).fieldName()))
                    cells << q.field(i).fieldName() + QLatin1Char('=') + q.field(i).value().toString();
            // The sum check runs only on a query that has VALORPRINCIPAL. Discount and waiver are
            // left out of the sum: only principal, fine and interest must equal VALORPAGO.
            if (q.findField(QStringLiteral("VALORPRINCIPAL"))) {
                const money::Held paid = money::heldOrZero(q.fieldByName(QStringLiteral("VALORPAGO")).value());
                money::Held sum = 0;
                for (const char *part : {"VALORPRINCIPAL", "VALORMULTA", "VALORJUROS"})
                    sum += money::heldOrZero(q.fieldByName(QString::fromLatin1(part)).value());
                EXPECT_EQ(sum, paid) << cells.join(QLatin1Char(';')).toStdString();
            }
            out << cells.join(QLatin1Char(';'));
        }
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh ReceivedList is built on dm for each case, so no search carries over into the
        // next case.
        receivables::ReceivedList list(dm);
        // show reports no problem for these two valid dates.
        ASSERT_FALSE(list.show(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"), c.condition));
        QStringList shown = rowsOf(list.QContasRecebidas);
        QStringList dates;
        // DATA is cut out of each flattened row: the text after "DATA=" up to the next ';'.
        for (const QString &row : shown)
            dates << row.section(QStringLiteral("DATA="), 1).section(QLatin1Char(';'), 0, 0);
        QStringList inOrder = dates;
        // Sorting a copy by parsed ISO date and comparing it with the original checks that the
        // list comes in non-decreasing DATA order.
        std::sort(inOrder.begin(), inOrder.end(), [](const QString &a, const QString &b) {
            return QDate::fromString(a, Qt::ISODate) < QDate::fromString(b, Qt::ISODate);
        });
        EXPECT_EQ(dates, inOrder) << "ordered by DATA";

        // The procedure runs on the same database and transaction as the list. It gets the case's
        // condition line appended and its parameters bound by setParams.
        sql::Query proc(dm.Db, dm.Ts);
        proc.setSql(QStringList {QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS('2026-03-01', '2026-03-31')"),
                                 c.condition.line});
        receivables::setParams(proc, c.condition);
        proc.open();
        QStringList expected = rowsOf(proc);
        proc.close();
        EXPECT_EQ(shown.size(), c.rows);
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(Received, PrintingNamesItsList)
{
    TFContasRecebidas w(session);
    // With no print hook installed, the click only tells the user that printing is not available.
    w.BitBtn1Click();
    EXPECT_EQ(dlg.texts(), QStringList {receivables::kPrintingNotAvailable});
    QString type, pipeline;
    sql::DataSource *source = nullptr;
    // The hook records what the window passes, so the test can check that it prints its own data
    // source with the list type and the person pipeline.
    searchPrint = [&](QWidget *, sql::DataSource *s, const QString &t, const QString &person) {
        source = s;
        type = t;
        pipeline = person;
    };
    w.BitBtn1Click();
    EXPECT_EQ(source, &w.list().DsContasRecebidas);
    EXPECT_EQ(type, QStringLiteral("CONTAS_RECEBIDAS"));
    EXPECT_EQ(pipeline, QStringLiteral("DADOS_PESSOA"));
}

} // namespace
