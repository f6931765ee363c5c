#pragma once

// Backup and restore as the program runs them: the service calls with the
// file handling around them, so that a failed, refused or cancelled run
// leaves nothing under the name the user chose, and a clear Portuguese
// message.

#include "sql/Service.h"

#include <QMap>
#include <QString>

namespace sql {

struct ServiceLogin
{
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// The message for a failed backup or restore: what went wrong in the user's
// words, then the server's own text.
QString BackupFailureText(const Error &e, const QString &database);
QString RestoreFailureText(const Error &e, const QString &database);

// Rows per table as the verbose restore log counts them
// ("gbak:restoring data for table X" ... "gbak:   N records restored").
QMap<QString, qint64> RestoredRowCounts(const QStringList &log);
// Rows per table as the verbose backup log counts them, at the backup's
// snapshot ("gbak:writing data for table X" ... "gbak:   N records written").
// Empty for a backup streamed from a server, which sends no such lines.
QMap<QString, qint64> BackedUpRowCounts(const QStringList &log);

class BackupJob
{
public:
    BackupJob(const QString &source, const QString &destination, const ServiceLogin &login);

    // An existing destination is only replaced when this is set.
    void setReplaceExisting(bool on) { m_replace = on; }

    // Runs the backup into a temporary file beside the destination and
    // renames it to the destination only when the backup succeeded; every
    // failure removes the temporary file. Throws sql::Error with a message
    // for the user (ServiceCancelled when cancelled).
    void run(const Service::LineSink &log);

    // From another thread.
    void cancel() { m_service.cancel(); }

    // Temporary folders beside the destination are named after it with this infix.
    static constexpr const char *kPartInfix = ".parcial-";

private:
    QString m_source, m_destination;
    bool m_replace = false;
    Service m_service;
};

class RestoreJob
{
public:
    RestoreJob(const QString &backupFile, const QString &newDatabase, const ServiceLogin &login);

    // Restores into a new database (an existing one is refused), then checks
    // it: the engine's validation and every table's row count against the
    // restore log. A local database is restored under a temporary name and
    // renamed once checked; a failed restore leaves no database behind.
    // Throws sql::Error with a message for the user.
    void run(const Service::LineSink &log);

    void cancel() { m_service.cancel(); }

private:
    bool databaseExists() const;
    void removeDatabase(const QString &name) const;
    void checkCounts(const QString &name, const QStringList &log) const;

    QString m_file, m_database;
    ServiceLogin m_login;
    Service m_service;
};

} // namespace sql
