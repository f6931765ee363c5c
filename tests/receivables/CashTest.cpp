// The cash form over a real database: both commands, their rows, what a bad
// date or value does, cancelling, and the one instance of the run.

#include "ReceivablesFixture.h"

#include "receivables/CashBook.h"
#include "receivables/UMovCx.h"
#include "sql/Error.h"
#include "sql/Transaction.h"

#include "widgets/DbEditors.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using receivables::CashBook;
using receivables::CashKind;
using receivables::test::onModal;
using receivables::test::ReceivablesFixture;

class Cash : public ReceivablesFixture
{
protected:
    // Types into an editor of the form as the user would (the field takes it when the focus leaves).
    static void typeInto(QWidget *form, QLineEdit *edit, const QString &text)
    {
        QApplication::setActiveWindow(form);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QString committedRow(int key)
    {
        return committed(QStringLiteral("SELECT DATA || '|' || DESCRICAO || '|' || TIPO || '|' || "
                                        "PAGO || '|' || COALESCE(DATAPGTO, 'null') FROM MOVCAIXADIA "
                                        "WHERE CODMOVCX = %1")
                                 .arg(key))
                .toString();
    }
    const QDate today = QDate::currentDate();
    const QString iso = today.toString(Qt::ISODate);
};

TEST_F(Cash, BothCommandsRecordTheirRow)
{
    session.createEarlyDialogs();
    TFMovCx &f = session.FMovCx();
    EXPECT_EQ(&f, &session.FMovCx()); // one instance, reused

    struct Case
    {
        CashKind kind;
        const char *title;
        QString value, description, expected;
        double stored;
    };
    const Case cases[] = {
            {CashKind::Entry, "Entrdaa de Caixa", QStringLiteral("1.150,75"), QStringLiteral("Consulta avulsa"),
             iso + QStringLiteral("|Consulta avulsa|+|S|") + iso, 1150.75},
            {CashKind::Receivable, "Contas a Receber", QStringLiteral("99,9"), QStringLiteral("Aluguel da sala"),
             iso + QStringLiteral("|Aluguel da sala|+|N|null"), 99.9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        onModal([&](QWidget *w) {
            EXPECT_EQ(w, &f);
            EXPECT_EQ(f.LbTitulo->text(), QString::fromUtf8(c.title));
            EXPECT_EQ(f.DBEdit1->text(), FormatMaskedDate(today, true)); // today, two-digit year
            typeInto(&f, f.DBEdit2, c.value);
            typeInto(&f, f.DBEdit3, c.description);
            QTest::keyClick(f.DBEdit3, Qt::Key_F6);
        });
        if (c.kind == CashKind::Entry)
            session.cashEntry(nullptr);
        else
            session.standaloneReceivable(nullptr);
        EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString();
        const int key = dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger();
        EXPECT_EQ(committedRow(key), c.expected);
        EXPECT_EQ(committed(QStringLiteral("SELECT VALOR FROM MOVCAIXADIA WHERE CODMOVCX = %1").arg(key)).toDouble(),
                  c.stored);
    }
}

TEST_F(Cash, ABadDateOrValueKeepsTheFormOpenWithWhatWasTyped)
{
    TFMovCx &f = session.FMovCx();
    CashBook(dm).begin(CashKind::Entry);
    f.setCaption(CashBook::title(CashKind::Entry));
    f.show();
    const int before = committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("1=1"));

    typeInto(&f, f.DBEdit1, QStringLiteral("310226"));
    typeInto(&f, f.DBEdit3, QStringLiteral("Mensalidade"));
    f.BtnGravarClick();
    EXPECT_TRUE(f.isVisible());
    ASSERT_FALSE(dlg.texts().isEmpty());
    EXPECT_TRUE(dlg.texts().first().contains(QStringLiteral("não é uma data válida")))
            << dlg.texts().first().toStdString();
    EXPECT_EQ(dm.QMovCx.state(), sql::DatasetState::Insert);

    // A real date, still no value.
    dlg.clear();
    typeInto(&f, f.DBEdit1, QStringLiteral("280226"));
    f.BtnGravarClick();
    EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Digite o valor do lançamento.")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DBEdit3->text(), QStringLiteral("Mensalidade"));
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("1=1")), before);

    dlg.clear();
    typeInto(&f, f.DBEdit2, QStringLiteral("12,5"));
    f.BtnGravarClick();
    EXPECT_TRUE(dlg.texts().isEmpty()) << dlg.texts().join(u'|').toStdString();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"),
                             QStringLiteral("DATA = '2026-02-28' AND VALOR = 12.5 AND DESCRICAO = 'Mensalidade'")),
              1);
}

TEST_F(Cash, AnAmountBelowOneCentavoIsRefusedByBothCommands)
{
    TFMovCx &f = session.FMovCx();
    for (const CashKind kind : {CashKind::Entry, CashKind::Receivable}) {
        for (const char *typed : {"0", "0,00", "-5", "-0,01"}) {
            SCOPED_TRACE(std::string(kind == CashKind::Entry ? "entry " : "receivable ") + typed);
            CashBook(dm).begin(kind);
            f.show();
            dlg.clear();
            typeInto(&f, f.DBEdit3, QStringLiteral("Consulta"));
            typeInto(&f, f.DBEdit2, QString::fromLatin1(typed));
            f.BtnGravarClick();
            EXPECT_EQ(dlg.texts(), QStringList {QStringLiteral("Valor inválido")});
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(dm.QMovCx.state(), sql::DatasetState::Insert); // what was typed stays
            EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("1=1")), 0);
            f.BtnCancelarClick();
        }
    }
    // A value set by other means than the form (less than a centavo) is refused too.
    CashBook book(dm);
    book.begin(CashKind::Entry);
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(0.004);
    EXPECT_EQ(book.save(), std::optional<QString>(QStringLiteral("Valor inválido")));
    dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(0.01);
    EXPECT_EQ(book.save(), std::nullopt);
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("VALOR = 0.01")), 1);
}

TEST_F(Cash, TheDatabaseRefusesMoneyInBelowOneCentavo)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int instalment = seedInstalmentRaw(ana.contrato, today.addDays(-1), "40");
    for (const char *amount : {"0", "0.001", "-1"}) {
        SCOPED_TRACE(amount);
        EXPECT_THROW(fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, %2)").arg(instalment).arg(amount)),
                     sql::Error);
        fdb.tr().rollback();
        EXPECT_THROW(fdb.exec(QStringLiteral("INSERT INTO MOVCAIXADIA (CODMOVCX, DATA, VALOR, TIPO, PAGO) "
                                             "VALUES (GEN_ID(CODIGOS, 1), CURRENT_DATE, %1, '+', 'S')")
                                      .arg(amount)),
                     sql::Error);
        fdb.tr().rollback();
    }
    const int entry = seedCashRow(today, QStringLiteral("10"), QStringLiteral("Consulta"), true);
    EXPECT_THROW(fdb.exec(QStringLiteral("UPDATE MOVCAIXADIA SET VALOR = 0 WHERE CODMOVCX = %1").arg(entry)),
                 sql::Error);
    fdb.tr().rollback();
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"), QStringLiteral("PAGO = 'S'")), 0);
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("VALOR < 0.01")), 0);
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 0.01)").arg(instalment));
    fdb.commit();
    EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"), QStringLiteral("PAGO = 'S'")), 1);
}

TEST_F(Cash, CancelWritesNothingAndTheKeyIsNotReused)
{
    TFMovCx &f = session.FMovCx();
    CashBook(dm).begin(CashKind::Receivable);
    const int drawn = dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger();
    f.show();
    typeInto(&f, f.DBEdit2, QStringLiteral("40"));
    QTest::keyClick(f.DBEdit2, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(dm.QMovCx.state(), sql::DatasetState::Browse);
    EXPECT_EQ(committedCount(QStringLiteral("MOVCAIXADIA"), QStringLiteral("1=1")), 0);
    CashBook(dm).begin(CashKind::Receivable);
    EXPECT_GT(dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX")).asInteger(), drawn);
    CashBook(dm).cancel();
}

TEST_F(Cash, EnterMovesFromDateToValueToDescription)
{
    TFMovCx &f = session.FMovCx();
    CashBook(dm).begin(CashKind::Entry);
    f.show();
    QApplication::setActiveWindow(&f);
    f.DBEdit1->setFocus();
    QTest::keyClick(f.DBEdit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.DBEdit2);
    QTest::keyClick(f.DBEdit2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.DBEdit3);
    f.BtnCancelarClick();
}

} // namespace
