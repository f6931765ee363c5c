// After "Receber" the console offers the receipt as this workstation chose:
// "Perguntar" asks (with "Não perguntar de novo"), "Sempre" prints without
// asking, "Nunca" never; no receipt while no receipt template is catalogued.

#include "ReceivablesFixture.h"

#include "receivables/Receipts.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/UContasReceber.h"
#include "receivables/UContasRecebidas.h"

#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

using receivables::ReceiptChoice;
using receivables::test::ReceivablesFixture;

class ReceiptOffer : public ReceivablesFixture
{
protected:
    struct Printed
    {
        bool cashEntry = false;
        int code = 0;
        bool operator==(const Printed &) const = default;
    };

    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        // Set after the base SetUp, so the recorder replaces the session's receipt printer before
        // any console is built and every print request lands in `printed`, in order.
        session.printReceipt = [this](QWidget *, bool cashEntry, int code) { printed << Printed {cashEntry, code}; };
    }

    void catalogueReceipt()
    {
        // Adds one report of type RECIBO under a fresh CODIGOS key and commits it; the tests treat
        // this row as what opens the receipt gate.
        fdb.exec(QStringLiteral("INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (GEN_ID(CODIGOS, 1), "
                                "'Recibo', 'RECIBO')"));
        fdb.commit();
    }

    std::unique_ptr<TFContasReceber> console()
    {
        // Opens on the list as the main menu does (due up to today), so an instalment seeded three
        // days back is among its rows.
        auto c = std::make_unique<TFContasReceber>(session, openFromMenu());
        // Accepts the full due amount at the amount prompt, so each Receber pays the instalment
        // without a scripted amount.
        c->askAmount = [](money::Held due) -> std::optional<money::Held> { return due; };
        c->show();
        // Lets pending events run so the shown window settles before the test acts on it.
        QApplication::processEvents();
        return c;
    }

    // Receives the row of `key` (an instalment, or a cash-book row with `cash`).
    void receive(TFContasReceber &c, int key, bool cash = false)
    {
        sql::Query &q = dm.QContasReceber;
        const int n = q.recordCount();
        for (int row = 0; row < n; ++row) {
            // setRecNo moves the current row, which is the row BtnReceberClick acts on.
            q.setRecNo(row);
            // A key alone is ambiguous here: cash-book rows are matched through the same
            // CODPARCELACONTRATO column but have no CODPESSOA, so isNull() == cash picks the right
            // kind, e.g. receive(c, entry, true) matches only the null-CODPESSOA row keyed entry.
            if (q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger() == key &&
                q.fieldByName(QStringLiteral("CODPESSOA")).isNull() == cash) {
                c.BtnReceberClick();
                return;
            }
        }
        // Reached only when no row matched, such as a key not in the list; the test is marked
        // failed but goes on.
        ADD_FAILURE() << "no row " << key;
    }

    QStringList questions() const { return dlg.texts(ScriptedDialogs::Kind::YesNoWithCheck); }
    // Read raw from the settings file, so a hand-typed value such as "sempre" is compared as
    // written.
    QString stored() const { return ReadIniString(QStringLiteral("RECIBO"), QStringLiteral("IMPRIMIR")); }

    QList<Printed> printed;
    // Captured once, so every seeded due date is relative to the same day.
    const QDate today = QDate::currentDate();
};

TEST_F(ReceiptOffer, EachChoiceAndAnswerAsksPrintsAndRemembersAsItSays)
{
    catalogueReceipt();
    enum class Answer { None, Yes, No, YesChecked, NoChecked };
    struct Case
    {
        const char *stored; // the settings file before the receipt
        Answer answer;
        bool asked, printed;
        const char *storedAfter;
    };
    // The table's expectations: "Perguntar" answered Yes with the box checked prints once and
    // stores "Sempre"; lower-case "sempre" prints without asking yet stays as typed; an unknown
    // word asks like "Perguntar" and is left unchanged when answered No.
    const Case cases[] = {
            {"", Answer::Yes, true, true, ""}, // nothing set: "Perguntar"
            {"Perguntar", Answer::No, true, false, "Perguntar"},
            {"Perguntar", Answer::YesChecked, true, true, "Sempre"},
            {"Perguntar", Answer::NoChecked, true, false, "Nunca"},
            {"Sempre", Answer::None, false, true, "Sempre"},
            {"Nunca", Answer::None, false, false, "Nunca"},
            {"sempre", Answer::None, false, true, "sempre"}, // typed by hand
            {"qualquer", Answer::No, true, false, "qualquer"}, // unknown: asks
    };
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + std::to_string(int(c.answer)));
        // A fresh instalment per case, since each case pays the one it seeds; its key is the one
        // the receipt must carry.
        const int key = seedInstalmentRaw(ana.contrato, today.addDays(-3), "40");
        WriteIniString(QStringLiteral("RECIBO"), QStringLiteral("IMPRIMIR"), QString::fromLatin1(c.stored));
        // Clears the previous case's dialogs and prints so each expectation counts only this case.
        dlg.clear();
        printed.clear();
        // Queues the scripted answer before the console opens; None queues nothing, so a question
        // that should not appear has no answer waiting.
        switch (c.answer) {
        case Answer::Yes:
            dlg.answerYes();
            break;
        case Answer::No:
            dlg.answerNo();
            break;
        case Answer::YesChecked:
            dlg.answerYesChecked();
            break;
        case Answer::NoChecked:
            dlg.answerNoChecked();
            break;
        case Answer::None:
            break;
        }
        auto window = console();
        receive(*window, key);
        // The payment is expected to be committed whatever happens with the receipt.
        EXPECT_EQ(committedCount(QStringLiteral("PARCELASCONTRATO"),
                                 QStringLiteral("PAGO = 'S' AND CODPARCELACONTRATO = %1").arg(key)),
                  1);
        EXPECT_EQ(questions(), c.asked ? QStringList {receivables::kAskPrintReceipt} : QStringList {});
        EXPECT_EQ(dlg.shown().size(), c.asked ? 1 : 0);
        EXPECT_EQ(printed, c.printed ? (QList<Printed> {{false, key}}) : QList<Printed> {});
        EXPECT_EQ(stored(), QString::fromLatin1(c.storedAfter));
        // No scripted answer may be left over, so a case that should ask did ask.
        EXPECT_EQ(dlg.pendingAnswers(), 0);
    }
}

TEST_F(ReceiptOffer, ACashEntryPrintsItsOwnReceiptAndARefusedReceiptOffersNone)
{
    catalogueReceipt();
    // Always, so an offered receipt prints with no question and the test sees only whether one is
    // offered.
    receivables::setReceiptChoice(ReceiptChoice::Always);
    const int entry = seedCashRow(today.addDays(-1), "80", QStringLiteral("Consulta avulsa"), false);
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-3), "40");
    auto c = console();
    receive(*c, entry, true);
    // A cash-book receipt is flagged as a cash entry and carries the entry's own key.
    EXPECT_EQ(printed, (QList<Printed> {{true, entry}}));

    // Received at another workstation meanwhile: nothing received here, no receipt.
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 40)").arg(key));
    // Pays the instalment behind the console's back; its loaded list still shows it unpaid.
    fdb.commit();
    printed.clear();
    // Receber on the row paid elsewhere is expected to show only the
    // changed-at-another-workstation message and to print nothing.
    receive(*c, key);
    EXPECT_EQ(dlg.texts(), QStringList {receivables::kChangedAtAnotherWorkstation});
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(ReceiptOffer, NoReceiptTemplateOrNoReceiptFormOffersNothing)
{
    // Without a RECIBO template the gate is shut whatever the choice.
    EXPECT_FALSE(receivables::receiptsAvailable(dm));
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    // Both choices that could offer a receipt are tried, showing the gate shuts whatever the
    // choice.
    for (ReceiptChoice choice : {ReceiptChoice::Ask, ReceiptChoice::Always}) {
        receivables::setReceiptChoice(choice);
        const int key = seedInstalmentRaw(ana.contrato, today.addDays(-3), "40");
        auto c = console();
        receive(*c, key);
        EXPECT_TRUE(dlg.shown().isEmpty());
        EXPECT_TRUE(printed.isEmpty());
    }
    // A template of another type does not open it either.
    fdb.exec(QStringLiteral("INSERT INTO RELATORIOS (CODRELATORIO, NOME, TIPO) VALUES (GEN_ID(CODIGOS, 1), "
                            "'Recibo', 'FRelCx')"));
    fdb.commit();
    // Only type RECIBO counts: a same-named report of another type leaves the gate shut.
    EXPECT_FALSE(receivables::receiptsAvailable(dm));
    catalogueReceipt();
    EXPECT_TRUE(receivables::receiptsAvailable(dm));

    // Catalogued, but the program has no receipt form: no question.
    session.printReceipt = {};
    // Ask would show a question if a receipt were offered, so an empty dialog list shows none was.
    receivables::setReceiptChoice(ReceiptChoice::Ask);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-3), "40");
    auto c = console();
    receive(*c, key);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(ReceiptOffer, ThePopupMenuShowsAndChangesTheChoice)
{
    // Starts at Never so switching to Perguntar changes both the check marks and the stored text.
    receivables::setReceiptChoice(ReceiptChoice::Never);
    auto c = console();
    EXPECT_TRUE(c->MnReciboNunca->isChecked());
    EXPECT_FALSE(c->MnReciboPerguntar->isChecked());
    EXPECT_EQ(c->MnRecibo->title(), QStringLiteral("Recibo após Receber"));
    QStringList captions;
    for (QAction *a : c->MnRecibo->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList {QStringLiteral("Sempre"), QStringLiteral("Perguntar"), QStringLiteral("Nunca")}));

    // One trigger is expected to update the in-memory choice, write "Perguntar" to the settings
    // file and move the check mark.
    c->MnReciboPerguntar->trigger();
    EXPECT_EQ(receivables::receiptChoice(), ReceiptChoice::Ask);
    EXPECT_EQ(stored(), QStringLiteral("Perguntar"));
    EXPECT_TRUE(c->MnReciboPerguntar->isChecked());
    EXPECT_FALSE(c->MnReciboNunca->isChecked());

    // Changed elsewhere (the question's check box, another window): shown when the menu opens.
    receivables::setReceiptChoice(ReceiptChoice::Always);
    // Emitting aboutToShow by hand stands for opening the menu; the check marks are expected to
    // follow the changed choice only then.
    emit c->PopupMenu1->aboutToShow();
    EXPECT_TRUE(c->MnReciboSempre->isChecked());
    EXPECT_FALSE(c->MnReciboPerguntar->isChecked());
}

TEST_F(ReceiptOffer, TheReceivedAccountsPrintTheReceiptOfTheCurrentRowAgain)
{
    const auto ana = seedClient(QStringLiteral("Ana"), 1001);
    const int key = seedInstalmentRaw(ana.contrato, today.addDays(-3), "40");
    fdb.exec(QStringLiteral("EXECUTE PROCEDURE SPRECEBEPARCELA(%1, 40)").arg(key));
    fdb.commit();
    {
        TFContasRecebidas window(session);
        // The item is expected to keep the visibility it got when the window was built, hence a
        // new window after cataloguing.
        EXPECT_FALSE(window.ImprimirRecibo1->isVisible()); // no receipt template
    }
    catalogueReceipt();
    receivables::setReceiptChoice(ReceiptChoice::Never); // asked for by hand: printed whatever the choice
    TFContasRecebidas window(session);
    EXPECT_TRUE(window.ImprimirRecibo1->isVisible());
    EXPECT_EQ(window.ImprimirRecibo1->text(), QStringLiteral("Imprimir Recibo"));
    // The reprint asks nothing and carries the current row's instalment key as a non-cash receipt.
    window.ImprimirRecibo1->trigger();
    EXPECT_EQ(printed, (QList<Printed> {{false, key}}));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

} // namespace
