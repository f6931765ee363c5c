#include "FreshDatabase.h"

#include <DbAdmin.h>

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <mutex>
#include <stdexcept>

namespace velmora::test {
namespace {

QTemporaryDir &scratchDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    if (!dir.isValid()) throw std::runtime_error("cannot create the test scratch folder");
    return dir;
}

} // namespace

QString scratchPath(const QString &suffix)
{
    static QAtomicInt counter;
    return scratchDir().filePath(QStringLiteral("db-%1%2").arg(counter.fetchAndAddRelaxed(1) + 1).arg(suffix));
}

QString templateDatabase(int sampleClients)
{
    static std::mutex mutex;
    static std::map<int, QString> templates;
    std::lock_guard lock(mutex);
    auto it = templates.find(sampleClients);
    if (it != templates.end()) return it->second;
    const QString path = scratchDir().filePath(QStringLiteral("template-%1.fdb").arg(sampleClients));
    dbadmin::CreateOptions options;
    options.sampleClients = sampleClients;
    options.forcedWrites = false; // scratch files: no need to wait for the disk
    options.readyReports = false; // tests catalogue the templates they use
    dbadmin::createDatabase(path, options);
    templates.emplace(sampleClients, path);
    return path;
}

FreshDatabase::FreshDatabase() : FreshDatabase(0) { }

FreshDatabase::FreshDatabase(int sampleClients)
{
    const QString source = templateDatabase(sampleClients);
    m_path = scratchPath();
    if (!QFile::copy(source, m_path))
        throw std::runtime_error(("cannot copy the template database to " + m_path).toStdString());
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

FreshDatabase::~FreshDatabase()
{
    try {
        disconnect();
    } catch (...) {
        // A test that broke the connection must not take the others down.
    }
    QFile::remove(m_path);
}

std::unique_ptr<sql::Database> FreshDatabase::connect() const
{
    auto db = std::make_unique<sql::Database>();
    dbadmin::connectEmbedded(*db, m_path);
    return db;
}

sql::Database &FreshDatabase::db()
{
    if (!m_db) m_db = connect();
    return *m_db;
}

sql::Transaction &FreshDatabase::tr()
{
    if (!m_tr) m_tr = std::make_unique<sql::Transaction>(db());
    return *m_tr;
}

void FreshDatabase::exec(const QString &sql)
{
    db().executeImmediate(sql, tr());
}

void FreshDatabase::commit()
{
    if (tr().inTransaction()) tr().commit();
}

QVariant FreshDatabase::scalar(const QString &sql)
{
    sql::Query q(db(), tr());
    q.setSql(sql);
    q.open();
    QVariant v;
    if (!q.isEmpty()) v = q.field(0).value();
    q.close();
    return v;
}

void FreshDatabase::disconnect()
{
    if (m_tr && m_tr->inTransaction()) m_tr->rollback();
    m_tr.reset();
    if (m_db && m_db->isConnected()) m_db->disconnect();
    m_db.reset();
}

void cutOff(sql::Database &victim)
{
    sql::Transaction t(victim);
    sql::Query q(victim, t);
    q.setSql(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.open();
    const qint64 id = q.field(0).value().toLongLong();
    q.close();
    t.commit();
    sql::Database killer;
    dbadmin::connectEmbedded(killer, victim.databaseName());
    sql::Transaction k(killer);
    killer.executeImmediate(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id), k);
    k.commit();
    killer.disconnect();
}

} // namespace velmora::test
