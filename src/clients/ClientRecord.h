#pragma once
// What the client record does with the data module's datasets, apart from the
// window: early posts, the contract, the instalments, save and cancel. The
// window TFCadCli calls it from its handlers; tests call it directly.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TDm;
namespace sql {
class Query;
}

namespace clients {

class ClientRecord
{
public:
    explicit ClientRecord(TDm &dm);

    // FormCreate: the lookup lists fully fetched, the client's details opened.
    void open();
    // FormClose: the details that are not kept open.
    void close();

    // A new client row is stored before rows that refer to it: posted (applied)
    // and put straight back into edit state. Does nothing for a stored client.
    void storeClientEarly();

    // Focus entered the contract panel: the client is stored, and the contract is
    // put into edit state, or started with the contract defaults when the client
    // has none.
    void enterContractPanel();

    // The due-date question of the generation: receives the proposed base date as
    // dd/MM/yyyy and answers the typed text, or nullopt when the user cancelled.
    using AskBaseDate = std::function<std::optional<QString>(const QString &proposed)>;

    enum class GenerateResult { Generated, InvalidDate };
    struct Generation
    {
        GenerateResult result = GenerateResult::Generated;
        int count = 0; // instalments appended
        QString typedDate; // the text that was not a date
    };
    // "Gerar Parcelas": a new contract is stored first, then NRPACELAS
    // instalments are appended with the due-date rule of the client and the
    // value rule. The date is asked only when the client has a due day. A text
    // that is not a date generates nothing. The instalment list is refreshed.
    Generation generateInstalments(const AskBaseDate &ask);

    // "Gerar 1 parcela": the contract stored if new, a new instalment started.
    // The caller shows the instalment window and then calls refreshInstalments().
    void beginNewInstalment();

    // "Alterar": true when the grid's current instalment is open (PAGO not "S")
    // and was found in QParcelasContrato, which is then in edit state.
    bool beginChangeInstalment();

    struct DeleteAll
    {
        int deleted = 0;
        int refused = 0; // rows the database would not delete
        QString firstRefusal; // the database's text for the first of them
    };
    // Deletes every instalment of the contract, paid ones included, each applied
    // at once. Rows the database refuses stay; the list is refreshed.
    DeleteAll deleteAllInstalments();

    // "+ Endereços": QEnderecos open and a new address started (client stored).
    void beginNewAddress();
    // Posts and applies the address. One the database refuses (a city deleted at
    // another workstation, a character it cannot keep) is taken back out of the
    // pending changes and put back into a new row with what was typed, so the
    // user can correct or cancel it and the client can still be saved; the
    // refusal is thrown on.
    void postAddress();
    void cancelAddress();

    // After the city or branch register: the lookup list read again.
    void reloadCities();
    void reloadBranches();

    // The close question is asked only for changes of the client row itself.
    bool clientModified() const;

    // Save: dependents still being edited are posted (or dropped when they
    // carry no change), then the client row, then TsCadastros commits. A
    // refusal throws sql::Error with every typed value kept in place.
    void save();
    // Cancel: pending edits dropped, TsCadastros rolled back.
    void cancel();
    // The window freed without Save or Cancel (the run ending on a signal):
    // edits not yet posted are dropped, rows already applied stay in
    // TsCadastros for the end of the run to commit.
    void dropUnposted();

    void refreshInstalments();

    // The stored contract on screen (CODCONTRATO); nullopt while there is none.
    std::optional<int> contractCode() const;
    // The months of the first and last open instalment (PAGO not "S") of the
    // instalment list, as the carnê proposes them; nullopt when none is open.
    struct Months
    {
        QDate from, to; // the first day of each month
    };
    std::optional<Months> openInstalmentMonths() const;

    // A new contract's number taken at another workstation meanwhile: the
    // contract was stored under the next free one instead.
    struct Renumbering
    {
        int from = 0;
        int to = 0;
    };
    std::optional<Renumbering> renumbered() const { return m_renumbered; }

    // Today's date; tests put a fixed day here.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

private:
    void storeContractEarly();
    void postContract();
    bool reserveContractNumber(int number);
    static void postOrDrop(sql::Query &q, bool keepUntouchedInsert);
    TDm &m_dm;
    std::optional<int> m_proposedNumber; // the number the data module gave the new contract
    std::optional<int> m_reservedNumber;
    std::optional<Renumbering> m_renumbered;
};

} // namespace clients
