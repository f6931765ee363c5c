// Grabs the receivables windows on demo rows. With VELMORA_SCREENSHOTS_DIR set
// the pictures are written there; otherwise to a temporary folder.

#include "ReceivablesFixture.h"

#include "receivables/CashBook.h"
#include "receivables/UContasReceber.h"
#include "receivables/UContasRecebidas.h"
#include "receivables/UEscolhaMes.h"
#include "receivables/UMovCx.h"
#include "receivables/UPeriodo.h"
#include "receivables/UPesqAgrupPeriodo.h"
#include "receivables/UReceberParcela.h"

#include "widgets/DbEditors.h"
#include "widgets/Dialogs.h"
#include "receivables/Receipts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

using receivables::test::ReceivablesFixture;

// Screenshots go to the directory named by the environment variable, or else to a temporary
// directory. The QTemporaryDir member removes that temporary directory when the fixture is
// destroyed.
class Screens : public ReceivablesFixture
{
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        const QString env = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR");
        out = env.isEmpty() ? tmp.path() : env;
        // mkpath creates the output directory, and any missing parent directories, if it does not
        // exist yet.
        QDir().mkpath(out);
    }
    // The window is shown and made active, and events are processed three times so layout and
    // painting settle before the grab. A null picture stops the test. A picture 150 pixels wide or
    // less, or a failed save, is reported under the file name.
    void save(QWidget *w, const char *name)
    {
        w->show();
        QApplication::setActiveWindow(w);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_GT(shot.width(), 150) << name;
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)))) << name;
    }
    QTemporaryDir tmp;
    QString out;
};

TEST_F(Screens, ReceivablesWindows)
{
    const QDate today = QDate::currentDate();
    const char *names[] = {"Maria Aparecida D'Ávila", "José da Silva Nogueira", "Antônio Carlos Ribeiro",
                           "Francisca das Chagas Lima", "Raimundo Nonato Bezerra"};
    // ++nr runs before use, so the contract numbers are 1041 to 1045. For example, 1041 is odd and
    // 1041 % 7 is 5, so its three instalments are 113.85 each, due 3, 2 and 1 months back plus 5
    // days.
    int nr = 1040;
    for (const char *n : names) {
        const auto c = seedClient(QString::fromUtf8(n), ++nr);
        for (int k = 3; k >= 1; --k)
            seedInstalmentRaw(c.contrato, today.addMonths(-k).addDays(nr % 7), nr % 2 ? "113.85" : "36.2603");
    }
    seedCashRow(today.addDays(-2), "250", QStringLiteral("Aluguel do consultório"), false);
    const auto paid = seedClient(QStringLiteral("Sebastiana Rocha"), 1100);
    // This instalment is received at once, so the received-accounts window has a receipt to show.
    const int key = seedInstalmentRaw(paid.contrato, today.addDays(-4), "113.85");
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 113.85)").arg(key));
    fdb.commit();

    TFContasReceber console(session, openFromMenu());
    // Selects the second entry of the order list before the grab.
    console.LbOrdem->setCurrentRow(1);
    save(&console, "contas-receber.png");
    console.hide();

    TFContasRecebidas received(session);
    save(&received, "contas-recebidas.png");
    received.hide();

    TFEscolhaMes month;
    save(&month, "escolha-mes.png");
    month.hide();

    // The cash entry is begun only so the cash window shows an entry form. It is cancelled after
    // the grab so nothing stays pending on dm.
    receivables::CashBook(dm).begin(receivables::CashKind::Entry);
    TFMovCx &cash = session.FMovCx();
    cash.setCaption(receivables::CashBook::title(receivables::CashKind::Entry));
    save(&cash, "movcx.png");
    cash.hide();
    receivables::CashBook(dm).cancel();

    TFReceberParcela &value = session.FReceberParcela();
    value.setValue(362603);
    save(&value, "receber-parcela.png");
    value.hide();

    TFPeriodo period;
    save(&period, "periodo.png");
    period.hide();

    TFPesqAgrupPeriodo grouped;
    grouped.LbDesc->setText(QStringLiteral("Cidade"));
    grouped.EdNome->setText(QStringLiteral("Rio Branco"));
    save(&grouped, "pesq-agrup-periodo.png");
    grouped.hide();
}

} // namespace

namespace {
// The receipt question as the program's Qt boxes show it, and the console's
// pop-up with the workstation's choice.
TEST_F(Screens, ReceiptQuestionAndChoice)
{
    // With the scripted dialogs removed, the real QMessageBox comes up. The onModal handler grabs
    // it, checks that its check box carries the do-not-ask text, ticks the box and clicks Yes, so
    // the answer must come back as yes and checked.
    setDialogs(nullptr); // the Qt boxes
    QtDialogs qt;
    Dialogs::CheckedAnswer answer;
    receivables::test::onModal<QMessageBox>([&](QMessageBox *box) {
        QApplication::processEvents();
        const QPixmap shot = box->grab();
        EXPECT_TRUE(shot.save(QDir(out).filePath(QStringLiteral("recibo-pergunta.png"))));
        ASSERT_TRUE(box->checkBox());
        EXPECT_EQ(box->checkBox()->text(), receivables::kDoNotAskAgain);
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Yes)->click();
    });
    answer = qt.yesNoWithCheck(receivables::kAskPrintReceipt, receivables::kDoNotAskAgain);
    EXPECT_TRUE(answer.yes);
    EXPECT_TRUE(answer.checked);
    // The scripted dialogs are restored for the rest of the test.
    setDialogs(&dlg);

    // With the choice set to Ask, the console's receipt submenu shows the choice being made. Both
    // pop-ups open at fixed points so the grab is repeatable, and both are closed afterwards.
    receivables::setReceiptChoice(receivables::ReceiptChoice::Ask);
    TFContasReceber console(session, openFromMenu());
    console.show();
    console.PopupMenu1->popup(console.mapToGlobal(QPoint(200, 200)));
    console.MnRecibo->popup(console.mapToGlobal(QPoint(300, 230)));
    QApplication::processEvents();
    EXPECT_TRUE(console.MnRecibo->grab().save(QDir(out).filePath(QStringLiteral("recibo-escolha.png"))));
    console.MnRecibo->close();
    console.PopupMenu1->close();
}

// A receipt of another amount than the one due: the program's Qt box asks,
// both amounts in figures and in words; No keeps the amount dialog open.
TEST_F(Screens, ReceiptOfAnotherAmountAsksFirst)
{
    setDialogs(nullptr); // the Qt boxes
    TFReceberParcela &value = session.FReceberParcela();
    value.setValue(1518000); // 151,80 due
    save(&value, "receber-parcela-oferta.png");
    QString asked;
    receivables::test::onModal<QMessageBox>([&](QMessageBox *box) {
        QApplication::processEvents();
        asked = box->text();
        EXPECT_TRUE(box->grab().save(QDir(out).filePath(QStringLiteral("receber-parcela-diferenca.png"))));
        box->button(QMessageBox::No)->click();
    });
    value.EdValor->selectAll();
    // The text typed is 15.180,00, a hundred times the 151,80 due, so confirming triggers the
    // question about a different amount.
    QTest::keyClicks(value.EdValor, QStringLiteral("15.180,00"));
    value.BtnConfirmarClick();
    // The question gives the typed amount in figures and in words. Answering No leaves the dialog
    // visible with the typed text untouched.
    EXPECT_TRUE(asked.contains(QStringLiteral("R$ 15.180,00 (quinze mil cento e oitenta reais)")))
            << asked.toStdString();
    EXPECT_TRUE(value.isVisible());
    EXPECT_EQ(value.EdValor->text(), QStringLiteral("15.180,00"));
    value.hide();
}

} // namespace

// A late instalment: its parts shown, the total offered, the waiver open to
// a user with the right; the dialog grows to show them and shrinks back.
TEST_F(Screens, LateInstalmentShowsItsParts)
{
    TFReceberParcela &value = session.FReceberParcela();
    value.setValue(1518000);
    save(&value, "receber-parcela-simples.png");
    const int plainHeight = value.height();
    // In ten-thousandths, 151,80 + 3,04 of fine + 1,52 of interest = 156,36. That total appears
    // both as the label and as the amount offered.
    collection::Charges c;
    c.principal = 1518000;
    c.fine = 30400;
    c.interest = 15200;
    c.late = true;
    c.daysLate = 30;
    value.setCharges(c, true);
    save(&value, "receber-parcela-encargos.png");
    EXPECT_GT(value.height(), plainHeight);
    EXPECT_EQ(value.LbTotal->text(), QStringLiteral("156,36"));
    EXPECT_EQ(value.EdValor->text(), QStringLiteral("156,36"));
    // Setting a plain value again removes the charges, and once events run the dialog returns to
    // its plain height.
    value.setValue(1518000);
    QApplication::processEvents();
    EXPECT_EQ(value.height(), plainHeight);
    value.hide();
}
