#pragma once

// After a salvage: the rows of the office's data that a proven copy holds and
// the salvaged database lost, found by primary key, listed in the user's
// words, and put back as the copy has them, all in one transaction or none.
// A row the salvaged database holds is never touched; a row the money history
// shows deleted after the copy does not come back, nor a contract or a client
// that went with all of its instalments.

#include "sql/BackupJob.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace safety {

struct LostRow
{
    QString table;
    int key = 0;
    QString kind; // "Recebimento", "Parcela", "Cliente", ...
    QString client; // the client's name, when the row has one
    QDate date;
    QString amount; // "R$ 1.234,56"; empty when the row has none
    QString what; // the rest, in the user's words
    QString reason; // why it cannot come back (blocked rows only)
    QStringList columns; // as read from the copy
    QVariantList values;
    QString line() const; // one line of the list for the user
};

// A copy file restored into a passing database for reading, removed with this.
class RestoredCopy
{
public:
    // Restores `copyFile` beside `besideFile` (the same disk as the database).
    // Throws sql::Error with a message for the user.
    RestoredCopy(const QString &copyFile, const QString &besideFile, const sql::ServiceLogin &login);
    ~RestoredCopy();
    QString database() const { return m_database; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
};

class LostRows
{
public:
    // `copyDatabase` is a database (a restored copy), not a backup file;
    // `copyTaken` is the copy's moment, for the texts and the history.
    LostRows(const QString &salvaged, const QString &copyDatabase, const QDateTime &copyTaken,
             const sql::ServiceLogin &login);

    // Reads both databases and tries every lost row in a transaction that is
    // then undone: the salvaged database is left as it was. Throws sql::Error.
    void find();

    const QList<LostRow> &rows() const { return m_rows; } // those that can come back, parents first
    const QList<LostRow> &blocked() const { return m_blocked; } // lost, but refused by the salvaged database
    // Deleted after the copy, as the money history shows (with what went with them).
    const QList<LostRow> &deletedAfterCopy() const { return m_deleted; }
    // "3 clientes, 12 parcelas, 2 recebimentos"
    QString countsText() const;
    // The whole list, in plain Portuguese.
    QString listing() const;

    // Puts back every row of rows() in one transaction, with the history's
    // record of it; `user` and `workstation` name who did it there. On any
    // refusal nothing is put back and sql::Error says why. Answers how many
    // rows came back.
    int putBack(const QString &user, const QString &workstation);

private:
    void setDeletedApart(QList<LostRow> &lost);
    QString m_salvaged, m_copy;
    QDateTime m_taken;
    sql::ServiceLogin m_login;
    QList<LostRow> m_rows, m_blocked, m_deleted;
};

} // namespace safety
