#pragma once

#include "sql/Error.h"

#include <QString>

#include <atomic>
#include <functional>

namespace sql {

// Where a database name points: "host:/path" (also "host/port:/path") is a
// file of that host's server, anything else a file the embedded engine opens.
struct DatabaseLocation
{
    QString host; // empty for a local file
    QString path;
    bool isRemote() const { return !host.isEmpty(); }
    // The service manager that works on this database.
    QString serviceManager() const;
};
DatabaseLocation LocateDatabase(const QString &databaseName);

// The running call was cancelled through Service::cancel.
class ServiceCancelled : public Error
{
public:
    ServiceCancelled() : Error(QStringLiteral("Operação cancelada.")) { }
};

// Firebird's services (the gbak backup and restore, online validation) on
// the service manager of the database's host, or the embedded engine's own
// for a local file. Every call blocks until the service ends and hands its
// output over line by line; run it off the interface thread. A service
// failure throws sql::Error with the server's text and codes.
class Service
{
public:
    using LineSink = std::function<void(const QString &line)>;

    Service();
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void setUser(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }

    // From any thread: the running call stops at its next step and throws
    // ServiceCancelled. A service that reports lines is first read to its
    // end, output dropped, so the engine's work (and its attachment) is over
    // when the call returns; a streamed backup from a server is detached.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    // A normal gbak backup of `databaseName` into `file`, a path of this
    // machine written by this process. Through a server the backup is
    // streamed to this process; Firebird sends no verbose lines then, so the
    // log tells the amount received instead.
    void backup(const QString &databaseName, const QString &file, const LineSink &log);
    // The same, reading past damage: checksums and limbo transactions
    // ignored, no garbage collected. For salvage only.
    void backupIgnoringDamage(const QString &databaseName, const QString &file, const LineSink &log);

    // Restores the backup `file` (a path of this machine) into the new
    // database `databaseName` with verbose output. Through a server the file
    // is streamed to it. Never replaces an existing database.
    void restore(const QString &file, const QString &databaseName, const LineSink &log);
    // The same with every index left inactive, so that rows that would
    // break one still come in (salvage activates them afterwards).
    void restoreWithoutIndexes(const QString &file, const QString &databaseName, const LineSink &log);

    // The engine's repair of a local database: damaged records and pages
    // taken out of its chains so that the rest reads again. Works on the
    // file itself; salvage runs it on a copy.
    void repair(const QString &databaseName, const LineSink &log);

    // The engine's online validation of every table and index. Answers the
    // number of errors it reported (0: the database is sound).
    int validate(const QString &databaseName, const LineSink &log);

private:
    void runBackup(const QString &databaseName, const QString &file, const LineSink &log, int options);
    void runRestore(const QString &file, const QString &databaseName, const LineSink &log, int options);

    QString m_user, m_password;
    std::atomic<bool> m_cancelled {false};
};

} // namespace sql
