#pragma once

// The automatic copies of a database: where they live, how they are named,
// what is known of each (its rows at the copy's moment, a checksum, whether a
// restore proved it good), and which of them the rotation keeps.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace safety {

// How many copies the rotation keeps: the newest of each of the last
// `daily` days, `weekly` weeks and `monthly` months that have copies.
struct Keep
{
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
    bool operator==(const Keep &) const = default;
};
// "7,4,12"; nothing for anything else (negative, missing or extra numbers).
std::optional<Keep> parseKeep(const QString &text);
QString keepText(const Keep &keep);

enum class CopyState { Unverified, Verified, Failed };

// One copy file and its description (a ".info" file beside it).
struct CopyInfo
{
    QString file; // absolute path of the backup file
    QDateTime taken; // when the copy began, from its name
    qint64 size = 0;
    CopyState state = CopyState::Unverified;
    QString failure; // why the verification failed
    QByteArray sha256; // hex, of the file as it was written
    QString source; // the database it copies
    QMap<QString, qint64> rows; // rows per table at the copy's moment
    // Counts read from a live database around the copy, not at its snapshot:
    // a table may hold any count between `rows` and `rowsAfter`.
    QMap<QString, qint64> rowsAfter;
};

// "<database file's name without extension>-AAAA-MM-DD-HHMMSS.gbk".
QString copyFileName(const QString &databasePath, const QDateTime &taken);
// The description beside a copy.
QString infoFile(const QString &copyFile);

bool writeInfo(const CopyInfo &info);
// The description of `copyFile` (with taken and size filled from the file
// and its name); nothing when the name is not a copy's.
std::optional<CopyInfo> readInfo(const QString &copyFile);

// The copies of `databasePath` in `folder`, newest first.
QList<CopyInfo> listCopies(const QString &folder, const QString &databasePath);

// The copies (indexes into `copies`) that the rotation removes. Within each
// day, week and month the newest verified copy is the one kept (the newest
// unverified one when none is verified); a failed copy stays until a newer
// verified one exists; the newest verified copy always stays.
QList<int> rotationRemoves(const QList<CopyInfo> &copies, const Keep &keep);

// Removes what runs cut off left in `folder`: the passing folders of
// backups, restores and verifications ("<name>.parcial-XXXXXX"). Answers
// the names removed.
QStringList removeLeftovers(const QString &folder);

// SHA-256 of a file, hex; empty when it cannot be read.
QByteArray fileSha256(const QString &path);

} // namespace safety
