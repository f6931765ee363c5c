#include "admin/UserRecord.h"

#include "admin/Passwords.h"
#include "data/UDm.h"

namespace admin {

namespace {

bool editing(const sql::Query &q)
{
    return q.state() == sql::DatasetState::Edit || q.state() == sql::DatasetState::Insert;
}

bool hasRow(const sql::Query &q)
{
    return q.isActive() && (q.state() != sql::DatasetState::Browse || !q.isEmpty());
}

void commitRetaining(sql::Transaction &t)
{
    if (!t.inTransaction()) t.start();
    t.commitRetaining();
}

} // namespace

UserRecord::UserRecord(TDm &dm) : m_dm(dm) { }

void UserRecord::openList()
{
    m_dm.Qusuarios.close();
    m_dm.Qusuarios.open();
}

void UserRecord::closeList()
{
    m_dm.Qusuarios.close();
}

void UserRecord::beginNew()
{
    m_dm.Qusuarios.append(); // STATUS "A" and a new CODUSUARIO
}

bool UserRecord::beginChange()
{
    sql::Query &users = m_dm.Qusuarios;
    if (!users.isActive() || users.isEmpty()) return false; // nobody to change
    users.edit();
    return true;
}

bool UserRecord::deactivate()
{
    sql::Query &users = m_dm.Qusuarios;
    if (!users.isActive() || users.isEmpty()) return false; // nobody to deactivate
    try {
        users.edit();
        users.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("I"));
        users.post();
        commitRetaining(m_dm.TsCadastros);
        users.close();
        users.open();
    } catch (...) {
        if (users.isActive() && users.state() != sql::DatasetState::Browse) users.cancel();
        throw;
    }
    return true;
}

void UserRecord::openRights()
{
    m_dm.QAcessoUsu.close();
    m_dm.QAcessoUsu.open();
}

void UserRecord::closeRights()
{
    m_dm.QAcessoUsu.close();
}

QString UserRecord::shownPassword() const
{
    sql::Query &users = m_dm.Qusuarios;
    if (!hasRow(users)) return {};
    const QByteArray stored = users.fieldByName(QStringLiteral("SENHA")).asBytes();
    const int code = users.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
    return ShownPassword(stored, code);
}

bool UserRecord::switchCurrentRight()
{
    sql::Query &rights = m_dm.QAcessoUsu;
    if (!rights.isActive() || rights.isEmpty()) return false; // nothing to switch
    try {
        rights.edit();
        sql::Field &status = rights.fieldByName(QStringLiteral("STATUS"));
        status.setValue(status.asString().trimmed() == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S"));
        rights.post(); // applied now, committed by "Gravar"
    } catch (...) {
        if (rights.state() != sql::DatasetState::Browse) rights.cancel();
        throw;
    }
    return true;
}

void UserRecord::save(const QString &typedPassword)
{
    sql::Query &users = m_dm.Qusuarios;
    if (users.state() == sql::DatasetState::Browse) users.edit();
    const int code = users.fieldByName(QStringLiteral("CODUSUARIO")).asInteger();
    users.fieldByName(QStringLiteral("SENHA")).setValue(StoredPassword(typedPassword, code));
    users.post();
    commitRetaining(m_dm.TsCadastros);
}

void UserRecord::cancel()
{
    sql::Query &users = m_dm.Qusuarios;
    if (editing(users)) users.cancel();
    if (m_dm.QAcessoUsu.state() != sql::DatasetState::Browse && m_dm.QAcessoUsu.isActive()) m_dm.QAcessoUsu.cancel();
    if (!m_dm.TsCadastros.inTransaction()) m_dm.TsCadastros.start();
    m_dm.TsCadastros.rollbackRetaining();
}

} // namespace admin
