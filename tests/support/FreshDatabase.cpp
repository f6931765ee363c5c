#include "FreshDatabase.h"

#include <DbAdmin.h>

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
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
    // Under CTest every case runs in a process of its own: the templates are
    // shared through a folder that the run empties before it starts, and the
    // first process that needs one builds it there.
    const QString shared = qEnvironmentVariable("VELMORA_TEST_TEMPLATES");
    const QString name = QStringLiteral("template-%1.fdb").arg(sampleClients);
    const QString path = shared.isEmpty() ? scratchDir().filePath(name) : QDir(shared).filePath(name);
    if (shared.isEmpty() || !QFile::exists(path)) {
        if (!shared.isEmpty() && !QDir().mkpath(shared))
            throw std::runtime_error(("cannot create the template folder " + shared).toStdString());
        // Built aside and renamed over: a process running beside this one sees
        // the whole file or none.
        const QString building =
                shared.isEmpty() ? path : path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        dbadmin::CreateOptions options;
        options.sampleClients = sampleClients;
        options.forcedWrites = false; // scratch files: no need to wait for the disk
        options.readyReports = false; // tests catalogue the templates they use
        dbadmin::createDatabase(building, options);
        if (building != path &&
            std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
            throw std::runtime_error(("cannot keep the template database " + path).toStdString());
    }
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

namespace {

int firstInteger(const QString &path, const QString &select)
{
    sql::Database db;
    dbadmin::connectEmbedded(db, path);
    sql::Transaction t(db);
    sql::Query q(db, t);
    q.setSql(select);
    q.open();
    const int value = q.isEmpty() ? -1 : q.field(0).value().toInt();
    q.close();
    t.commit();
    db.disconnect();
    return value;
}

int u16(const QByteArray &b, qsizetype at)
{
    return int(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// Calls `patch` with the database file open and the first data page of the
// table (its number, its bytes, the page size); answers what it answers.
bool patchFirstDataPage(const QString &path, const QString &table,
                        const std::function<bool(QFile &, qint64, const QByteArray &, int)> &patch)
{
    const int relationId = firstInteger(
            path,
            QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table));
    if (relationId < 0) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray header = f.read(18);
    // the page size is the header page's USHORT at offset 16
    const int pageSize = header.size() == 18 ? u16(header, 16) : 0;
    if (pageSize < 1024) return false;
    for (qint64 page = 0; page * pageSize < f.size(); ++page) {
        f.seek(page * pageSize);
        const QByteArray p = f.read(pageSize);
        // a data page (type 5): dpg_relation at 20, dpg_count at 22, slots {offset, length} from 24
        if (p.size() < pageSize || p[0] != 5 || u16(p, 20) != relationId || u16(p, 22) == 0) continue;
        return patch(f, page, p, pageSize);
    }
    return false;
}

} // namespace

bool damageTable(const QString &path, const QString &table)
{
    return patchFirstDataPage(path, table, [](QFile &f, qint64 page, const QByteArray &p, int pageSize) {
        const int length = u16(p, 26) + pageSize;
        const char bytes[2] = {char(length & 0xff), char((length >> 8) & 0xff)};
        f.seek(page * pageSize + 26);
        return f.write(bytes, 2) == 2 && f.flush();
    });
}

bool clearStoredValue(const QString &path, const QString &table, const QString &column)
{
    const int fieldId = firstInteger(path, QStringLiteral("SELECT RDB$FIELD_ID FROM RDB$RELATION_FIELDS WHERE "
                                                          "RDB$RELATION_NAME = '%1' AND RDB$FIELD_NAME = '%2'")
                                                   .arg(table, column));
    if (fieldId < 0) return false;
    return patchFirstDataPage(path, table, [&](QFile &f, qint64 page, const QByteArray &p, int pageSize) {
        const int offset = u16(p, 24);
        // record header: transaction, back page, back line, flags (at 10), format; data from 13
        if (offset + 14 >= pageSize || u16(p, offset + 10) != 0) return false;
        // the data begins with a run of literal bytes (its length first): the null flags
        const int literal = qint8(p[offset + 13]);
        if (literal <= fieldId / 8) return false;
        const qint64 at = page * pageSize + offset + 14 + fieldId / 8;
        const char flags = char(quint8(p[offset + 14 + fieldId / 8]) | (1 << (fieldId % 8)));
        f.seek(at);
        return f.write(&flags, 1) == 1 && f.flush();
    });
}

int overwriteDataPages(const QString &path, const QString &table, int pages)
{
    const int relationId = firstInteger(
            path,
            QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table));
    if (relationId < 0) return 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return 0;
    const QByteArray header = f.read(18);
    const int pageSize = header.size() == 18 ? u16(header, 16) : 0;
    if (pageSize < 1024) return 0;
    int seen = 0, done = 0;
    for (qint64 page = 0; page * pageSize < f.size() && done < pages; ++page) {
        f.seek(page * pageSize);
        const QByteArray p = f.read(pageSize);
        if (p.size() < pageSize || p[0] != 5 || u16(p, 20) != relationId || u16(p, 22) == 0) continue;
        if (seen++ == 0) continue; // the table's first page stays whole
        // the records lie from the lowest slot offset to the page's end
        int lowest = pageSize;
        for (int slot = 0; slot < u16(p, 22); ++slot) {
            const int offset = u16(p, 24 + 4 * slot);
            if (offset > 0) lowest = qMin(lowest, offset);
        }
        QByteArray garbage(pageSize - lowest, char(0xA5));
        for (qsizetype i = 0; i < garbage.size(); i += 7)
            garbage[i] = char(i * 31);
        f.seek(page * pageSize + lowest);
        if (f.write(garbage) != garbage.size()) return done;
        ++done;
    }
    f.flush();
    return done;
}

} // namespace velmora::test
