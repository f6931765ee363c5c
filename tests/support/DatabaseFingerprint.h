#pragma once

// What a database holds, table by table, to compare a restored database with
// its original: each user table's row count and an order-independent
// checksum of every value of every row.

#include <QMap>
#include <QString>

namespace velmora::test {

struct TableFingerprint
{
    qint64 rows = 0;
    QByteArray checksum; // hex
    bool operator==(const TableFingerprint &o) const { return rows == o.rows && checksum == o.checksum; }
};

// Table name -> fingerprint, for a database name the data layer can open
// (a local file or "host:/path" with `password` for SYSDBA).
QMap<QString, TableFingerprint> Fingerprint(const QString &databaseName, const QString &password = {});

} // namespace velmora::test
