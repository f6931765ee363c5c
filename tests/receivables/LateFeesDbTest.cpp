// The fees of late instalments over a real database: what a receipt keeps of
// principal, fine, interest, discount and waiver, the receipt procedure
// called as before, the right a waiver needs and the history that names its
// user; the settings' grace, discount and office holidays; the console
// offering the total with its parts.

#include "ReceivablesFixture.h"

#include "receivables/AmountReceived.h"
#include "receivables/CashHistory.h"
#include "receivables/LateFeesBook.h"
#include "receivables/ReceivablesList.h"
#include "receivables/SlipBook.h"
#include "receivables/ReceivedList.h"
#include "receivables/UContasReceber.h"
#include "receivables/UReceberParcela.h"

#include "data/AccessRights.h"
#include "data/UDm.h"
#include "widgets/DbEditors.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using receivables::ReceivablesList;
using receivables::test::onModal;
using receivables::test::ReceivablesFixture;

class LateFeesDb : public ReceivablesFixture
{
protected:
    // Every row of a SELECT in the fixture's transaction, by column name.
    QList<QVariantMap> rows(const QString &select)
    {
        sql::Query q(fdb.db(), fdb.tr());
        if (!fdb.tr().inTransaction()) fdb.tr().start();
        q.setSql(select);
        q.open();
        QList<QVariantMap> out;
        for (q.first(); !q.eof(); q.next()) {
            QVariantMap r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r.insert(q.field(i).fieldName(), q.field(i).value());
            out << r;
        }
        q.close();
        return out;
    }
    void rollback()
    {
        if (fdb.tr().inTransaction()) fdb.tr().rollback();
    }
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        // 2 % fine, 1 % a month, no grace, no discount.
        exec(QStringLiteral("UPDATE COBRANCA SET MULTA = 2, JUROS = 1, CARENCIA = 0, DESCONTO = 0"));
        client = seedClient(QStringLiteral("Ana Souza"), 1001);
    }

    // One receipt of the instalment as columns of RECEBIMENTOS.
    QVariantMap receipt(int key)
    {
        fdb.commit();
        const auto r = rows(QStringLiteral("SELECT VALORPAGO, VALORPRINCIPAL, VALORMULTA, VALORJUROS, "
                                           "VALORDESCONTO, VALORDISPENSA FROM RECEBIMENTOS "
                                           "WHERE CODPARCELACONTRATO = %1")
                                    .arg(key));
        EXPECT_EQ(r.size(), 1);
        return r.value(0);
    }
    static QString shown(const QVariant &v)
    {
        return v.isNull() ? QStringLiteral("null") : money::display(v.toDouble());
    }
    QStringList parts(int key)
    {
        const QVariantMap r = receipt(key);
        return {shown(r["VALORPAGO"]),  shown(r["VALORPRINCIPAL"]), shown(r["VALORMULTA"]),
                shown(r["VALORJUROS"]), shown(r["VALORDESCONTO"]),  shown(r["VALORDISPENSA"])};
    }
    QList<QVariantMap> history(int key)
    {
        fdb.commit();
        return rows(QStringLiteral("SELECT TIPO, VALOR, USUARIO, DESCRICAO FROM HISTORICO_FINANCEIRO "
                                   "WHERE CODPARCELACONTRATO = %1 ORDER BY CODHISTORICO")
                            .arg(key));
    }
    ReceivablesList::Row rowOf(int key) { return {client.cod, key, 0}; }
    void addUser(const QString &login, bool mayWaive)
    {
        exec(QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) "
                            "VALUES (GEN_ID(CODIGOS, 1), '%1', 'F', 'A')")
                     .arg(login));
        exec(QStringLiteral("INSERT INTO ACESSO (CODACESSO, CODUSUARIO, DESCRICAO, STATUS) SELECT GEN_ID(GEN_ACESSO, "
                            "1), CODUSUARIO, 'DISPENSAR MULTA E JUROS', '%2' FROM USUARIOS WHERE LOGIN = '%1'")
                     .arg(login, mayWaive ? QStringLiteral("S") : QStringLiteral("N")));
    }

    clients::test::SeededClient client;
    const QDate today = QDate::currentDate();
};

TEST_F(LateFeesDb, TheTwoArgumentCallIsAllPrincipalAndItsHistoryUnchanged)
{
    const int key = seedInstalment(client.contrato, today.addDays(-30), 85, false);
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 85)").arg(key));
    EXPECT_EQ(parts(key), (QStringList {"85,00", "85,00", "0,00", "0,00", "0,00", "0,00"}));
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(key))
                      .toString(),
              "S");
    const auto h = history(key);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0]["TIPO"].toString(), "RECEBIMENTO");
    EXPECT_EQ(h[0]["VALOR"].toDouble(), 85.0);
    // The description names the instalment only, as before.
    EXPECT_TRUE(h[0]["DESCRICAO"].toString().startsWith(QStringLiteral("Contrato 1001 - ")))
            << h[0]["DESCRICAO"].toString().toStdString();
    // Refusals as before.
    EXPECT_THROW(exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 85)").arg(key)), sql::Error);
    const int other = seedInstalment(client.contrato, today, 10, false);
    EXPECT_THROW(exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 0.001)").arg(other)), sql::Error);
}

TEST_F(LateFeesDb, AReceiptKeepsItsPartsAndTheHistorySaysThem)
{
    const int key = seedInstalment(client.contrato, today.addDays(-30), 1000, false);
    const auto charges = receivables::chargesFor(dm.Db, dm.TsCadastros, key, today);
    ASSERT_TRUE(charges);
    ASSERT_TRUE(charges->late);
    EXPECT_EQ(charges->daysLate, 30);
    EXPECT_EQ(money::display(charges->fine), "20,00");
    EXPECT_EQ(money::display(charges->interest), "10,00");
    ReceivablesList list(dm);
    const auto p = receivables::receiptParts(charges->total(), *charges, false);
    EXPECT_EQ(list.receive(rowOf(key), charges->total(), p, today), ReceivablesList::Outcome::Done);
    EXPECT_EQ(parts(key), (QStringList {"1.030,00", "1.000,00", "20,00", "10,00", "0,00", "0,00"}));
    const auto h = history(key);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0]["VALOR"].toDouble(), 1030.0);
    EXPECT_TRUE(h[0]["DESCRICAO"].toString().startsWith(
            QStringLiteral("Principal 1000,00 + multa 20,00 + juros 10,00 - Contrato 1001")))
            << h[0]["DESCRICAO"].toString().toStdString();
}

TEST_F(LateFeesDb, APartialPaymentPaysTheFeesFirst)
{
    const int key = seedInstalment(client.contrato, today.addDays(-30), 1000, false);
    const auto charges = receivables::chargesFor(dm.Db, dm.TsCadastros, key, today);
    ASSERT_TRUE(charges);
    ReceivablesList list(dm);
    const money::Held amount = 4000000; // 400,00
    EXPECT_EQ(list.receive(rowOf(key), amount, receivables::receiptParts(amount, *charges, false), today),
              ReceivablesList::Outcome::Done);
    EXPECT_EQ(parts(key), (QStringList {"400,00", "370,00", "20,00", "10,00", "0,00", "0,00"}));
}

TEST_F(LateFeesDb, TheProcedureRefusesPartsThatDoNotAddUp)
{
    const int key = seedInstalment(client.contrato, today.addDays(-30), 100, false);
    for (const char *call :
         {"EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 10, 8, 3)", "EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 100, -1)",
          "EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 100, 0, 0, -5)"}) {
        EXPECT_THROW(exec(QString::fromLatin1(call).arg(key)), sql::Error) << call;
        rollback();
    }
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS")).toInt(), 0);
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 10, 8, 2)").arg(key));
    EXPECT_EQ(parts(key), (QStringList {"10,00", "0,00", "8,00", "2,00", "0,00", "0,00"}));
}

TEST_F(LateFeesDb, AWaiverNeedsTheRightAndTheHistoryNamesItsUser)
{
    addUser(QStringLiteral("CAIXA"), false);
    addUser(QStringLiteral("GERENTE"), true);
    const int key = seedInstalment(client.contrato, today.addDays(-30), 1000, false);
    const auto charges = receivables::chargesFor(dm.Db, dm.TsCadastros, key, today);
    ASSERT_TRUE(charges);
    const collection::Charges noInterest = collection::waived(*charges, charges->interest);
    const auto p = receivables::receiptParts(noInterest.total(), noInterest, true);
    EXPECT_EQ(money::display(p.waiver), "10,00");
    ReceivablesList list(dm);

    dm.SetSessionUser(QStringLiteral("CAIXA"));
    EXPECT_EQ(list.receive(rowOf(key), noInterest.total(), p, today), ReceivablesList::Outcome::WaiverNotAllowed);
    fdb.commit();
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM RECEBIMENTOS")).toInt(), 0);
    EXPECT_EQ(fdb.scalar(QStringLiteral("SELECT PAGO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = %1").arg(key))
                      .toString(),
              "N");

    dm.SetSessionUser(QStringLiteral("GERENTE"));
    EXPECT_EQ(list.receive(rowOf(key), noInterest.total(), p, today), ReceivablesList::Outcome::Done);
    EXPECT_EQ(parts(key), (QStringList {"1.020,00", "1.000,00", "20,00", "0,00", "0,00", "10,00"}));
    const auto h = history(key);
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0]["TIPO"].toString(), "RECEBIMENTO");
    EXPECT_TRUE(h[0]["DESCRICAO"].toString().contains(QStringLiteral("(dispensa 10,00)")))
            << h[0]["DESCRICAO"].toString().toStdString();
    EXPECT_EQ(h[1]["TIPO"].toString(), "DISPENSA MULTA E JUROS");
    EXPECT_EQ(h[1]["VALOR"].toDouble(), 10.0);
    EXPECT_EQ(h[1]["USUARIO"].toString(), "GERENTE");
    EXPECT_TRUE(h[1]["DESCRICAO"].toString().startsWith(QStringLiteral("Contrato 1001")));

    // "Histórico do Caixa" finds it by its kind and its user.
    receivables::CashHistory window(dm);
    const QString day = today.toString(QStringLiteral("dd/MM/yyyy"));
    ASSERT_FALSE(window.show(day, day, QStringLiteral("GERENTE"), QStringLiteral("DISPENSA MULTA E JUROS")));
    ASSERT_EQ(window.QHistorico.recordCount(), 1);
    EXPECT_EQ(window.QHistorico.fieldByName(QStringLiteral("VALOR")).asDouble(), 10.0);
    EXPECT_TRUE(receivables::CashHistory::kinds().contains(QStringLiteral("DISPENSA MULTA E JUROS")));
}

TEST_F(LateFeesDb, AnAdministratorMayWaiveAndWithoutUsersAnyoneMay)
{
    const int first = seedInstalment(client.contrato, today.addDays(-30), 100, false);
    const int second = seedInstalment(client.contrato, today.addDays(-30), 100, false);
    // No active user: everything passes, as in the program.
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 100, 0, 0, 0, 2.33)").arg(first));
    EXPECT_EQ(parts(first)[5], "2,33");
    exec("INSERT INTO USUARIOS (CODUSUARIO, LOGIN, ADM, STATUS) VALUES (GEN_ID(CODIGOS, 1), 'CHEFE', 'T', 'A')");
    dm.SetSessionUser(QStringLiteral("CHEFE"));
    ReceivablesList list(dm);
    EXPECT_EQ(list.receive(rowOf(second), 1000000, ReceivablesList::Parts {0, 0, 0, 23300}, today),
              ReceivablesList::Outcome::Done);
    EXPECT_EQ(parts(second)[5], "2,33");
}

TEST_F(LateFeesDb, GraceDiscountAndOfficeHolidaysAreKept)
{
    collection::CollectionSettings s = receivables::loadCollectionSettings(dm.Db, dm.TsCadastros);
    EXPECT_EQ(s.graceDays, 0);
    s.address = QStringLiteral("Rua A, 1");
    s.bank = QStringLiteral("341");
    s.agencia = QStringLiteral("0057");
    s.conta = QStringLiteral("12345");
    s.contaDigito = QStringLiteral("7");
    s.carteira = QStringLiteral("109");
    s.graceDays = 5;
    s.discountHundredths = 250;
    const auto refused = receivables::saveCollectionSettings(dm.Db, dm.TsCadastros, s);
    ASSERT_FALSE(refused) << refused->message.toStdString();
    dm.TsCadastros.commit();
    const collection::CollectionSettings again = receivables::loadCollectionSettings(dm.Db, dm.TsCadastros);
    EXPECT_EQ(again.graceDays, 5);
    EXPECT_EQ(again.discountHundredths, 250);

    // A wrong line is named, and nothing is taken from the text.
    const auto bad = receivables::parseOfficeHolidays(QStringLiteral("25/01/2027 Aniversário\n31/02/2027 Erro"));
    EXPECT_FALSE(bad);
    EXPECT_TRUE(bad.error.contains(QStringLiteral("linha 2"))) << bad.error.toStdString();
    const auto national = receivables::parseOfficeHolidays(QStringLiteral("25/12/2027"));
    EXPECT_TRUE(national.error.contains(QStringLiteral("Natal"))) << national.error.toStdString();
    const auto good = receivables::parseOfficeHolidays(
            QStringLiteral("  25/01/2027   Aniversário de São Paulo \n\n9/7/2027 Revolução Constitucionalista"));
    ASSERT_TRUE(good) << good.error.toStdString();
    ASSERT_FALSE(receivables::replaceOfficeHolidays(dm.Db, dm.TsCadastros, good.holidays));
    dm.TsCadastros.commit();
    const auto kept = receivables::officeHolidays(dm.Db, dm.TsCadastros);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].date, QDate(2027, 1, 25));
    EXPECT_EQ(kept[0].description, QStringLiteral("Aniversário de São Paulo"));
    EXPECT_EQ(kept[1].date, QDate(2027, 7, 9));
    EXPECT_FALSE(receivables::bankingDays(dm.Db, dm.TsCadastros).isBankingDay(QDate(2027, 7, 9)));
    // Replaced, not added to.
    ASSERT_FALSE(receivables::replaceOfficeHolidays(dm.Db, dm.TsCadastros, {kept[1]}));
    dm.TsCadastros.commit();
    EXPECT_EQ(receivables::officeHolidays(dm.Db, dm.TsCadastros).size(), 1);
}

TEST_F(LateFeesDb, TheConsoleOffersTheTotalWithItsParts)
{
    const int key = seedInstalment(client.contrato, today.addDays(-30), 1000, false);
    QStringList asked;
    access = [&](const QString &name) {
        asked << name;
        return name != accessrights::kDispensarMultaJuros;
    };
    TFContasReceber console(session, openFromMenu());
    std::optional<collection::Charges> offered;
    bool waiveOffered = true;
    console.askAmount = [](money::Held) -> std::optional<money::Held> {
        ADD_FAILURE() << "a late instalment was offered without its parts";
        return std::nullopt;
    };
    console.askCharged = [&](const collection::Charges &c,
                             bool mayWaive) -> std::optional<TFContasReceber::ChargedAnswer> {
        offered = c;
        waiveOffered = mayWaive;
        // A waiver the user may not give is not kept.
        return TFContasReceber::ChargedAnswer {c.total() - 100000, collection::waived(c, 100000)};
    };
    console.show();
    QApplication::processEvents();
    receivables::ReceiptChoice keep = receivables::receiptChoice();
    receivables::setReceiptChoice(receivables::ReceiptChoice::Never);
    sql::Query &q = dm.QContasReceber;
    for (int row = 0; row < q.recordCount(); ++row) {
        q.setRecNo(row);
        if (q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger() == key) break;
    }
    console.BtnReceberClick();
    receivables::setReceiptChoice(keep);
    ASSERT_TRUE(offered);
    EXPECT_FALSE(waiveOffered);
    EXPECT_TRUE(asked.contains(accessrights::kDispensarMultaJuros));
    EXPECT_EQ(money::display(offered->total()), "1.030,00");
    // 1.020,00 received without the right to waive: fees first, the rest is principal.
    EXPECT_EQ(parts(key), (QStringList {"1.020,00", "990,00", "20,00", "10,00", "0,00", "0,00"}));
}

TEST_F(LateFeesDb, TheDialogShowsThePartsAndOnlyTheRightMayWaive)
{
    TFReceberParcela &f = session.FReceberParcela();
    collection::Charges c;
    c.principal = 10000000; // 1.000,00
    c.fine = 200000;
    c.interest = 100000;
    c.late = true;
    c.daysLate = 30;

    // Without the right the waiver cannot be typed; the total is offered.
    f.setCharges(c, false);
    EXPECT_FALSE(f.PnEncargos->isHidden());
    EXPECT_EQ(f.LbPrincipal->text(), "1.000,00");
    EXPECT_EQ(f.LbMulta->text(), "20,00");
    EXPECT_EQ(f.LbJuros->text(), QStringLiteral("10,00 (30 dias)"));
    EXPECT_EQ(f.LbTotal->text(), "1.030,00");
    EXPECT_EQ(f.EdValor->text(), "1030,00");
    EXPECT_FALSE(f.EdDispensa->isEnabled());
    onModal([&](QWidget *) { QTest::keyClick(f.EdValor, Qt::Key_Return); });
    ASSERT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.value(), 10300000);
    EXPECT_EQ(f.charges().waiver, 0);

    // With it, the interest waived: the total and the amount offered follow.
    f.setCharges(c, true);
    ASSERT_TRUE(f.EdDispensa->isEnabled());
    onModal([&](QWidget *) {
        f.EdDispensa->selectAll();
        QTest::keyClicks(f.EdDispensa, QStringLiteral("10"));
        EXPECT_EQ(f.LbTotal->text(), "1.020,00");
        EXPECT_EQ(f.EdValor->text(), "1020,00");
        QTest::keyClick(f.EdValor, Qt::Key_Return);
    });
    ASSERT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.value(), 10200000);
    EXPECT_EQ(f.charges().waiver, 100000);

    // More than the fees is refused and the dialog stays.
    f.setCharges(c, true);
    bool stayed = false;
    onModal([&](QWidget *) {
        f.EdDispensa->selectAll();
        QTest::keyClicks(f.EdDispensa, QStringLiteral("31"));
        QTest::keyClick(f.EdValor, Qt::Key_Return);
        stayed = f.isVisible();
        if (stayed) QTest::keyClick(f.EdValor, Qt::Key_Escape);
    });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(dlg.texts().join(u'|').contains(QStringLiteral("R$ 30,00"))) << dlg.texts().join(u'|').toStdString();
    dlg.clear();

    // Less than the total says what it pays first before it is confirmed.
    f.setCharges(c, false);
    dlg.answerYes();
    onModal([&](QWidget *) {
        f.EdValor->selectAll();
        QTest::keyClicks(f.EdValor, QStringLiteral("400"));
        QTest::keyClick(f.EdValor, Qt::Key_Return);
    });
    ASSERT_EQ(f.exec(), QDialog::Accepted);
    ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::YesNo).size(), 1);
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::YesNo)[0].startsWith(
            QStringLiteral("Este valor paga primeiro os juros (R$ 10,00) e a multa (R$ 20,00); ficam R$ 370,00 "
                           "para o principal.")))
            << dlg.texts(ScriptedDialogs::Kind::YesNo)[0].toStdString();
    dlg.clear();

    // An instalment without fees hides the parts again.
    f.setValue(500000);
    EXPECT_TRUE(f.PnEncargos->isHidden());
    EXPECT_FALSE(f.hasCharges());
}

TEST_F(LateFeesDb, TheReceivedAccountsShowTheParts)
{
    const int late = seedInstalment(client.contrato, today.addDays(-30), 1000, false);
    const int before = seedInstalment(client.contrato, today.addDays(-30), 50, false);
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 1025, 20, 5, 0, 5)").arg(late));
    // A receipt of before the parts were kept: all principal.
    exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 50)").arg(before));
    exec(QStringLiteral("UPDATE RECEBIMENTOS SET VALORPRINCIPAL = NULL, VALORMULTA = NULL, VALORJUROS = NULL, "
                        "VALORDESCONTO = NULL, VALORDISPENSA = NULL WHERE CODPARCELACONTRATO = %1")
                 .arg(before));
    receivables::ReceivedList list(dm);
    const QString day = today.toString(QStringLiteral("dd/MM/yyyy"));
    ASSERT_FALSE(list.show(day, day, {}));
    QMap<int, QStringList> shown;
    sql::Query &q = list.QContasRecebidas;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (const char *name : {"VALORPAGO", "VALORPRINCIPAL", "VALORMULTA", "VALORJUROS", "VALORDISPENSA"})
            cells << money::display(q.fieldByName(QString::fromLatin1(name)).value().toDouble());
        shown.insert(q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger(), cells);
    }
    EXPECT_EQ(shown.value(late), (QStringList {"1.025,00", "1.000,00", "20,00", "5,00", "5,00"}));
    EXPECT_EQ(shown.value(before), (QStringList {"50,00", "50,00", "0,00", "0,00", "0,00"}));
}

} // namespace
