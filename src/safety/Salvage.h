#pragma once

// Getting what can be read out of a damaged database into a new, sound one.
// The damaged file is never changed: the engine's repair runs on a copy of
// it, a backup that reads past damaged records follows, then a restore into
// a new file with every index inactive (a repaired table can hold rows that
// break one, which would stop a normal restore). Then, index by index, the
// rows that keep it from activating are set aside (listed, and written to a
// text file beside the new database) and the index is activated.

#include "sql/BackupJob.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace safety {

// Rows taken out of a table so that one of its indexes could activate.
struct SetAsideRows
{
    QString table;
    QString index;
    QString reason; // in the user's words
    QStringList rows; // each "COLUNA=valor; ..."
};

struct IndexRepair
{
    QStringList activated;
    QStringList failed; // "INDEX: the server's text"
    QList<SetAsideRows> setAside;
    int rowsSetAside() const;
};

// Activates every inactive index of the (local, restored) database, setting
// aside first what blocks each: the later duplicates of a unique key, rows
// with no value in a primary key, rows that point to a row their table's
// foreign key does not find. Unique keys and primary keys go first.
IndexRepair activateIndexes(const QString &databaseName, const sql::ServiceLogin &login,
                            const sql::Service::LineSink &log = {});

struct SalvageOutcome
{
    QString database; // the new database
    QMap<QString, qint64> rowsRead; // what the backup could read from the repaired copy
    QMap<QString, qint64> rowsAfter; // what the new database holds
    IndexRepair indexes;
    int validationErrors = 0;
    QString setAsideFile; // the rows set aside, as text; empty when none
    QStringList log;
};

// Salvages the local database `damaged` into the new local database
// `newDatabase` (which must not exist). `damaged` is only read. Throws
// sql::Error with a message for the user when no new database could be made.
SalvageOutcome salvage(const QString &damaged, const QString &newDatabase, const sql::ServiceLogin &login,
                       const sql::Service::LineSink &log = {});

// The table of what was recovered: rows per table before (in `reference`,
// e.g. the newest copy, when given), read from the damaged file, and in the
// new database.
QString salvageSummary(const SalvageOutcome &outcome, const QMap<QString, qint64> &reference = {});

// A receipt or a cash entry that a damaged database shows and the copy put
// in its place does not: to be typed again.
struct LaterEntry
{
    QString kind; // "Recebimento" or "Caixa"
    int code = 0; // CODRECEBIMENTO or CODMOVCX
    QDate date;
    QString amount; // exact decimal text
    QString what; // the instalment ("Parcela N") or the entry's description
};

// The receipts and cash entries of `damaged` whose keys `restored` lacks.
// A table the check found damaged is not read (reading it could stop the
// engine): it is named in `skipped` instead.
QList<LaterEntry> entriesNotInCopy(const QString &damaged, const QString &restored, const QStringList &damagedTables,
                                   const sql::ServiceLogin &login, QStringList *skipped = nullptr);

} // namespace safety
