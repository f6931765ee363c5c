/*
 * Runs one simulated workstation: it opens the journal file and the database, then for each
 * sequence number draws a random operation from a seeded generator, drives the program's lists,
 * records and cash book the way the windows do, and writes one journal line per operation.
 * Workstation keeps state between operations: which console list was last opened and a
 * received-payments window that may be reused while its contents are stale. Dialogs are scripted;
 * the captured list is cleared before each command, and the last text shown becomes the entry's
 * message. An exception that escapes an operation becomes a Failed entry, and the loop goes on.
 */
#include "Workstation.h"

#include "LoadJournal.h"

#include "clients/ClientRecord.h"
#include "clients/ClientSearch.h"
#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "money/Money.h"
#include "receivables/AmountReceived.h"
#include "receivables/CashBook.h"
#include "receivables/ConsoleRules.h"
#include "receivables/ReceivablesList.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/ReceivedList.h"
#include "receivables/Valuation.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ScriptedDialogs.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>

namespace load {

// Each worker gets its own block of 100000 cents, so amounts stay distinct across workers while
// seq is below 100000; worker 2, seq 5 gives (1000000 + 200000 + 5) × 100 = 120000500, that is
// 12.000,05.
qint64 uniqueAmount(int worker, int seq)
{
    // 10.000,00 and up, in cents, then as held units of 10^-4.
    return (1'000'000 + qint64(worker) * 100'000 + seq) * 100;
}

namespace {

using receivables::ReceivablesList;
using receivables::ReceivedList;

class Workstation
{
public:
    Workstation(const WorkstationPlan &plan, TDm &dm, ScriptedDialogs &dlg)
        : m_plan(plan), m_dm(dm), m_dlg(dlg), m_rng(plan.seed)
    { }

    // m_seq is set first because entry() and uniqueAmount read it. The weights are 30 receive, 22
    // reverse, 6 valuation, 12 cash record, 12 cash settle, 10 new client and 8 client change, out
    // of 100.
    Entry next(int seq)
    {
        m_seq = seq;
        const int pick = int(m_rng.bounded(100));
        if (pick < 30) return receive();
        if (pick < 52) return reverse();
        if (pick < 58) return valuation();
        if (pick < 70) return cashRecord();
        if (pick < 82) return cashSettle();
        if (pick < 92) return clientNew();
        return clientChange();
    }

private:
    Entry entry(Op op) const
    {
        // Outcome starts at the Entry default, Nothing, and each operation overwrites it once it
        // knows more.
        Entry e;
        e.op = op;
        e.worker = m_plan.worker;
        e.seq = m_seq;
        return e;
    }

    // A command run as the windows run it (guarded): a failure is shown to
    // the operator, and what was shown is kept with the operation.
    bool shown(Entry &e, const std::function<void()> &command)
    {
        // Cleared first so last() is the text this command showed. On failure the entry becomes
        // Refused, with an empty message if nothing was shown; on success the outcome is left for
        // the caller.
        m_dlg.clear();
        if (guarded(nullptr, command)) return true;
        e.outcome = Outcome::Refused;
        e.message = m_dlg.shown().isEmpty() ? QString() : m_dlg.last().text;
        return false;
    }
    // What a window says itself (not a failure), kept with the operation.
    void told(Entry &e, const std::function<void()> &say)
    {
        // Unlike shown, the entry is always marked Refused, because the caller only uses this when
        // the window reports a refusal.
        m_dlg.clear();
        say();
        e.outcome = Outcome::Refused;
        e.message = m_dlg.shown().isEmpty() ? QString() : m_dlg.last().text;
    }
    // A follow-up (a list read again) whose failure is shown but does not
    // undo what the operation did.
    void followUp(Entry &e, const std::function<void()> &command)
    {
        m_dlg.clear();
        // The outcome is never changed here; the message is replaced only when the follow-up
        // failed and showed something.
        if (!guarded(nullptr, command) && !m_dlg.shown().isEmpty()) e.message = m_dlg.last().text;
    }

    // Uniform in 0..n-1, from the same generator as the operation choice, so every call shifts the
    // later draws.
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }

    // The console's list on one row: reused as it is (read some operations
    // ago, maybe out of date) or opened again with `condition`.
    bool consoleRow(Entry &e, bool cash, ReceivablesList::Row *row)
    {
        // An open list of the right kind is reused 30 times in 100, so the list can be stale. The
        // kind is cleared before reopening, so a failed open is never taken as a list to reuse.
        const bool reuse = m_console == (cash ? List::Cash : List::Hot) && pick(100) < 30;
        if (!reuse) {
            const receivables::Condition condition =
                    cash ? receivables::open::ofName(QStringLiteral("CAIXA CARGA"))
                         : receivables::open::ofContractNumber(m_plan.hotContracts[pick(m_plan.hotContracts.size())]);
            m_console = List::None;
            if (!shown(e, [&] { ReceivablesList::open(m_dm, condition, QString()); })) return false;
            m_console = cash ? List::Cash : List::Hot;
        }
        int rows = 0;
        // The row count is read under shown because reading it can fail and must be journalled as
        // a refusal.
        if (!shown(e, [&] { rows = m_dm.QContasReceber.recordCount(); })) return false;
        if (rows == 0) {
            e.outcome = Outcome::Nothing;
            return false;
        }
        // A random row. It is used only when it has a key and is of the asked kind (cash entry or
        // not); otherwise the operation found nothing.
        m_dm.QContasReceber.setRecNo(pick(rows));
        *row = ReceivablesList(m_dm).current();
        if (!row->key || row->isCashEntry() != cash) {
            e.outcome = Outcome::Nothing;
            return false;
        }
        e.key = *row->key;
        return true;
    }

    // TFContasReceber::afterRefusal.
    void afterConsole(Entry &e, ReceivablesList::Outcome outcome, const QString &notFoundText)
    {
        // Mirrors what the console does after each result: Done and ChangedElsewhere reload the
        // list, and the other refusals show their text and leave the list as it is.
        switch (outcome) {
        case ReceivablesList::Outcome::Done:
            e.outcome = Outcome::Done;
            followUp(e, [&] { ReceivablesList(m_dm).reload(); });
            break;
        case ReceivablesList::Outcome::NotFound:
            told(e, [&] { dialogs().message(notFoundText); });
            break;
        case ReceivablesList::Outcome::InvalidAmount:
            told(e, [&] { dialogs().message(receivables::kInvalidAmount); });
            break;
        case ReceivablesList::Outcome::ChangedElsewhere:
            told(e, [&] { dialogs().message(receivables::kChangedAtAnotherWorkstation); });
            followUp(e, [&] { ReceivablesList(m_dm).reload(); });
            break;
        case ReceivablesList::Outcome::WaiverNotAllowed:
            told(e, [&] { dialogs().warning(receivables::kWaiverNotAllowed); });
            break;
        }
    }

    Entry receive()
    {
        Entry e = entry(Op::Receive);
        ReceivablesList::Row row;
        if (!consoleRow(e, false, &row)) return e;
        // The amount is recorded before the attempt, so a refused receipt is still journalled with
        // the amount it tried to write.
        e.amount = uniqueAmount(m_plan.worker, m_seq);
        ReceivablesList::Outcome outcome {};
        if (!shown(e, [&] { outcome = ReceivablesList(m_dm).receive(row, e.amount); })) return e;
        afterConsole(e, outcome, QStringLiteral("Conta não encontrada"));
        return e;
    }

    Entry cashSettle()
    {
        // 30 in 100 remove the cash entry; the rest receive it with a unique amount.
        const bool remove = pick(100) < 30;
        Entry e = entry(remove ? Op::CashRemove : Op::CashReceive);
        ReceivablesList::Row row;
        if (!consoleRow(e, true, &row)) return e;
        ReceivablesList::Outcome outcome {};
        if (remove) {
            if (!shown(e, [&] { outcome = ReceivablesList(m_dm).removeCashEntry(row); })) return e;
            afterConsole(e, outcome, QStringLiteral("Conta não contratos"));
        } else {
            e.amount = uniqueAmount(m_plan.worker, m_seq);
            if (!shown(e, [&] { outcome = ReceivablesList(m_dm).receive(row, e.amount); })) return e;
            afterConsole(e, outcome, QStringLiteral("Conta não encontrada"));
        }
        return e;
    }

    Entry reverse()
    {
        Entry e = entry(Op::Reverse);
        // The window stays open for a while: its list may be out of date.
        if (!m_received || pick(100) >= 30) {
            m_received.reset(); // the window closed
            m_received = std::make_unique<ReceivedList>(m_dm);
            const QString nr = QString::number(m_plan.hotContracts[pick(m_plan.hotContracts.size())]);
            std::optional<QString> refusal;
            if (!shown(e, [&] {
                    refusal = m_received->show(QStringLiteral("01/01/2000"), QStringLiteral("31/12/2100"),
                                               receivables::received::ofContractNumber(nr));
                })) {
                // The window is dropped after any failed open, so the next reverse opens a fresh
                // one instead of reusing a half-opened list.
                m_received.reset();
                return e;
            }
            if (refusal) {
                told(e, [&] { dialogs().warning(*refusal); });
                m_received.reset();
                return e;
            }
        }
        sql::Query &q = m_received->QContasRecebidas;
        int rows = 0;
        if (!shown(e, [&] { rows = q.recordCount(); })) return e;
        if (rows == 0) {
            e.outcome = Outcome::Nothing;
            return e;
        }
        q.setRecNo(pick(rows));
        // The instalment and the paid amount are read before reversing, while the row still holds
        // them; a paid value that money::held cannot convert is recorded as 0.
        e.key = q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger();
        e.extra = money::held(q.fieldByName(QStringLiteral("VALORPAGO")).asDouble()).value_or(0);
        ReceivedList::Outcome outcome {};
        if (!shown(e, [&] { outcome = m_received->reverse(); })) return e;
        switch (outcome) {
        case ReceivedList::Outcome::Done:
            e.outcome = Outcome::Done;
            break;
        case ReceivedList::Outcome::Nothing:
            e.outcome = Outcome::Nothing;
            break;
        case ReceivedList::Outcome::ChangedElsewhere:
            told(e, [&] { dialogs().message(receivables::kChangedAtAnotherWorkstation); });
            break;
        }
        // The window is read again after every result, including Nothing, as it stays open for
        // later reverses.
        followUp(e, [&] { m_received->reload(); });
        return e;
    }

    Entry valuation()
    {
        Entry e = entry(Op::Valuation);
        const QDate month = m_plan.months[pick(m_plan.months.size())];
        e.text = month.toString(QStringLiteral("yyyy-MM"));
        receivables::MonthValuation::Result result;
        try {
            // Failures are caught here rather than through shown so the operator text comes from
            // valuationFailureText; told then marks the entry Refused.
            result = receivables::MonthValuation(m_dm).run(month.month(), month.year());
        } catch (const std::exception &ex) {
            told(e, [&] { ShowError(receivables::valuationFailureText(ex)); });
            return e;
        }
        e.outcome = Outcome::Done;
        // key holds the count of rows selected and extra the count valued, not an identifier.
        e.key = result.selected;
        e.extra = result.valued;
        // The console opens on the month.
        m_console = List::None;
        followUp(e, [&] {
            ReceivablesList::open(m_dm, receivables::open::ofMonth(month.month(), month.year()), QString());
            m_dm.QContasReceber.recordCount();
        });
        return e;
    }

    Entry cashRecord()
    {
        Entry e = entry(Op::CashRecord);
        // 40 in 100 are paid entries, journalled as extra 1; the rest are receivables, extra 0.
        const bool paid = pick(100) < 40;
        receivables::CashBook book(m_dm);
        if (!shown(e, [&] { book.begin(paid ? receivables::CashKind::Entry : receivables::CashKind::Receivable); }))
            return e;
        e.text = QStringLiteral("CAIXA CARGA %1.%2").arg(m_plan.worker).arg(m_seq);
        e.amount = uniqueAmount(m_plan.worker, m_seq);
        e.extra = paid ? 1 : 0;
        const sql::Field &key = m_dm.QMovCx.fieldByName(QStringLiteral("CODMOVCX"));
        // The key field may still be null before the save, and is then journalled as 0.
        e.key = key.isNull() ? 0 : key.asLargeInt();
        m_dm.QMovCx.fieldByName(QStringLiteral("DESCRICAO")).setValue(e.text);
        m_dm.QMovCx.fieldByName(QStringLiteral("VALOR")).setValue(money::toDouble(e.amount));
        // TFMovCx::BtnGravarClick, then Cancel when it was refused.
        m_dlg.clear();
        try {
            if (const std::optional<QString> refusal = book.save()) {
                dialogs().warning(*refusal);
                e.outcome = Outcome::Refused;
            } else {
                e.outcome = Outcome::Done;
            }
        } catch (const std::exception &ex) {
            ShowException(ex);
            e.outcome = Outcome::Refused;
        }
        // Cancel runs only after a refusal, as the window does after a refused save.
        if (e.outcome == Outcome::Refused) {
            e.message = m_dlg.shown().isEmpty() ? QString() : m_dlg.last().text;
            book.cancel();
        }
        return e;
    }

    Entry clientNew()
    {
        Entry e = entry(Op::ClientNew);
        e.text = QStringLiteral("CLIENTE CARGA %1.%2").arg(m_plan.worker).arg(m_seq);
        // One to three beneficiaries and one to six instalments, both drawn before the record is
        // opened.
        e.amount = 1 + pick(3); // beneficiaries
        e.extra = 1 + pick(6); // instalments
        clients::ClientRecord record(m_dm);
        // The steps of TFCadCli: New, the name, the beneficiaries panel, the
        // contract panel, "Gerar Parcelas", "Gravar"; on a refusal, "Cancelar".
        const bool saved = shown(e, [&] {
            // Every step runs inside one shown, so a failure at any step refuses the whole
            // operation and keeps the text shown.
            clients::ClientSearch(m_dm).prepareNew();
            record.open();
            m_dm.QPessoas.fieldByName(QStringLiteral("NOME")).setValue(e.text);
            record.storeClientEarly();
            sql::Query &b = m_dm.QBeneficiarios;
            if (!b.isActive()) b.open();
            for (int k = 1; k <= e.amount; ++k) {
                b.append();
                b.fieldByName(QStringLiteral("NOME"))
                        .setValue(QStringLiteral("BENEF CARGA %1.%2.%3").arg(m_plan.worker).arg(m_seq).arg(k));
                b.fieldByName(QStringLiteral("PARENTESCO")).setValue(QStringLiteral("Filho"));
                b.post();
            }
            record.enterContractPanel();
            sql::Query &c = m_dm.QContrato;
            c.fieldByName(QStringLiteral("PERCENTAGEM")).setValue(7.5);
            c.fieldByName(QStringLiteral("VALORBASE")).setValue(1000.0);
            c.fieldByName(QStringLiteral("NRPACELAS")).setValue(int(e.extra));
            record.generateInstalments({});
            record.save();
        });
        if (saved) {
            e.outcome = Outcome::Done;
        } else {
            // The save's refusal text is what the entry keeps; cancel runs guarded and its own
            // failure is not journalled.
            const QString refusal = e.message;
            guarded(nullptr, [&] { record.cancel(); });
            e.message = refusal;
        }
        // Closed after both success and refusal.
        guarded(nullptr, [&] { record.close(); });
        return e;
    }

    Entry clientChange()
    {
        Entry e = entry(Op::ClientChange);
        // key is the client changed, and text the name of the beneficiary added to it.
        e.key = m_plan.hotClients[pick(m_plan.hotClients.size())];
        e.text = QStringLiteral("BENEF ALT %1.%2").arg(m_plan.worker).arg(m_seq);
        clients::ClientSearch search(m_dm);
        bool found = false;
        // A client that cannot be found or prepared for change is journalled as Nothing, not as a
        // refusal.
        if (!shown(e, [&] { found = search.searchByClient(int(e.key)) && search.prepareChange(); })) return e;
        if (!found) {
            e.outcome = Outcome::Nothing;
            return e;
        }
        clients::ClientRecord record(m_dm);
        const bool saved = shown(e, [&] {
            record.open();
            m_dm.QPessoas.fieldByName(QStringLiteral("FONE"))
                    .setValue(QStringLiteral("(11) 9%1").arg(m_rng.bounded(10000000, 99999999)));
            sql::Query &b = m_dm.QBeneficiarios;
            if (!b.isActive()) b.open();
            b.append();
            b.fieldByName(QStringLiteral("NOME")).setValue(e.text);
            b.fieldByName(QStringLiteral("PARENTESCO")).setValue(QStringLiteral("Neto"));
            b.post();
            record.save();
        });
        if (saved) {
            e.outcome = Outcome::Done;
        } else {
            const QString refusal = e.message;
            guarded(nullptr, [&] { record.cancel(); });
            e.message = refusal;
        }
        guarded(nullptr, [&] { record.close(); });
        // The search is finished only after the record has closed.
        search.finish();
        return e;
    }

    // Which console list was opened last; None means it must be opened again before it can be
    // reused.
    enum class List { None, Hot, Cash };

    const WorkstationPlan &m_plan;
    TDm &m_dm;
    ScriptedDialogs &m_dlg;
    QRandomGenerator m_rng;
    int m_seq = 0;
    List m_console = List::None;
    // The received-payments window kept open between reverse operations; null when none is open.
    std::unique_ptr<ReceivedList> m_received;
};

} // namespace

int runWorkstation(const WorkstationPlan &plan)
{
    QFile file(plan.journal);
    // Truncate starts the journal over on each run. Return code 3 means the journal could not be
    // written or the database could not be reached; 0 is returned even when operations failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "estação %d: não foi possível gravar %s\n", plan.worker, qPrintable(plan.journal));
        return 3;
    }
    QTextStream out(&file);
    ScriptedDialogs dlg;
    TDm dm;
    try {
        dm.Connect(plan.database, plan.params);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "estação %d: %s\n", plan.worker, qPrintable(ExceptionText(e)));
        return 3;
    }
    Workstation station(plan, dm, dlg);
    for (int seq = 0; seq < plan.operations; ++seq) {
        // Each line is flushed at once, so if the process ends early the lines already written are
        // still in the file.
        Entry e;
        try {
            e = station.next(seq);
        } catch (const std::exception &ex) {
            // Escaped every handler: the program would have ended here.
            e.worker = plan.worker;
            // The entry is rebuilt from defaults, so op stays at its default rather than the
            // operation that ran.
            e.seq = seq;
            e.outcome = Outcome::Failed;
            e.message = ExceptionText(ex);
        }
        out << e.toLine() << '\n';
        out.flush();
    }
    return 0;
}

} // namespace load
