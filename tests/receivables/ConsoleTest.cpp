// The receivables console over a real database: the list and its total,
// receiving, removing an open cash entry, the filters and the order list.

#include "ReceivablesFixture.h"

#include "receivables/ReceivablesTexts.h"
#include "receivables/UContasReceber.h"
#include "receivables/UPeriodo.h"
#include "receivables/UPesqAgrupPeriodo.h"
#include "receivables/UReceberParcela.h"

#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "platform/IniFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTest>

#include <algorithm>

namespace {

using receivables::Condition;
using receivables::OrderKeys;
using receivables::Period;
using receivables::test::onModal;
using receivables::test::ReceivablesFixture;

class Console : public ReceivablesFixture
{
protected:
    std::unique_ptr<TFContasReceber> console(const Condition &shown)
    {
        auto c = std::make_unique<TFContasReceber>(session, shown);
        c->askAmount = [this](money::Held due) -> std::optional<money::Held> {
            dueAsked << due;
            if (amounts.isEmpty()) return std::nullopt;
            return amounts.takeFirst();
        };
        c->show();
        QApplication::setActiveWindow(c.get());
        QApplication::processEvents();
        return c;
    }
    // Moves the list to the row of this key: an instalment, or with `cash` a
    // cash-book row (their keys come from different generators).
    void select(int key, bool cash = false)
    {
        sql::Query &q = dm.QContasReceber;
        const int n = q.recordCount();
        for (int row = 0; row < n; ++row) {
            q.setRecNo(row);
            if (q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger() == key &&
                q.fieldByName(QStringLiteral("CODPESSOA")).isNull() == cash)
                return;
        }
        ADD_FAILURE() << "no row " << key;
    }
    // A key typed where the focus is, as the user would.
    void type(QWidget *window, Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target && target->window() == window ? target : window, key);
    }

    QList<money::Held> amounts; // what the value dialog answers, in turn
    QList<money::Held> dueAsked; // what it was shown
    QStringList offeredTexts; // what the program's own dialog offered
    const QDate today = QDate::currentDate();
};

TEST_F(Console, OpensOnWhatIsDueUpToTodayWithItsTotal)
{
    const auto ana = seedClient(QStringLiteral("Ana Souza"), 1001);
    const auto ivo = seedClient(QStringLiteral("Ivo Inativo"), 1002, QStringLiteral("I"));
    const int a1 = seedInstalmentRaw(ana.contrato, today.addDays(-40), "100.10");
    const int a2 = seedInstalmentRaw(ana.contrato, today.addDays(-10), "36.2603");
    const int a3 = seedInstalmentRaw(ana.contrato, today, "10.0025", "NULL");
    seedInstalment(ana.contrato, today.addDays(-70), 50, true); // received
    seedInstalmentRaw(ana.contrato, today.addDays(20), "70"); // not due yet
    seedInstalmentRaw(ivo.contrato, today.addDays(-5), "999"); // inactive client
    const int cash = seedCashRow(today.addDays(-3), "1.0025", QStringLiteral("Aluguel da sala"), false);
    seedCashRow(today.addDays(-3), "500", QStringLiteral("Entrada"), true);

    auto c = console(openFromMenu());
    QStringList keys = listColumn(QStringLiteral("CODPARCELACONTRATO"));
    keys.sort();
    QStringList expected;
    for (int k : {a1, a2, a3, cash})
        expected << QString::number(k);
    expected.sort();
    EXPECT_EQ(keys, expected);
    // 100,10 + 36,2603 + 10,0025 + 1,0025 = 147,3653, each addition held at four decimals.
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("147,37"));
    EXPECT_EQ(dm.QContasReceber.recNo(), 0); // the total leaves the row where it was
    EXPECT_EQ(c->DBGrid1->currentRow(), 0);
    EXPECT_EQ(c->orderKeys().keys(), OrderKeys::initial());
    EXPECT_EQ(c->LbOrdem->count(), 5);
    EXPECT_EQ(c->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cód Cliente"));
    EXPECT_EQ(c->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Vencimento"));
    EXPECT_EQ(c->DBGrid1->model()->data(c->DBGrid1->model()->index(0, 2), Qt::TextAlignmentRole).value<int>() &
                      Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(Console, TotalOfTiesShownAsACalculatorDoes)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1);
    seedInstalmentRaw(ana.contrato, today.addDays(-2), "10.0025");
    seedInstalmentRaw(ana.contrato, today.addDays(-1), "0.0025");
    auto c = console(openFromMenu());
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("10,01")); // 10,0050 held
}

// Held values whose rounding is a tie at four decimals, others that are not,
// nulls and values at or below zero (instalments without a value).
const char *const kHeldCases[] = {"0.00015", "0.00025", "1.23445",  "1.23455",  "2.00005",    "10.005",
                                  "10.015",  "36.2603", "0.1",      "0.2",      "1234.56785", "99999.99995",
                                  "NULL",    "0",       "-0.00015", "-5.00005", "466.67",     "0.30000000000000004",
                                  "7.77",    "0.0025"};

TEST_F(Console, TotalIsSummedInTheDatabaseAsTheRowsAreAndFetchesNoMoreRows)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const auto bia = seedClient(QStringLiteral("Bia"), 1002);
    int n = 0;
    for (int round = 0; round < 20; ++round)
        for (const char *v : kHeldCases) {
            seedInstalmentRaw((n % 2 ? ana : bia).contrato, today.addDays(-1 - n % 300), QString::fromLatin1(v));
            ++n;
        }
    const int instalments = n;
    // Money in below a centavo is refused by the cash book itself: those cases are the instalments' only.
    for (const char *v : kHeldCases) {
        const QString value = QString::fromLatin1(v);
        if (value != QLatin1String("NULL") && value.toDouble() < 0.01) continue;
        seedCashRow(today.addDays(-2), value, QStringLiteral("Caixa"), false);
        ++n;
    }

    auto c = console(openFromMenu());
    sql::Query &list = dm.QContasReceber;
    EXPECT_LT(list.fetchedCount(), n); // the rest waits for the scroll
    EXPECT_EQ(list.recNo(), 0);

    // The rows, each held and added, as they were summed on screen before.
    const auto rowSum = [&](const Condition &condition, int *count) {
        sql::Query rows(dm.Db, dm.TsCadastros);
        rows.setSql(list.sql());
        receivables::setParams(rows, condition);
        rows.open();
        money::Held sum = 0;
        *count = 0;
        for (; !rows.eof(); rows.next(), ++*count)
            if (!rows.fieldByName(QStringLiteral("VALOR")).isNull())
                sum += money::held(rows.fieldByName(QStringLiteral("VALOR")).asDouble()).value();
        rows.close();
        return sum;
    };
    int count = 0;
    const money::Held sum = rowSum(receivables::open::dueUpToToday(), &count);
    EXPECT_EQ(count, n);
    EXPECT_EQ(receivables::ReceivablesList(dm).total(), sum);
    EXPECT_EQ(c->LbTotal->text(), money::display(sum));
    EXPECT_EQ(list.recNo(), 0);
    EXPECT_LT(list.fetchedCount(), n);

    // A filter's condition, parameters and order: the total is of its rows.
    const Condition ofAna = receivables::open::ofName(QStringLiteral("Ana"));
    receivables::ReceivablesList::open(dm, ofAna, OrderKeys().clause());
    const money::Held anaSum = rowSum(ofAna, &count);
    EXPECT_EQ(count, instalments / 2);
    EXPECT_NE(anaSum, sum);
    EXPECT_EQ(receivables::ReceivablesList(dm).total(), anaSum);
}

// Each filter's total against its own rows: instalments open, received, paid
// as NULL, without a value, of an inactive client or of a client without a
// city; cash entries open and paid, one named as a client is.
TEST_F(Console, TotalOfEachFilterIsTheSumOfItsRows)
{
    const auto ana = seedClient(QStringLiteral("Ana d'Ávila"), 1001);
    const auto bia = seedClient(QStringLiteral("Bia"), 1002);
    const auto ivo = seedClient(QStringLiteral("Ivo Inativo"), 1003, QStringLiteral("I"));
    const int city = fdb.scalar(QStringLiteral("SELECT MIN(CODCIDADE) FROM CIDADES")).toInt();
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET CODCIDADE = %1, BAIRRO = 'Centro' WHERE CODPESSOA IN (%2, %3)")
                     .arg(city)
                     .arg(ana.cod)
                     .arg(ivo.cod));
    fdb.commit();
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    seedInstalmentRaw(ana.contrato, QDate(2026, 3, 10), "10.0025");
    seedInstalmentRaw(ana.contrato, QDate(2026, 3, 31), "20.005", QStringLiteral("NULL"));
    seedInstalmentRaw(ana.contrato, QDate(2026, 4, 1), "30.5");
    seedInstalmentRaw(ana.contrato, QDate(2026, 2, 28), "0.0025");
    seedInstalmentRaw(ana.contrato, QDate(2026, 3, 12), "NULL");
    seedInstalment(ana.contrato, QDate(2026, 3, 15), 55, true);
    seedInstalmentRaw(bia.contrato, QDate(2026, 3, 20), "40.04");
    seedInstalmentRaw(bia.contrato, today.addDays(10), "7.77");
    seedInstalmentRaw(ivo.contrato, QDate(2026, 3, 20), "999");
    seedCashRow(QDate(2026, 3, 5), "1.0025", QStringLiteral("Ana d'Ávila, troco"), false);
    seedCashRow(QDate(2026, 3, 6), "500", QStringLiteral("Ana d'Ávila, entrada"), true);
    seedCashRow(QDate(2026, 4, 2), "2.50", QStringLiteral("Aluguel"), false);

    struct Case
    {
        const char *what;
        Condition condition;
        int rows;
    };
    const Case cases[] = {
            {"due up to today", receivables::open::dueUpToToday(), 8},
            {"month", receivables::open::ofMonth(3, 2026), 5},
            {"period", receivables::open::ofPeriod(from, to), 5},
            {"name", receivables::open::ofName(QStringLiteral("ana d'á")), 6},
            {"name of no row", receivables::open::ofName(QStringLiteral("Zé")), 0},
            {"city", receivables::open::ofCity(city), 5},
            {"city and period", receivables::open::ofCityAndPeriod(city, from, to), 3},
            {"contract number", receivables::open::ofContractNumber(1002), 2},
            {"contract of an inactive client", receivables::open::ofContractNumber(1003), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        receivables::ReceivablesList::open(dm, c.condition, OrderKeys().clause());
        sql::Query rows(dm.Db, dm.TsCadastros);
        rows.setSql(dm.QContasReceber.sql());
        receivables::setParams(rows, c.condition);
        rows.open();
        money::Held sum = 0;
        int count = 0;
        for (; !rows.eof(); rows.next(), ++count)
            if (!rows.fieldByName(QStringLiteral("VALOR")).isNull())
                sum += money::held(rows.fieldByName(QStringLiteral("VALOR")).asDouble()).value();
        rows.close();
        EXPECT_EQ(count, c.rows);
        EXPECT_EQ(receivables::ReceivablesList(dm).total(), sum);
    }
}

TEST_F(Console, HeldUnitsInSqlFollowTheMoneyRoutine)
{
    sql::Query q(fdb.db(), fdb.tr());
    q.setSql(QStringLiteral("SELECT %1 FROM RDB$DATABASE")
                     .arg(receivables::heldUnitsSql(QStringLiteral("CAST(:V AS DOUBLE PRECISION)"))));
    QStringList texts;
    for (const char *v : kHeldCases)
        if (qstrcmp(v, "NULL") != 0) texts << QString::fromLatin1(v);
    // Ties of four decimals from 0 to 30 (every 37th), both signs, and large ones.
    for (int k = 0; k < 300000; k += 37) {
        const QString tie = QStringLiteral("%1.%2").arg(k / 10000).arg(k % 10000, 4, 10, QLatin1Char('0')) + u'5';
        texts << tie << QStringLiteral("-") + tie;
    }
    for (qint64 k = 100000000; k < 100000000000LL; k = k * 3 + 7)
        texts << QStringLiteral("%1.%2").arg(k / 10000).arg(k % 10000, 4, 10, QLatin1Char('0')) + u'5';
    for (const QString &text : texts) {
        const double v = text.toDouble();
        q.close();
        q.paramByName(QStringLiteral("V")).setValue(v);
        q.open();
        ASSERT_EQ(q.field(0).asLargeInt(), money::held(v).value()) << text.toStdString();
    }
    q.close();
    q.paramByName(QStringLiteral("V")).setValue(QVariant());
    q.open();
    EXPECT_TRUE(q.field(0).isNull());
}

TEST_F(Console, EmptyListShowsZeroAndReceivesNothing)
{
    auto c = console(openFromMenu());
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("0,00"));
    c->DBGrid1->setFocus();
    QTest::keyClick(c->DBGrid1, Qt::Key_Return);
    EXPECT_TRUE(dueAsked.isEmpty()); // Enter does nothing on an empty list
    amounts << 50000;
    c->BtnReceberClick(); // the button still asks, with 0
    EXPECT_EQ(dueAsked, QList<money::Held> {0});
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Conta não encontrada")});
}

TEST_F(Console, ReceivesAnInstalmentForAnyAmount)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-5), "36.2603");
    const int other = seedInstalmentRaw(ana.contrato, today.addDays(-4), "20");
    auto c = console(openFromMenu());
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("56,26"));
    select(key);
    amounts << 305000; // 30,50 instead of 36,2603
    c->BtnReceberClick();
    EXPECT_EQ(dueAsked, QList<money::Held> {362603});
    EXPECT_TRUE(dlg.texts().isEmpty());
    // Committed: another workstation sees the receipt of today with the amount received.
    EXPECT_EQ(committed(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(key))
                      .toString(),
              QStringLiteral("S"));
    EXPECT_EQ(committed(QStringLiteral("SELECT VALORPAGO FROM SPCONTASRECEBIDAS(CURRENT_DATE, CURRENT_DATE) "
                                       "WHERE CODPARCELACONTRATO = %1")
                                .arg(key))
                      .toDouble(),
              30.5);
    // The list was read again without it.
    EXPECT_EQ(listColumn(QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(other)});
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("20,00"));
}

TEST_F(Console, AReceiptBelowOneCentavoIsRefused)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-5), "40");
    const int entry = seedCashRow(today.addDays(-1), "80", QStringLiteral("Consulta avulsa"), false);
    auto c = console(openFromMenu());
    for (const bool cash : {false, true}) {
        for (const money::Held amount : {money::Held(10), money::Held(0), money::Held(-10000)}) {
            SCOPED_TRACE(std::string(cash ? "cash " : "instalment ") + std::to_string(amount));
            select(cash ? entry : key, cash);
            dlg.clear();
            amounts << amount;
            c->BtnReceberClick();
            EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Valor inválido")});
        }
    }
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"), QStringLiteral("PAGO = 'S'")), 0);
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("PAGO = 'S'")), 0);
    EXPECT_EQ(committedCount(QStringLiteral("RECEBIMENTOS"), QStringLiteral("1 = 1")), 0);
}

TEST_F(Console, ReceivedMoneyIsKeptToTheCentavoAndTheInstalmentKeepsItsValue)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-5), "36.2603");
    const int tie = seedInstalmentRaw(ana.contrato, today.addDays(-4), "2.675");
    const int entry = seedCashRow(today.addDays(-1), "80.1250", QStringLiteral("Consulta avulsa"), false);
    auto c = console(openFromMenu());
    c->askAmount = [&](money::Held due) -> std::optional<money::Held> {
        TFReceberParcela &f = session.FReceberParcela();
        f.setValue(due, dm.QContasReceber.fieldByName(QStringLiteral("CODPESSOA")).isNull());
        dueAsked << due;
        QString offered;
        onModal([&](QWidget *) {
            offered = f.EdValor->text();
            QTest::keyClick(f.EdValor, Qt::Key_Return);
        });
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        offeredTexts << offered;
        return f.value();
    };
    select(key);
    c->BtnReceberClick();
    select(tie);
    c->BtnReceberClick();
    select(entry, true);
    c->BtnReceberClick();
    EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString(); // the amount due: no question
    // Offered rounded as shown, and recorded as offered.
    EXPECT_EQ(offeredTexts, (QStringList {QStringLiteral("36,26"), QStringLiteral("2,68"), QStringLiteral("80,13")}));
    const QString paid = QStringLiteral("SELECT VALORPAGO FROM RECEBIMENTOS WHERE CODPARCELACONTRATO = %1");
    EXPECT_EQ(committed(paid.arg(key)).toDouble(), 36.26);
    EXPECT_EQ(committed(paid.arg(tie)).toDouble(), 2.68);
    EXPECT_EQ(committed(QStringLiteral("SELECT VALOR FROM MOVCAIXADIA WHERE CODMOVCX = %1").arg(entry)).toDouble(),
              80.13);
    // The valued instalment keeps its four decimals.
    EXPECT_EQ(committedValue(key), 362603);

    // A caller handing four decimals still records centavos.
    const int more = seedInstalmentRaw(ana.contrato, today.addDays(-3), "10");
    c->Reload();
    select(more);
    EXPECT_EQ(receivables::ReceivablesList(dm).receive(receivables::ReceivablesList(dm).current(), 100049),
              receivables::ReceivablesList::Outcome::Done);
    EXPECT_EQ(committed(paid.arg(more)).toDouble(), 10);
}

TEST_F(Console, AnAmountOtherThanTheAmountDueIsConfirmedFirst)
{
    TFReceberParcela &f = session.FReceberParcela();
    struct Case
    {
        const char *typed;
        bool cash;
        bool yes;
        QStringList said; // parts of the question; empty: no question
        std::optional<money::Held> taken;
    };
    const Case cases[] = {
            {"151,80", false, true, {}, 1518000},
            {"15.180,00",
             false,
             false,
             {"MAIOR", "R$ 151,80", "cento e cinquenta e um reais e oitenta centavos", "R$ 15.180,00",
              "quinze mil cento e oitenta reais"},
             std::nullopt},
            {"15.180,00", false, true, {"MAIOR", "R$ 15.180,00"}, 151800000},
            {"100", false, true, {"MENOR", "R$ 100,00 (cem reais)", "A parcela será encerrada", "R$ 51,80"}, 1000000},
            {"100", true, true, {"MENOR", "A conta será encerrada"}, 1000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.yes ? " yes" : " no") + (c.cash ? " cash" : ""));
        dlg.clear();
        f.setValue(1518000, c.cash); // 151,80 due
        if (c.yes)
            dlg.answerYes();
        else
            dlg.answerNo();
        bool stayed = false;
        onModal([&](QWidget *) {
            EXPECT_EQ(f.EdValor->text(), QStringLiteral("151,80"));
            f.EdValor->selectAll();
            QTest::keyClicks(f.EdValor, QString::fromLatin1(c.typed));
            QTest::keyClick(f.EdValor, Qt::Key_Return);
            stayed = f.isVisible();
            if (stayed) QTest::keyClick(f.EdValor, Qt::Key_Escape);
        });
        const bool accepted = f.exec() == QDialog::Accepted;
        if (c.said.isEmpty()) {
            EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString();
            dlg.clear(); // the unused answer
        } else {
            ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo).size(), 1);
            const QString q = dlg.texts(ScriptedDialogs::Kind::YesNo).first();
            for (const QString &part : c.said)
                EXPECT_TRUE(q.contains(part)) << part.toStdString() << " in " << q.toStdString();
        }
        EXPECT_EQ(accepted, c.taken.has_value());
        EXPECT_EQ(stayed, !c.taken.has_value()) << "No keeps the dialog open";
        if (c.taken) {
            EXPECT_EQ(f.value(), c.taken);
        }
    }
}

TEST_F(Console, AfterAReceiptTheRowAfterItIsCurrent)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const auto bia = seedClient(QStringLiteral("Bia"), 1002);
    const auto caio = seedClient(QStringLiteral("Caio"), 1003);
    const int a = seedInstalmentRaw(ana.contrato, today.addDays(-5), "10");
    const int b = seedInstalmentRaw(bia.contrato, today.addDays(-5), "20");
    const int b2 = seedInstalmentRaw(bia.contrato, today.addDays(-4), "25");
    const int cc = seedInstalmentRaw(caio.contrato, today.addDays(-5), "30");
    auto c = console(openFromMenu());
    ASSERT_EQ(listColumn(QStringLiteral("CODPARCELACONTRATO")),
              (QStringList {QString::number(a), QString::number(b), QString::number(b2), QString::number(cc)}));
    const auto currentKey = [&] {
        return dm.QContasReceber.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger();
    };

    select(a); // the first row
    amounts << 100000;
    c->BtnReceberClick();
    EXPECT_EQ(currentKey(), b);
    EXPECT_EQ(c->DBGrid1->currentIndex().row(), 0);

    select(b2); // a row in the middle
    amounts << 250000;
    c->BtnReceberClick();
    EXPECT_EQ(currentKey(), cc);
    EXPECT_EQ(c->DBGrid1->currentIndex().row(), 1);

    amounts << 300000; // the last row: the one before it
    c->BtnReceberClick();
    EXPECT_EQ(currentKey(), b);
    EXPECT_EQ(dm.QContasReceber.recNo(), 0);
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("20,00"));

    // The next Enter acts on that row.
    amounts << 200000;
    c->DBGrid1->setFocus();
    QTest::keyClick(c->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(dueAsked.last(), 200000);
}

TEST_F(Console, EnterAndDoubleClickReceiveAndTheRightIsAsked)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-5), "40");
    QStringList asked;
    access = [&](const QString &name) {
        asked << name;
        return false;
    };
    auto c = console(openFromMenu());
    c->DBGrid1->setFocus();
    QTest::keyClick(c->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(asked, QStringList {QStringLiteral("RECEBER PARCELA")});
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Acesso negado")});
    EXPECT_TRUE(dueAsked.isEmpty());

    access = {};
    amounts << 400000;
    emit c->DBGrid1->rowActivated(0);
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"),
                             QStringLiteral("PAGO = 'S' AND CODPARCELACONTRATO = %1").arg(key)),
              1);
}

TEST_F(Console, ReceivesACashEntryMadeElsewhereAfterTheCashBookWasRead)
{
    dm.QMovCx.open(); // this workstation read the cash book first
    const int entry = seedCashRow(today.addDays(-1), "80", QStringLiteral("Consulta avulsa"), false);
    auto c = console(openFromMenu());
    select(entry, true);
    amounts << 755000;
    c->BtnReceberClick();
    EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT PAGO || '/' || VALOR || '/' || (DATAPGTO - CURRENT_DATE) FROM "
                                       "MOVCAIXADIA WHERE CODMOVCX = %1")
                                .arg(entry))
                      .toString(),
              QStringLiteral("S/75.50000000000000/0"));
    EXPECT_TRUE(listColumn(QStringLiteral("CODPARCELACONTRATO")).isEmpty());
}

TEST_F(Console, ExtornarRemovesOnlyOpenCashEntries)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-5), "40");
    const int entry = seedCashRow(today.addDays(-1), "80", QStringLiteral("Consulta avulsa"), false);
    auto c = console(openFromMenu());

    select(key);
    c->Extornar1Click();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Opção não disponivel para parcelas de contratos")});

    dlg.clear();
    select(entry, true);
    dlg.answerNo();
    c->Extornar1Click();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Extornar lançamento financeiro?")});
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("CODMOVCX = %1").arg(entry)), 1);

    dlg.clear();
    select(entry, true);
    dlg.answerYes();
    c->Extornar1Click();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Extornar lançamento financeiro?")});
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("CODMOVCX = %1").arg(entry)), 0);
    EXPECT_EQ(listColumn(QStringLiteral("CODPARCELACONTRATO")), QStringList {QString::number(key)});
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("40,00"));
}

TEST_F(Console, ARowChangedElsewhereIsToldAndTheListReloaded)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const QString receivedCash = QStringLiteral(
            "UPDATE MOVCAIXADIA SET PAGO = 'S', VALOR = 60, DATAPGTO = CURRENT_DATE WHERE CODMOVCX = %1");
    const QString removedCash = QStringLiteral("DELETE FROM MOVCAIXADIA WHERE CODMOVCX = %1");
    struct Scenario
    {
        const char *what;
        bool cash;
        QString elsewhere; // what the other workstation did after this list was read
        bool receive; // else "Extornar"
    };
    const Scenario scenarios[] = {
            {"instalment received elsewhere", false, QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 40)"), true},
            {"instalment deleted elsewhere", false,
             QStringLiteral("DELETE FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1"), true},
            {"cash entry received elsewhere", true, receivedCash, true},
            {"cash entry removed elsewhere", true, removedCash, true},
            {"cash entry received elsewhere, then removed here", true, receivedCash, false},
            {"cash entry removed elsewhere, then removed here", true, removedCash, false},
    };
    QList<int> rows;
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.what);
        const int row = s.cash ? seedCashRow(today.addDays(-1), "40", QStringLiteral("Avulso"), false)
                               : seedInstalmentRaw(ana.contrato, today.addDays(-5), "40");
        rows << row;
        auto c = console(openFromMenu()); // the list is read now
        fdb.exec(s.elsewhere.arg(row));
        fdb.commit();
        select(row, s.cash);
        dlg.clear();
        amounts = {100000};
        dlg.answerYes();
        if (s.receive)
            c->BtnReceberClick();
        else
            c->Extornar1Click();
        EXPECT_TRUE(dlg.texts().contains(receivables::kChangedAtAnotherWorkstation))
                << dlg.texts().join(u'|').toStdString();
        EXPECT_FALSE(listColumn(QStringLiteral("CODPARCELACONTRATO")).contains(QString::number(row)));
    }
    // Nothing was received twice, nothing received elsewhere was overwritten or removed.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) || '/' || SUM(VALORPAGO) FROM RECEBIMENTOS "
                                       "WHERE CODPARCELACONTRATO = %1")
                                .arg(rows[0]))
                      .toString(),
              QStringLiteral("1/40.00000000000000"));
    for (int i : {2, 4})
        EXPECT_EQ(committed(QStringLiteral("SELECT PAGO || VALOR FROM MOVCAIXADIA WHERE CODMOVCX = %1").arg(rows[i]))
                          .toString(),
                  QStringLiteral("S60.00000000000000"));
}

TEST_F(Console, NameSearchMatchesWordsInOrderAndTypedWildcardsLiterally)
{
    const QStringList names = {QStringLiteral("JOSE DA SILVA"),       QStringLiteral("JOSE DAMASCENO"),
                               QStringLiteral("MARIA JOSE DA COSTA"), QStringLiteral("Joana D'Avila"),
                               QStringLiteral("50% OFF LTDA"),        QStringLiteral("5000 LTDA"),
                               QStringLiteral("A_B COMERCIO"),        QStringLiteral("AXB COMERCIO")};
    int nr = 100;
    for (const QString &name : names) {
        const auto c = seedClient(name, ++nr);
        seedInstalmentRaw(c.contrato, today.addDays(-3), "10");
    }
    auto c = console(openFromMenu());
    const std::pair<QString, QStringList> cases[] = {
            {QStringLiteral("JOSE DA"), {QStringLiteral("JOSE DA SILVA"), QStringLiteral("JOSE DAMASCENO")}},
            {QStringLiteral("joana d'"), {QStringLiteral("Joana D'Avila")}},
            {QStringLiteral("50%"), {QStringLiteral("50% OFF LTDA")}},
            {QStringLiteral("A_B"), {QStringLiteral("A_B COMERCIO")}},
            {QString(), names},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed.toStdString());
        dlg.answerInput(typed);
        type(c.get(), Qt::Key_F3);
        QStringList found = listColumn(QStringLiteral("NOME"));
        QStringList want = expected;
        found.sort();
        want.sort();
        EXPECT_EQ(found, want);
        EXPECT_EQ(session.CurrentCondition, receivables::open::ofName(typed));
    }
    const auto &asked = dlg.shown().first();
    EXPECT_EQ(asked.kind, ScriptedDialogs::Kind::Input);
    EXPECT_EQ(asked.caption, QStringLiteral("Pesquisa por Nome"));
    EXPECT_EQ(asked.text, QStringLiteral("Digite o nome do cliente"));
    EXPECT_EQ(c->BuildOrderClause(), QStringLiteral("ORDER BY NOME,VENCIMENTO,CIDADE,NRCONTRATO,BAIRRO"));
    EXPECT_EQ(dm.QContasReceber.sql().last(), QStringLiteral("ORDER BY NOME,VENCIMENTO,CIDADE,NRCONTRATO,BAIRRO"));
}

TEST_F(Console, RefreshShowsTheRowsOnScreenInTheNewOrder)
{
    const auto zeca = seedClient(QStringLiteral("Zeca"), 3);
    const auto ana = seedClient(QStringLiteral("Ana"), 2);
    const auto bia = seedClient(QStringLiteral("Bia"), 1);
    seedInstalmentRaw(zeca.contrato, today.addDays(-30), "10");
    seedInstalmentRaw(ana.contrato, today.addDays(-20), "20");
    seedInstalmentRaw(bia.contrato, today.addDays(-10), "30");
    seedInstalmentRaw(bia.contrato, today.addDays(10), "40"); // not due yet: not on screen
    // An earlier console left a name search as the remembered condition.
    session.CurrentCondition = receivables::open::ofName(QStringLiteral("ZECA"));

    auto c = console(openFromMenu());
    // NRCONTRATO to the top: select it and move it up twice.
    c->LbOrdem->setCurrentRow(2);
    c->SpeedButton2Click();
    c->SpeedButton2Click();
    EXPECT_EQ(c->LbOrdem->currentItem()->text(), QStringLiteral("NRCONTRATO"));
    EXPECT_EQ(c->BuildOrderClause(), QStringLiteral("ORDER BY NRCONTRATO,NOME,VENCIMENTO,CIDADE,BAIRRO"));
    EXPECT_EQ(listColumn(QStringLiteral("NOME")).size(), 3); // moving does not reload
    c->SpeedButton4Click();
    EXPECT_EQ(c->messagePanel(), QStringLiteral("Ordem refeita"));
    EXPECT_EQ(listColumn(QStringLiteral("NOME")),
              (QStringList {QStringLiteral("Bia"), QStringLiteral("Ana"), QStringLiteral("Zeca")}));
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("60,00"));

    // After a contract-number search: the contract's rows again, ordered.
    dlg.answerInput(QStringLiteral(" 2 "));
    type(c.get(), Qt::Key_F5);
    EXPECT_EQ(listColumn(QStringLiteral("NOME")), QStringList {QStringLiteral("Ana")});
    EXPECT_EQ(dm.QContasReceber.sql().last(), QString()); // no order clause
    c->SpeedButton4Click();
    EXPECT_EQ(c->messagePanel(), QStringLiteral("Ordem refeita"));
    EXPECT_EQ(listColumn(QStringLiteral("NOME")), QStringList {QStringLiteral("Ana")});
    EXPECT_EQ(session.CurrentCondition, receivables::open::ofName(QStringLiteral("ZECA"))); // untouched

    // A contract number that is no number.
    dlg.clear();
    dlg.answerInput(QStringLiteral("12a"));
    c->ContractNumberSearch();
    EXPECT_EQ(dlg.texts().last(), QStringLiteral("Nr de Contrato inválido: digite apenas números."));
    EXPECT_EQ(listColumn(QStringLiteral("NOME")), QStringList {QStringLiteral("Ana")});
}

TEST_F(Console, OrderMovesNeedASelectionAndStopAtTheEnds)
{
    auto c = console(openFromMenu());
    c->LbOrdem->clearSelection();
    c->LbOrdem->setCurrentRow(-1);
    c->SpeedButton2Click();
    EXPECT_EQ(c->messagePanel(), QStringLiteral("Nenhuma ordem selecionada"));
    c->LbOrdem->setCurrentRow(0);
    c->SpeedButton2Click(); // the first entry up: nothing
    c->LbOrdem->setCurrentRow(4);
    c->SpeedButton3Click(); // the last entry down: nothing
    EXPECT_EQ(c->orderKeys().keys(), OrderKeys::initial());
    c->SpeedButton3Click();
    EXPECT_EQ(c->LbOrdem->currentRow(), 4);
    c->LbOrdem->setCurrentRow(1);
    c->SpeedButton3Click();
    EXPECT_EQ(c->LbOrdem->currentRow(), 2); // the selection follows its entry
    EXPECT_EQ(c->orderKeys().keys().at(2), QStringLiteral("VENCIMENTO"));
}

TEST_F(Console, PeriodAndCityFiltersPromoteTheirKeysAndAreRemembered)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1);
    const auto bia = seedClient(QStringLiteral("Bia"), 2);
    const int rioBranco = fdb.scalar(QStringLiteral("SELECT MIN(CODCIDADE) FROM CIDADES")).toInt();
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET CODCIDADE = %1 WHERE CODPESSOA = %2").arg(rioBranco).arg(bia.cod));
    fdb.commit();
    seedInstalmentRaw(ana.contrato, QDate(2026, 3, 10), "10");
    seedInstalmentRaw(ana.contrato, QDate(2026, 4, 10), "20");
    seedInstalmentRaw(bia.contrato, QDate(2026, 3, 20), "30");
    seedInstalmentRaw(bia.contrato, QDate(2026, 5, 20), "40");
    auto c = console(receivables::open::ofMonth(0, 0));
    receivables::ReceivablesList::open(dm, receivables::open::ofMonth(0, 0), QString());

    c->askPeriod = [] { return receivables::parsePeriod(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026")); };
    c->Button1Click();
    EXPECT_EQ(listColumn(QStringLiteral("VALOR")).size(), 2);
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("40,00"));
    EXPECT_EQ(c->BuildOrderClause(), QStringLiteral("ORDER BY VENCIMENTO,NOME,CIDADE,NRCONTRATO,BAIRRO"));
    EXPECT_EQ(session.CurrentCondition, receivables::open::ofPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31)));

    // A date that is no date changes nothing: keys, list and total stay.
    c->askPeriod = [] { return receivables::parsePeriod(QStringLiteral("31/02/2026"), QStringLiteral("31/03/2026")); };
    const QStringList before = listColumn(QStringLiteral("VALOR"));
    c->askCity = [] { return std::optional<TFContasReceber::City>(); };
    c->Button2Click(); // no city chosen: nothing happens
    c->Button1Click();
    EXPECT_EQ(dlg.texts().last(), QStringLiteral("Data inicial inválida: '31/02/2026' não é uma data válida."));
    EXPECT_EQ(listColumn(QStringLiteral("VALOR")), before);
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("40,00"));
    EXPECT_EQ(c->BuildOrderClause(), QStringLiteral("ORDER BY VENCIMENTO,NOME,CIDADE,NRCONTRATO,BAIRRO"));

    c->askCity = [&] { return TFContasReceber::City {rioBranco, QStringLiteral("Rio Branco")}; };
    c->Button2Click();
    EXPECT_EQ(listColumn(QStringLiteral("VALOR")).size(), 2);
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("70,00"));
    EXPECT_EQ(c->BuildOrderClause(), QStringLiteral("ORDER BY CIDADE,BAIRRO,NOME,NRCONTRATO,VENCIMENTO"));

    QString cityShown;
    c->askCityPeriod = [&](const QString &city) {
        cityShown = city;
        return receivables::parsePeriod(QStringLiteral("01/05/2026"), QStringLiteral("31/05/2026"));
    };
    c->CidadeePerodo1Click();
    EXPECT_EQ(cityShown, QStringLiteral("Rio Branco"));
    EXPECT_EQ(c->LbTotal->text(), QStringLiteral("40,00"));
    const Condition remembered = session.CurrentCondition;
    EXPECT_EQ(remembered, receivables::open::ofCityAndPeriod(rioBranco, QDate(2026, 5, 1), QDate(2026, 5, 31)));

    // A new console starts from the initial order; the condition stays for the run.
    c.reset();
    auto next = console(openFromMenu());
    EXPECT_EQ(next->orderKeys().keys(), OrderKeys::initial());
    EXPECT_EQ(session.CurrentCondition, remembered);
}

TEST_F(Console, PrintingGoesToTheSearchPrintFormOrSaysItIsNotThereYet)
{
    auto c = console(openFromMenu());
    c->BitBtn1Click();
    EXPECT_EQ(dlg.texts(), QStringList {receivables::kPrintingNotAvailable});
    sql::DataSource *printed = nullptr;
    QString type, pipeline;
    searchPrint = [&](QWidget *, sql::DataSource *source, const QString &reportType, const QString &person) {
        printed = source;
        type = reportType;
        pipeline = person;
    };
    c->BitBtn1Click();
    EXPECT_EQ(printed, &dm.DsContasReceber);
    EXPECT_EQ(type, QStringLiteral("CONTAS_RECEBER"));
    EXPECT_EQ(pipeline, QStringLiteral("DADOS_PESSOA"));
}

TEST_F(Console, SlipsOfTheSelectedInstalmentsLeaveCashRowsOutWithANote)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const auto bia = seedClient(QStringLiteral("Bia"), 1002);
    const int a1 = seedInstalmentRaw(ana.contrato, today.addDays(-20), "40");
    const int a2 = seedInstalmentRaw(ana.contrato, today.addDays(-10), "41");
    const int b1 = seedInstalmentRaw(bia.contrato, today.addDays(-5), "42");
    const int entry = seedCashRow(today.addDays(-1), "80", QStringLiteral("Consulta avulsa"), false);
    auto c = console(openFromMenu());
    // The grid's row of each key.
    auto rowOf = [&](int key, bool cash) {
        sql::Query &q = dm.QContasReceber;
        const int n = q.recordCount();
        for (int row = 0; row < n; ++row)
            if (q.valueAt(row, q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).index()).toInt() == key &&
                q.valueAt(row, q.fieldByName(QStringLiteral("CODPESSOA")).index()).isNull() == cash)
                return row;
        ADD_FAILURE() << "no row " << key;
        return -1;
    };
    auto choose = [&](const QList<std::pair<int, bool>> &keys) {
        c->DBGrid1->clearSelection();
        for (const auto &[key, cash] : keys)
            c->DBGrid1->selectionModel()->select(c->DBGrid1->model()->index(rowOf(key, cash), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    QList<QList<int>> printed;

    // Without the slip form: said, nothing printed.
    choose({{a1, false}});
    c->BtnBoletosClick();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Esta função ainda não está disponível nesta versão.")});

    session.printSlips = [&](QWidget *, const QList<int> &instalments) { printed << instalments; };
    dlg.clear();
    choose({{b1, false}, {entry, true}, {a1, false}});
    c->BtnBoletosClick();
    QList<std::pair<int, int>> expected {{rowOf(a1, false), a1}, {rowOf(b1, false), b1}};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0], (QList<int> {expected[0].second, expected[1].second})); // in the list's order
    EXPECT_FALSE(printed[0].contains(a2));
    EXPECT_EQ(dlg.texts(),
              QStringList {QStringLiteral("1 lançamento de caixa selecionado não tem boleto e ficou de fora.")});

    // Only cash rows: the note, and no form.
    dlg.clear();
    choose({{entry, true}});
    c->BtnBoletosClick();
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(dlg.texts().size(), 1);

    // Nothing selected: the current row.
    dlg.clear();
    c->DBGrid1->clearSelection();
    select(a2);
    c->DBGrid1->clearSelection();
    c->BtnBoletosClick();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[1], QList<int> {a2});
    EXPECT_TRUE(dlg.texts().isEmpty());

    // The choice itself: each instalment once, cash rows counted.
    using Row = receivables::ReceivablesList::Row;
    const auto choice = receivables::ReceivablesList::slipChoice(
            {Row {1, 7, 0}, Row {{}, 9, 0}, Row {1, 7, 0}, Row {{}, 10, 0}, Row {2, 8, 0}});
    EXPECT_EQ(choice.instalments, (QList<int> {7, 8}));
    EXPECT_EQ(choice.cashRows, 2);
    EXPECT_EQ(choice.note(), QStringLiteral("2 lançamentos de caixa selecionados não têm boleto e ficaram de fora."));
}

TEST_F(Console, ValueDialogTakesAnyPositiveAmount)
{
    TFReceberParcela &f = session.FReceberParcela();
    EXPECT_EQ(&f, &session.FReceberParcela()); // one instance for the run
    EXPECT_EQ(TFReceberParcela::editText(362603), QStringLiteral("36,2603"));
    EXPECT_EQ(TFReceberParcela::editText(1500000), QStringLiteral("150,00"));
    EXPECT_EQ(TFReceberParcela::editText(1234567), QStringLiteral("123,4567"));
    EXPECT_EQ(TFReceberParcela::editText(0), QStringLiteral("0,00"));
    for (const char *bad : {"0", "0,00", "-5", "", ",", "0,001", "0,009"}) {
        SCOPED_TRACE(bad);
        dlg.clear();
        onModal([&](QWidget *) {
            f.EdValor->setText(QString::fromLatin1(bad));
            f.BtnConfirmarClick();
            EXPECT_TRUE(f.isVisible()); // stays open
            QTest::keyClick(f.EdValor, Qt::Key_Escape);
        });
        EXPECT_EQ(f.exec(), QDialog::Rejected);
        EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Valor inválido")});
    }
    f.setValue(362603);
    onModal([&](QWidget *) {
        EXPECT_EQ(f.EdValor->text(), QStringLiteral("36,26")); // to the centavo, as shown
        QTest::keyClick(f.EdValor, Qt::Key_Return);
    });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.value(), 362600);
    dlg.answerYes(); // 30,50 is not the amount due
    onModal([&](QWidget *) {
        f.EdValor->selectAll();
        QTest::keyClicks(f.EdValor, QStringLiteral("30,5"));
        QTest::keyClick(f.EdValor, Qt::Key_Return);
    });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.value(), 305000);
}

TEST_F(Console, PeriodDialogRemembersItsDatesAndRefusesOnesThatAreNoDates)
{
    WriteIniString(QStringLiteral("PEQUISAOR"), QStringLiteral("DATAI"), QStringLiteral("01/03/2026"));
    WriteIniString(QStringLiteral("PEQUISAOR"), QStringLiteral("DATAF"), QStringLiteral("31/03/2026"));
    {
        TFPeriodo f;
        onModal([&](QWidget *) {
            EXPECT_EQ(f.EdDataI->text(), QStringLiteral("01/03/2026"));
            EXPECT_EQ(f.EdDataF->text(), QStringLiteral("31/03/2026"));
            EXPECT_EQ(QApplication::focusWidget(), f.EdDataI);
            f.EdDataF->setText(QStringLiteral("31/04/2026"));
            QTest::keyClick(f.EdDataI, Qt::Key_Return); // moves on
            EXPECT_EQ(QApplication::focusWidget(), f.EdDataF);
            QTest::keyClick(f.EdDataF, Qt::Key_Return); // confirms: refused, still open
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(dlg.texts(),
                      QStringList {QStringLiteral("Data final inválida: '31/04/2026' não é uma data válida.")});
            f.EdDataF->setText(QStringLiteral("30/04/2026"));
            QTest::keyClick(f.EdDataF, Qt::Key_Return);
        });
        EXPECT_EQ(f.exec(), QDialog::Accepted);
        EXPECT_EQ(f.period().to, QDate(2026, 4, 30));
    }
    EXPECT_EQ(ReadIniString(QStringLiteral("PEQUISAOR"), QStringLiteral("DATAF")), QStringLiteral("30/04/2026"));
    {
        TFPeriodo f; // cancelled: what was typed is written all the same
        onModal([&](QWidget *) {
            EXPECT_EQ(f.EdDataF->text(), QStringLiteral("30/04/2026"));
            f.EdDataI->setText(QStringLiteral("15/04/2026"));
            QTest::keyClick(f.EdDataI, Qt::Key_Escape);
        });
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(ReadIniString(QStringLiteral("PEQUISAOR"), QStringLiteral("DATAI")), QStringLiteral("15/04/2026"));

    // The city-and-period dialog starts empty every time.
    for (int i = 0; i < 2; ++i) {
        TFPesqAgrupPeriodo g;
        onModal([&](QWidget *) {
            EXPECT_EQ(g.EdDataI->typedDate().state, MaskedDate::State::Empty);
            EXPECT_EQ(g.EdDataF->typedDate().state, MaskedDate::State::Empty);
            g.EdDataI->setText(QStringLiteral("01/05/2026"));
            g.EdDataF->setText(QStringLiteral("31/05/2026"));
            g.EdDataF->setFocus();
            QTest::keyClick(g.EdDataF, Qt::Key_Return);
        });
        EXPECT_EQ(g.exec(), QDialog::Accepted);
        EXPECT_EQ(g.period().from, QDate(2026, 5, 1));
    }
}

} // namespace
