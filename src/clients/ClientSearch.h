#pragma once
// What the client search does with QPesqClientes and QPessoas, apart from the
// window: the three searches, New and Change preparation, the status toggle and
// the client delete rule. TFPesqCli calls it; tests call it directly.

#include "forms/SearchSql.h"

#include <QString>
#include <QVariant>

class TDm;

namespace clients {

class ClientSearch
{
public:
    explicit ClientSearch(TDm &dm);

    // The list starts empty.
    void start();
    // Each answers whether rows were found.
    bool searchByName(const QString &typed);
    enum class ContractSearch { Found, NotFound, NotANumber };
    ContractSearch searchByContractNumber(const QString &typed);
    bool searchByClient(const QVariant &codPessoa);

    bool hasCurrent() const;
    QVariant currentKey() const;

    // QPessoas reopened on the selected client (OpenPerson); false on an empty list.
    bool openSelected();
    // New: QPessoas opened if needed and a new "F" / "CLIENTE" row appended.
    void prepareNew();
    // Change: the selected client reopened and put into edit state.
    bool prepareChange();

    // Active <-> inactive, committed; the list re-read and the client kept selected.
    bool toggleStatus();

    // The client delete rule, after the question. Throws sql::Error when the
    // database refuses; then nothing is committed and the list is read again.
    bool deleteSelected();

    // Re-runs the last search, so the list keeps the user's filter.
    void requery();
    // Closing: the unfiltered text, the dataset left closed.
    void finish();

private:
    void run(const QString &from, const SearchStatement &st);
    TDm &m_dm;
};

} // namespace clients
