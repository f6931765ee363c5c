#pragma once

// The embedded engine writes the database from inside the program's own
// process. When that process dies in the middle of work (killed, crashed, a
// power cut) the file is nearly always sound, but the engine can leave a table
// it was rewriting damaged, so that reading it later stops the engine. So a run
// on a database of this machine leaves a mark beside the file from the moment
// it connects to its normal end; a mark left by a process that is gone means
// the last run ended abnormally, and the database is validated before the
// program opens it. Damage found keeps the mark, so that every start checks
// again until a validation finds none. A database on a server is not marked:
// a workstation that dies there leaves the server's writing whole.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace runmark {

// Where the mark of a local database lives: "<database file>.em-uso".
QString markFile(const QString &databasePath);

class RunMark
{
public:
    explicit RunMark(const QString &databasePath);

    const QString &file() const { return m_file; }

    // Whether the database must be validated before it is opened: a mark of a
    // run whose process is gone (its number may belong to another process
    // now, or the computer restarted since), a mark whose text cannot be read,
    // or damage found before. Not for a mark of a run still going (this one,
    // or another that has the database open).
    bool needsCheck() const;
    // The damage the last validation found and kept in the mark (0: none).
    int pendingErrors() const;

    // The run has connected: the mark names this process. Answers false when
    // it cannot be written (the run goes on without it).
    bool begin(int pendingErrors = 0);
    // The run ended normally and its attachment is closed: the mark goes,
    // unless damage is pending, which stays for the next start.
    void end();

private:
    QString m_file;
    bool m_begun = false;
    int m_pending = 0;
};

// What the engine's validation found in the database.
struct CheckResult
{
    int errors = 0;
    QStringList tables; // the tables with errors, by their names in the database
    QStringList lines; // the engine's own report
    QString failure; // the validation itself could not run (or stopped the engine): why
    bool damaged() const { return errors > 0 || !failure.isEmpty(); }
};

// The engine's validation of every table and index of a local database,
// then, when it found nothing, a look for rows without a value in a column
// that requires one (they make a backup that does not restore).
CheckResult validateDatabase(const QString &databasePath, const QString &user, const QString &password);

// What the user reads when the check found damage: what happened, where, and
// what to do, in the office's words. `foundBefore`: the check ran because an
// earlier one had found damage, not because of how the last run ended.
QString damageText(const CheckResult &result, const QString &databasePath, bool foundBefore);

} // namespace runmark
