#pragma once

// Automatic copies: when one is due, making it (a backup through the services
// API), proving it (restored into a passing database and its rows compared
// with the source's at the copy's moment), a second place, and the rotation.
// Nothing here shows a window: the program runs a CopyMaker on a thread of
// its own, velmora-admin runs it in the foreground.

#include "safety/Copies.h"

#include "sql/BackupJob.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace safety {

using Clock = std::function<QDateTime()>;
QDateTime systemClock();

// What the workstation's settings file says about copies (section "COPIAS").
struct CopySettings
{
    bool enabled = true;
    QString folder; // empty: defaultFolder()
    QString secondFolder; // empty: none
    Keep keep;
    int periodDays = 1;

    static QString defaultFolder(); // "copias" in the user's data folder
    QString effectiveFolder() const { return folder.isEmpty() ? defaultFolder() : folder; }

    static CopySettings read(); // from Paths::settingsFile()
    bool write() const;
};

// When a copy is due: at the first close of a period without one, and at
// start when the newest copy is older than the period.
class CopySchedule
{
public:
    explicit CopySchedule(int periodDays = 1) : m_days(qMax(1, periodDays)) { }
    bool dueAtStart(const QDateTime &now, const std::optional<QDateTime> &newest) const;
    bool dueAtClose(const QDateTime &now, const std::optional<QDateTime> &newest) const;

private:
    int m_days;
};

// Rows per user table of a database, read in one snapshot.
QMap<QString, qint64> countRows(const QString &databaseName, const sql::ServiceLogin &login);

// The newest copy's moment in a folder (a failed copy does not count).
std::optional<QDateTime> newestCopy(const QString &folder, const QString &databasePath);

// Lets another thread stop the step that runs now, and the steps after it.
class CancelPoint
{
public:
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // The running step's own cancel; called at once when cancelled already.
    void attach(std::function<void()> cancelStep);
    void detach();

private:
    std::atomic<bool> m_cancelled {false};
    std::mutex m_lock;
    std::function<void()> m_step;
};

struct CopyOutcome
{
    QString file; // the copy in the first folder; empty when none was made
    bool verified = false;
    QString failure; // for the user: why there is no copy, or why it did not prove good
    QStringList warnings; // the second place, rotation: the copy stands
    QStringList removed; // copies the rotation removed
    QStringList leftovers; // what cut-off runs had left
    bool cancelled = false;
    bool ok() const { return !file.isEmpty() && verified && failure.isEmpty(); }
};

// Restores `copy` into a passing database beside it and compares the rows
// restored with the rows its description records; the checksum first. The
// description is rewritten with the verdict. Answers the failure (empty: good).
QString verifyCopy(CopyInfo &copy, const sql::ServiceLogin &login, CancelPoint *cancel = nullptr,
                   const sql::Service::LineSink &log = {});

class CopyMaker
{
public:
    CopyMaker(const QString &databaseName, const CopySettings &settings, const sql::ServiceLogin &login,
              Clock clock = systemClock);

    // Makes one copy, proves it, puts it in the second place and rotates
    // both. Never throws: the outcome says what happened.
    CopyOutcome run(const sql::Service::LineSink &log = {});

    // From another thread: the running step stops; a partial file is removed.
    void cancel() { m_cancel.cancel(); }

private:
    void copyToSecond(const CopyInfo &info, CopyOutcome &out);
    void rotate(const QString &folder, CopyOutcome &out);

    QString m_database;
    CopySettings m_settings;
    sql::ServiceLogin m_login;
    Clock m_clock;
    CancelPoint m_cancel;
};

// Puts a copy in place of a local database (no attachment open): restored
// and checked under a passing name beside it, the current file set aside
// under "<name>-antes-da-copia-AAAA-MM-DD-HHMMSS<.ext>" (never over an
// existing file), then the restored file given the database's name. A run
// mark beside the database goes with the file set aside. Answers the name
// the old file now has; throws sql::Error with a message for the user.
QString restoreInPlace(const QString &copyFile, const QString &databasePath, const sql::ServiceLogin &login,
                       const QDateTime &now, const sql::Service::LineSink &log = {});

// The last step of restoreInPlace: `newFile` (checked already) takes the
// database's name, the file there set aside as restoreInPlace says.
QString putInPlace(const QString &newFile, const QString &databasePath, const QDateTime &now);

// The newest proven copy of a database in the configured folders (the first,
// then the second); nothing when there is none.
std::optional<CopyInfo> newestVerifiedCopy(const CopySettings &settings, const QString &databasePath);
// The copies in both folders, newest first.
QList<CopyInfo> allCopies(const CopySettings &settings, const QString &databasePath);

} // namespace safety
