// The month's valuation over a real database: the value rule at four decimals,
// what is selected and what is left alone, all or nothing, and the month
// chooser.

#include "ReceivablesFixture.h"

#include "receivables/UEscolhaMes.h"
#include "receivables/Valuation.h"
#include "receivables/ReceivablesTexts.h"

#include "sql/Error.h"
#include "sql/Transaction.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using receivables::MonthValuation;
using receivables::test::ReceivablesFixture;

class Valuation : public ReceivablesFixture
{
protected:
    // A client with a contract of this percentage and one instalment due on `due` without a value.
    int instalmentWithPercentage(const QString &percentage, const QDate &due, const QString &valor = "0")
    {
        ++m_clients;
        const auto c = seedClient(QStringLiteral("Cliente %1").arg(m_clients), 100 + m_clients);
        setPercentage(c.contrato, percentage);
        return seedInstalmentRaw(c.contrato, due, valor);
    }
    int m_clients = 0;
};

TEST_F(Valuation, ValueRuleHeldAtFourDecimals)
{
    struct Case
    {
        const char *percentage;
        const char *base;
        std::optional<money::Held> stored; // nullopt: left without a value (stays 0)
    };
    const Case cases[] = {
            {"7.77", "466.67", 362603}, // 36,2603: no rounding to cents
            {"33.33", "415.00", 1383195}, // 138,3195
            {"14.77", "6770.63", 10000221}, // 1000,0221
            {"1.13", "96992.27", 10960127}, // 1096,0127
            {"12.50", "100.01", 125012}, // 12,50125: a tie goes to the even digit
            {"12.50", "100.03", 125038}, // 12,50375: a tie goes to the even digit
            {"0", "466.67", std::nullopt}, // no percentage
            {"-5", "466.67", std::nullopt}, // negative percentage
            {"7.77", "0", std::nullopt}, // no base salary
            {"7.77", "-100", std::nullopt}, // negative base salary
    };
    int month = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %% de %2").arg(c.percentage, c.base).toStdString());
        ++month;
        const QDate due(2030 + month / 12, month % 12 + 1, 10);
        const int key = instalmentWithPercentage(QString::fromLatin1(c.percentage), due);
        setBaseSalary(QString::fromLatin1(c.base));
        const auto result = MonthValuation(dm).run(due.month(), due.year());
        EXPECT_EQ(result.selected, 1);
        EXPECT_EQ(result.valued, c.stored ? 1 : 0);
        EXPECT_EQ(committedValue(key), c.stored.value_or(0));
    }
}

TEST_F(Valuation, SelectsTheMonthsInstalmentsWithoutValueOnly)
{
    setBaseSalary("1000");
    const auto active = seedClient(QStringLiteral("Ana Ativa"), 1);
    const auto inactive = seedClient(QStringLiteral("Ivo Inativo"), 2, QStringLiteral("I"));
    const QDate d(2031, 3, 15);
    const int open = seedInstalmentRaw(active.contrato, d, "0");
    const int negative = seedInstalmentRaw(active.contrato, d.addDays(1), "-3");
    const int paidZero = seedInstalmentRaw(active.contrato, d.addDays(2), "0", "'S'");
    const int nullValue = seedInstalmentRaw(active.contrato, d.addDays(3), "NULL");
    const int valued = seedInstalmentRaw(active.contrato, d.addDays(4), "12.34");
    const int ofInactive = seedInstalmentRaw(inactive.contrato, d.addDays(5), "0");
    const int lastDay = seedInstalmentRaw(active.contrato, QDate(2031, 3, 31), "0");
    const int monthBefore = seedInstalmentRaw(active.contrato, QDate(2031, 2, 28), "0");
    const int monthAfter = seedInstalmentRaw(active.contrato, QDate(2031, 4, 1), "0");
    const int yearAfter = seedInstalmentRaw(active.contrato, QDate(2032, 3, 15), "0");

    const auto result = MonthValuation(dm).run(3, 2031);
    EXPECT_EQ(result.selected, 5);
    EXPECT_EQ(result.valued, 5);
    const money::Held rule = 750000; // 7,5 % of 1000 (the fixture's contracts)
    EXPECT_EQ(committedValue(open), rule);
    EXPECT_EQ(committedValue(negative), rule);
    EXPECT_EQ(committedValue(paidZero), rule); // the selection does not look at PAGO
    EXPECT_EQ(committedValue(ofInactive), rule); // valued, though the console does not list it
    EXPECT_EQ(committedValue(lastDay), rule);
    EXPECT_EQ(committedValue(nullValue), std::nullopt); // VALOR<=0 does not select a null
    EXPECT_EQ(committedValue(valued), 123400);
    EXPECT_EQ(committedValue(monthBefore), 0);
    EXPECT_EQ(committedValue(monthAfter), 0);
    EXPECT_EQ(committedValue(yearAfter), 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(paidZero))
                      .toString(),
              QStringLiteral("S"));

    // Twice: nothing is selected, nothing changes.
    setBaseSalary("2000");
    const auto again = MonthValuation(dm).run(3, 2031);
    EXPECT_EQ(again.selected, 0);
    EXPECT_EQ(again.valued, 0);
    EXPECT_EQ(committedValue(open), rule);
}

TEST_F(Valuation, LeavesTheInstalmentsIndexStatisticsCurrent)
{
    setBaseSalary("1000");
    for (int i = 0; i < 30; ++i)
        instalmentWithPercentage("7.5", QDate(2031, 3, 1 + i % 28));
    const QString selectivity = QStringLiteral(
            "SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'FK_PARCELASCONTRATO_CONTRATOS'");
    // Made on the empty table, the figure says nothing of the rows since.
    EXPECT_EQ(committed(selectivity).toDouble(), 0.0);
    EXPECT_EQ(MonthValuation(dm).run(3, 2031).valued, 30);
    // One key in thirty: the index picks one contract's instalments.
    EXPECT_NEAR(committed(selectivity).toDouble(), 1.0 / 30, 1e-6);
}

TEST_F(Valuation, NoMonthSelectsNothing)
{
    setBaseSalary("1000");
    const auto c = seedClient(QStringLiteral("Ana"), 1);
    const int key = seedInstalmentRaw(c.contrato, QDate(2031, 1, 10), "0");
    for (int month : {0, 13, -1}) {
        const auto result = MonthValuation(dm).run(month, 2031);
        EXPECT_EQ(result.selected, 0) << month;
    }
    EXPECT_EQ(committedValue(key), 0);
}

TEST_F(Valuation, WithoutConfigurationRowNothingIsValued)
{
    const auto c = seedClient(QStringLiteral("Ana"), 1);
    const int key = seedInstalmentRaw(c.contrato, QDate(2031, 1, 10), "0");
    dm.QConf.close();
    dm.QConf.open(); // no CONF row
    const auto result = MonthValuation(dm).run(1, 2031);
    EXPECT_EQ(result.selected, 1);
    EXPECT_EQ(result.valued, 0);
    EXPECT_EQ(committedValue(key), 0);
}

TEST_F(Valuation, AFailurePartWayLeavesTheMonthUntouched)
{
    setBaseSalary("1000");
    const auto c = seedClient(QStringLiteral("Ana"), 1);
    QList<int> keys;
    for (int day = 1; day <= 28; ++day)
        keys << seedInstalmentRaw(c.contrato, QDate(2031, 5, day), "0");

    // Another workstation is changing the last instalment and has not committed.
    auto other = fdb.connect();
    sql::Transaction otherTr(*other);
    other->executeImmediate(
            QStringLiteral("UPDATE PARCELASCONTRATO SET MES = 'Maio' WHERE CODPARCELACONTRATO = %1").arg(keys.last()),
            otherTr);

    QList<int> progress;
    EXPECT_THROW(MonthValuation(dm).run(5, 2031, [&](int done, int) { progress << done; }), sql::Error);
    EXPECT_FALSE(progress.isEmpty());
    otherTr.rollback();

    for (int key : keys)
        EXPECT_EQ(committedValue(key), 0) << key;
    // Nothing is left pending in the program's transaction either.
    sql::Query q(dm.Db, dm.TsAltera);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM PARCELASCONTRATO WHERE VALOR > 0"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);

    // Once the other workstation is done, the month is valued whole.
    const auto result = MonthValuation(dm).run(5, 2031);
    EXPECT_EQ(result.valued, 28);
    EXPECT_EQ(committedValue(keys.first()), 750000);
    EXPECT_EQ(committedValue(keys.last()), 750000);
}

TEST_F(Valuation, ProgressCountsTheValuesWritten)
{
    setBaseSalary("1000");
    const auto c = seedClient(QStringLiteral("Ana"), 1);
    const int n = MonthValuation::kBatch + 10;
    fdb.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO PARCELASCONTRATO (CODPARCELACONTRATO, CODCONTRATO, VENCIMENTO, VALOR, PAGO) "
                            "VALUES (GEN_ID(GEN_PARCELASCONTRATO, 1), %2, DATE '2031-07-01' + MOD(:I, 31), 0, 'N'); "
                            "I = I + 1; END END")
                     .arg(n)
                     .arg(c.contrato));
    fdb.commit();
    QList<std::pair<int, int>> calls;
    const auto result = MonthValuation(dm).run(7, 2031, [&](int done, int total) { calls.append({done, total}); });
    EXPECT_EQ(result.valued, n);
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.first(), std::make_pair(0, n));
    EXPECT_EQ(calls[1], std::make_pair(MonthValuation::kBatch, n));
    EXPECT_EQ(calls.last(), std::make_pair(n, n));
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"), QStringLiteral("VALOR = 75")), n);
}

TEST(YearText, OnlyWholeNumbers)
{
    const std::pair<const char *, std::optional<int>> cases[] = {
            {"2026", 2026},          {" 2027 ", 2027},         {"99", 99},          {"20a6", std::nullopt},
            {"", std::nullopt},      {"-1", std::nullopt},     {"0", std::nullopt}, {"12345", std::nullopt},
            {"2 026", std::nullopt}, {"2026.0", std::nullopt}, {"'", std::nullopt}};
    for (const auto &[text, year] : cases)
        EXPECT_EQ(receivables::parseYear(QString::fromLatin1(text)), year) << text;
}

TEST_F(Valuation, MonthChooserStartsOnTodayAndRefusesAYearThatIsNoNumber)
{
    TFEscolhaMes f;
    f.show();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(f.month(), today.month());
    EXPECT_EQ(f.EdMEs->currentText(), TFEscolhaMes::monthNames().at(today.month() - 1));
    EXPECT_EQ(f.EdAno->text(), QString::number(today.year()));
    EXPECT_EQ(TFEscolhaMes::monthNames().at(1), QStringLiteral("Fefereiro"));

    f.EdAno->setText(QStringLiteral("20x6"));
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dlg.texts(), QStringList {receivables::invalidYearText(QStringLiteral("20x6"))});
    EXPECT_EQ(f.EdAno->text(), QStringLiteral("20x6"));

    f.EdAno->setText(QStringLiteral("2031"));
    f.EdMEs->setCurrentIndex(2);
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.month(), 3);
    EXPECT_EQ(f.year(), 2031);

    // Typed text in the month box names no month.
    f.show();
    f.EdMEs->setEditText(QStringLiteral("Marco"));
    EXPECT_EQ(f.month(), 0);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
