#pragma once
// The receivables console's list (the data module's QContasReceber over
// SPCONTASRECEBER) and what the console does with it, without a window:
// building and opening the list, its total, receiving the current row and
// removing an open cash-book entry.

#include "receivables/ConsoleRules.h"

#include "money/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TDm;

namespace receivables {

class ReceivablesList
{
public:
    explicit ReceivablesList(TDm &dm);

    // PrepareOpenReceivables with the condition and order clause, the
    // condition's parameters set, and the list opened.
    static void open(TDm &dm, const Condition &condition, const QString &order);
    void open(const Condition &condition, const QString &order);

    // Closes and reopens the list with its SQL and parameters unchanged.
    void reload();

    // UpdateTotal: every row's VALOR held at four decimals and added (a
    // missing value counts 0), computed in the database over the list's own
    // condition and parameters: the rows the list has not fetched yet stay
    // unfetched and the current row stays where it is.
    money::Held total();

    bool isEmpty() const;

    // The current row as the console acts on it.
    struct Row
    {
        std::optional<int> codPessoa; // empty on a cash-book row
        std::optional<int> key; // CODPARCELACONTRATO, or the CODMOVCX of a cash-book row
        money::Held valor = 0;
        bool isCashEntry() const { return !codPessoa; }
    };
    Row current() const;
    // A row of the list by its position (0 the first), without moving to it.
    Row rowAt(int row) const;

    // The slips of some rows: the instalments in order, once each; cash-book
    // rows have no slip and are counted apart.
    struct SlipChoice
    {
        QList<int> instalments;
        int cashRows = 0;
        // What the clerk is told about the cash-book rows left out; empty when none.
        QString note() const;
    };
    static SlipChoice slipChoice(const QList<Row> &rows);

    // A row of the list told by its key, to find it again after the list is
    // read again; `row` is where to go when it is not there any more.
    struct Place
    {
        std::optional<int> key;
        bool cashEntry = false;
        int row = -1;
    };
    // After "Receber" the clerk goes on with the row after the current one
    // (the current one leaves the list): that row, or at the end the one
    // before it.
    Place placeAfterCurrent() const;
    // Makes `place` the current row: the row with its key near where it was,
    // else its fallback row (kept within the list).
    void moveTo(const Place &place);

    enum class Outcome {
        Done, // written and committed
        NotFound, // "Conta não encontrada" / "Conta não contratos": the list has no such row
        ChangedElsewhere, // the row was received, reversed, removed or is being changed at another workstation
        InvalidAmount, // below R$ 0,01: nothing written
        WaiverNotAllowed // the database refused the waiver: the user lacks the right
    };

    // "Receber" on `row` with the amount received, kept to the centavo (rounded
    // as shown; below R$ 0,01 is InvalidAmount): an instalment through
    // SPRECEBEPARCELA, a cash-book entry by its key (VALOR := amount, PAGO
    // "S", DATAPGTO today); then TsCadastros commits. Only a row that is
    // still open is received, so two workstations never both receive it.
    // Other refusals of the database are thrown (sql::Error), nothing written.
    Outcome receive(const Row &row, money::Held amount, const QDate &today = QDate::currentDate());

    // What the amount received of a late instalment pays, and what was given
    // off: kept apart in the receipt (SPRECEBEPARCELA's trailing parameters).
    // Nothing of it (all zero) is the receipt of before: the amount is all
    // principal.
    struct Parts
    {
        money::Held fine = 0;
        money::Held interest = 0;
        money::Held discount = 0;
        money::Held waiver = 0;
        bool any() const { return fine || interest || discount || waiver; }
    };
    Outcome receive(const Row &row, money::Held amount, const Parts &parts, const QDate &today);

    // "Extornar" of an open cash-book entry: removed by its key, only while
    // it is still open; then TsCadastros commits.
    Outcome removeCashEntry(const Row &row);

private:
    // After a refusal of SPRECEBEPARCELA: whether the instalment is gone or
    // already received, as another workstation left it.
    bool instalmentNoLongerOpen(int key);

    TDm &m_dm;
};

} // namespace receivables
