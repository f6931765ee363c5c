// Creates and uses an embedded database in the folder given; run as an ordinary user
// by the desktop-user test. Prints OK on success.
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    try {
        const QString path = QString::fromLocal8Bit(argv[1]) + "/probe.fdb";
        sql::Database::createDatabase(path);
        sql::Database db;
        db.setDatabaseName(path);
        db.connect();
        sql::Transaction t(db);
        db.executeImmediate("CREATE TABLE T (A VARCHAR(10))", t);
        t.commit();
        sql::Query q(db, t);
        q.setSql("INSERT INTO T VALUES (:A)");
        q.paramByName("A").setValue(QString::fromUtf8("ação"));
        q.execSql();
        q.setSql("SELECT A FROM T");
        q.open();
        if (q.field(0).asString() != QString::fromUtf8("ação")) return 3;
        q.close();
        t.commit();
        std::printf("OK\n");
        return 0;
    } catch (const sql::Error &e) {
        std::printf("%s\n", e.message().toUtf8().constData());
        return 1;
    }
}
