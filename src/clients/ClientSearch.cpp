#include "clients/ClientSearch.h"

#include "clients/ClientRules.h"
#include "forms/SearchSql.h"
#include "data/UDm.h"

namespace clients {

namespace {
const QString kTable = QStringLiteral("SPCLIENTES");
const QString kField = QStringLiteral("NOME");

// The searches list what SPCLIENTES gives (its columns, rows and order) but read
// it from the tables: a condition on the procedure's rows is tested only after
// every client has been made into one (minutes on 100,000 clients), while on
// PESSOAS it uses the indexes. The contract number is the client's largest;
// "+ 0" keeps the engine from walking the whole contract-number index for each
// client to find it.
const QString kSelect =
        QStringLiteral("SELECT P.CODPESSOA, P.NOME, P.STATUS, P.FONE, (SELECT CAST(MAX(C.NRCONTRATO + 0) AS INTEGER) "
                       "FROM CONTRATOS C WHERE C.CODPESSOA = P.CODPESSOA) AS NRCONTRATO");
const QString kFromClients = QStringLiteral("FROM PESSOAS P");
// Clients of the very same name in the order they were registered (by NOME alone
// the engine leaves their order to chance).
const QString kOrder = QStringLiteral("ORDER BY P.NOME, P.CODPESSOA");
} // namespace

ClientSearch::ClientSearch(TDm &dm) : m_dm(dm) { }

void ClientSearch::run(const QString &from, const SearchStatement &st)
{
    sql::Query &q = m_dm.QPesqClientes;
    q.close();
    q.setSql(QStringList {kSelect, from, st.where, kOrder});
    for (const auto &[name, value] : st.params)
        q.paramByName(name).setValue(value);
    q.open();
}

void ClientSearch::start()
{
    run(kFromClients, {QStringLiteral("WHERE P.CODPESSOA IS NULL"), {}});
}

bool ClientSearch::searchByName(const QString &typed)
{
    // The typed text travels as a parameter and STARTING WITH has no wildcards:
    // quotes, "%", "_" and "\" match literally, and the index on UPPER(NOME) is used.
    if (!searchsql::canMatch(typed))
        run(kFromClients, {QStringLiteral("WHERE 1 = 0"), {}});
    else
        run(kFromClients, {QStringLiteral("WHERE UPPER(P.NOME) STARTING WITH UPPER(%1)")
                                   .arg(searchsql::wideParam(QLatin1String(searchsql::PrefixParam))),
                           {{QString::fromLatin1(searchsql::PrefixParam), typed}}});
    return !m_dm.QPesqClientes.isEmpty();
}

ClientSearch::ContractSearch ClientSearch::searchByContractNumber(const QString &typed)
{
    const std::optional<qint64> number = contractNumberOf(typed);
    if (!number) {
        start();
        return ContractSearch::NotANumber;
    }
    // The clients holding a contract of that number, kept when it is their largest.
    run(QStringLiteral("FROM (SELECT DISTINCT K.CODPESSOA FROM CONTRATOS K WHERE K.NRCONTRATO = :NRCONTRATO) K "
                       "JOIN PESSOAS P ON P.CODPESSOA = K.CODPESSOA"),
        {QStringLiteral("WHERE (SELECT MAX(C.NRCONTRATO + 0) FROM CONTRATOS C WHERE C.CODPESSOA = P.CODPESSOA) "
                        "= :NRCONTRATO"),
         {{QStringLiteral("NRCONTRATO"), *number}}});
    return m_dm.QPesqClientes.isEmpty() ? ContractSearch::NotFound : ContractSearch::Found;
}

bool ClientSearch::searchByClient(const QVariant &codPessoa)
{
    bool ok = false;
    const qint64 key = codPessoa.toLongLong(&ok);
    if (!ok) {
        start();
        return false;
    }
    run(kFromClients, {QStringLiteral("WHERE P.CODPESSOA = :CODPESSOA"), {{QStringLiteral("CODPESSOA"), key}}});
    return !m_dm.QPesqClientes.isEmpty();
}

bool ClientSearch::hasCurrent() const
{
    return m_dm.QPesqClientes.isActive() && !m_dm.QPesqClientes.isEmpty();
}

QVariant ClientSearch::currentKey() const
{
    if (!hasCurrent()) return {};
    return m_dm.QPesqClientes.fieldByName("CODPESSOA").value();
}

bool ClientSearch::openSelected()
{
    if (!hasCurrent()) return false;
    m_dm.OpenPerson(m_dm.QPesqClientes.fieldByName("CODPESSOA").asString());
    return !m_dm.QPessoas.isEmpty();
}

void ClientSearch::prepareNew()
{
    sql::Query &p = m_dm.QPessoas;
    if (!p.isActive()) {
        // Appending reads the whole result first: the listing of every client the
        // module starts with would be read for nothing.
        if (!p.sql().join(QLatin1Char(' ')).contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            p.setSql(QStringList {QStringLiteral("SELECT * FROM PESSOAS"), QStringLiteral("WHERE CODPESSOA IS NULL")});
        p.open();
    }
    p.append();
    p.fieldByName("PESSOA").setValue(QStringLiteral("F"));
    p.fieldByName("TIPO").setValue(QStringLiteral("CLIENTE"));
}

bool ClientSearch::prepareChange()
{
    if (!openSelected()) return false;
    m_dm.QPessoas.edit();
    return true;
}

bool ClientSearch::toggleStatus()
{
    if (!openSelected()) return false;
    const QVariant key = currentKey();
    sql::Query &p = m_dm.QPessoas;
    p.edit();
    p.fieldByName("STATUS").setValue(toggledStatus(p.fieldByName("STATUS").asString()));
    if (!m_dm.TsCadastros.inTransaction()) m_dm.TsCadastros.start();
    try {
        p.post();
    } catch (...) {
        p.cancel();
        throw;
    }
    m_dm.TsCadastros.commitRetaining();
    requery();
    m_dm.QPesqClientes.locate("CODPESSOA", key);
    return true;
}

bool ClientSearch::deleteSelected()
{
    if (!openSelected()) return false;
    const QVariant key = currentKey();
    if (!m_dm.TsCadastros.inTransaction()) m_dm.TsCadastros.start();
    try {
        m_dm.QPessoas.deleteRecord();
    } catch (...) {
        // Nothing is committed; the client stays as it was, in the list and in QPessoas.
        m_dm.QPessoas.close();
        m_dm.QPessoas.open();
        requery();
        m_dm.QPesqClientes.locate("CODPESSOA", key);
        throw;
    }
    requery();
    m_dm.TsCadastros.commitRetaining();
    return true;
}

void ClientSearch::requery()
{
    m_dm.QPesqClientes.close();
    m_dm.QPesqClientes.open();
}

void ClientSearch::finish()
{
    searchsql::reset(m_dm.QPesqClientes, kTable, kField);
}

} // namespace clients
