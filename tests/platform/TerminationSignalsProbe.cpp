// A small program that keeps work in an open transaction and waits in its
// event loop, the way the application does; the termination-signal test
// sends it SIGTERM or SIGINT and then reads back what it committed.
//   probe run PATH VALUE   create PATH if missing, insert VALUE, print READY, run
//   probe nested PATH VALUE as run, but waits first in a nested loop (a modal
//                          window shown before the main loop starts)
//   probe stale PATH VALUE as run, but without the event loop: attaches and
//                          detaches with the EINTR an interrupted call leaves
//   probe read PATH        print the values stored, one a line
#include "platform/TerminationSignals.h"

#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cerrno>
#include <cstdio>

namespace {

void createWithTable(const QString &path)
{
    sql::Database::createDatabase(path);
    sql::Database db;
    db.setDatabaseName(path);
    db.connect();
    sql::Transaction t(db);
    db.executeImmediate(QStringLiteral("CREATE TABLE T (A VARCHAR(40))"), t);
    t.commit();
}

enum class Mode { Run, Nested, Stale };

int run(const QString &path, const QString &value, Mode mode)
{
    if (!QFile::exists(path)) createWithTable(path);
    sql::Database db;
    db.setDatabaseName(path);
    if (mode == Mode::Stale) errno = EINTR;
    db.connect();
    sql::Transaction t(db);
    sql::Query q(db, t);
    q.setSql(QStringLiteral("INSERT INTO T VALUES (:A)"));
    q.paramByName(QStringLiteral("A")).setValue(value);
    q.execSql(); // left uncommitted: the end of the run commits it

    if (mode == Mode::Stale) {
        errno = EINTR;
        db.disconnect();
        return 0;
    }

    QuitOnTerminationSignals();
    std::printf("READY\n");
    std::fflush(stdout);
    if (mode == Mode::Nested) {
        QEventLoop modal;
        modal.exec();
    }
    const int code = QCoreApplication::exec();
    db.disconnect();
    return code;
}

int read(const QString &path)
{
    sql::Database db;
    db.setDatabaseName(path);
    db.connect();
    sql::Transaction t(db);
    sql::Query q(db, t);
    q.setSql(QStringLiteral("SELECT A FROM T ORDER BY A"));
    q.open();
    for (; !q.eof(); q.next())
        std::printf("%s\n", q.field(0).asString().toUtf8().constData());
    q.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 4 && args[1] == u"run") return run(args[2], args[3], Mode::Run);
        if (args.size() == 4 && args[1] == u"nested") return run(args[2], args[3], Mode::Nested);
        if (args.size() == 4 && args[1] == u"stale") return run(args[2], args[3], Mode::Stale);
        if (args.size() == 3 && args[1] == u"read") return read(args[2]);
        std::fprintf(stderr, "usage: probe run|nested|stale PATH VALUE | probe read PATH\n");
        return 2;
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
}
