#include "clients/ClientSearch.h"

#include "clients/ClientRules.h"
#include "forms/SearchSql.h"
#include "data/UDm.h"

namespace clients {

namespace {
const QString kTable = QStringLiteral("SPCLIENTES");
const QString kField = QStringLiteral("NOME");
} // namespace

ClientSearch::ClientSearch(TDm &dm) : m_dm(dm) { }

void ClientSearch::run(const QString &where)
{
    searchsql::run(m_dm.QPesqClientes, kTable, kField, SearchStatement {where, {}});
}

void ClientSearch::start()
{
    run(QString::fromLatin1(kWhereNone));
}

bool ClientSearch::searchByName(const QString &typed)
{
    // The typed text travels as a parameter: quotes and wildcards match literally.
    searchsql::run(m_dm.QPesqClientes, kTable, kField, searchsql::prefix(kField, typed));
    return !m_dm.QPesqClientes.isEmpty();
}

ClientSearch::ContractSearch ClientSearch::searchByContractNumber(const QString &typed)
{
    const std::optional<QString> where = whereByContractNumber(typed);
    if (!where) {
        start();
        return ContractSearch::NotANumber;
    }
    run(*where);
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
    run(whereByClient(key));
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
