#include "DatabaseFingerprint.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace velmora::test {

QMap<QString, TableFingerprint> Fingerprint(const QString &databaseName, const QString &password)
{
    sql::Database db;
    db.setDatabaseName(databaseName);
    db.params() << QStringLiteral("user_name=SYSDBA");
    if (!password.isEmpty()) db.params() << QStringLiteral("password=") + password;
    db.connect();
    sql::Transaction tr(db);
    QStringList tables;
    {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            tables << q.field(0).asString();
        q.close();
    }
    QMap<QString, TableFingerprint> out;
    for (const QString &table : tables) {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        q.open();
        TableFingerprint f;
        quint64 sum = 0; // rows summed, so their order does not matter
        for (q.first(); !q.eof(); q.next()) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            for (int i = 0; i < q.fieldCount(); ++i) {
                const sql::Field &field = q.field(i);
                h.addData(field.isNull() ? QByteArray("\x01null") : field.asBytes());
                h.addData(QByteArray("\x1f", 1));
            }
            sum += qFromLittleEndian<quint64>(h.result().constData());
            ++f.rows;
        }
        q.close();
        f.checksum = QByteArray::number(sum, 16);
        out.insert(table, f);
    }
    tr.commit();
    db.disconnect();
    return out;
}

} // namespace velmora::test
