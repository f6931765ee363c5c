// What the data layer swallows on purpose still reaches the log: a
// transaction destroyed with work it can no longer commit, and a connection
// the server has already dropped.
#include "TempDb.h"
#include "sql/Error.h"
#include "sql/Query.h"

#include <QStringList>

namespace {

// Records the messages of velmora.sql while it lives.
class SqlLog
{
public:
    SqlLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (qstrcmp(context.category, "velmora.sql") != 0) return;
            s_lines << (type == QtCriticalMsg ? QStringLiteral("critical: ") : QStringLiteral("warning: ")) + text;
        });
    }
    ~SqlLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Ends `victim`'s attachment from another one, as an administrator or a
// server restart would.
void cutOff(sql::Database &victim)
{
    qint64 id = 0;
    {
        sql::Transaction t(victim);
        sql::Query q(victim, t);
        q.setSql(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        q.open();
        id = q.field(0).value().toLongLong();
        q.close();
        t.commit();
    }
    sql::Database killer;
    killer.setDatabaseName(victim.databaseName());
    killer.connect();
    sql::Transaction k(killer);
    killer.executeImmediate(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id), k);
    k.commit();
    killer.disconnect();
}

class SqlLogging : public TempDb
{ };

TEST_F(SqlLogging, WorkLostWithATransactionThatCannotCommitIsCriticalAndTheDroppedLinkAWarning)
{
    ddl({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
    SqlLog log;
    {
        sql::Transaction t(*db);
        db->executeImmediate(QStringLiteral("INSERT INTO T VALUES (1)"), t);
        cutOff(*db);
    } // destroyed with its insert: the commit is refused, and so is the rollback
    const QStringList lines = log.lines();
    ASSERT_GE(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("critical: Uma transação fechada sem fim explícito não pôde ser "
                                                   "gravada; o que ela tinha foi perdido:")))
            << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("warning: O rollback depois da gravação recusada também falhou:")))
            << lines[1].toStdString();

    // Closing the connection the server dropped: what it refuses (statements,
    // the detach) is a warning each, nothing more is said lost.
    db.reset();
    const QStringList closing = log.lines().mid(lines.size());
    ASSERT_FALSE(closing.isEmpty());
    for (const QString &line : closing)
        EXPECT_TRUE(line.startsWith(QStringLiteral("warning: O servidor recusou"))) << line.toStdString();
}

TEST_F(SqlLogging, ANormalRunLogsNothing)
{
    ddl({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
    SqlLog log;
    {
        sql::Transaction t(*db);
        db->executeImmediate(QStringLiteral("INSERT INTO T VALUES (1)"), t);
    } // a transaction closed without an end keeps its work
    db.reset();
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

} // namespace
