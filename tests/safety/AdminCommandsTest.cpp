// velmora-admin backup-auto and salvage, as a server's timer and the support
// technician run them: exit codes for monitoring and what they print.
#include "FreshDatabase.h"

#include "safety/AutoCopy.h"
#include "safety/Copies.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velmora::test::FreshDatabase;

namespace {

// The result of one command run: the exit code, or -1 if the process did not exit normally, with
// its standard output and standard error.
struct AdminRun
{
    int code;
    QString out;
    QString err;
};

// Runs the admin executable at the path given by VELMORA_ADMIN_EXE. The XDG folders under home
// keep its settings, data and state apart from the user's. It waits up to five minutes.
AdminRun runAdmin(const QStringList &args, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings file and copies of a user of its own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_ADMIN_EXE), args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each case runs backup-auto and checks its exit code: 0 for a verified copy, 3 when the second
// folder has trouble, 1 for a failure or a bad option value, and 2 for a usage error. It also
// checks a phrase from the output.
TEST(BackupAutoCommand, ExitCodesForMonitoring)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(10);
    // The test's own connection is closed before the command works on the same database file.
    fdb.disconnect();
    const QString folder = dir.filePath(QStringLiteral("copias"));
    const QString second = dir.filePath(QStringLiteral("usb"));

    struct Case
    {
        QStringList args;
        int code;
        // A phrase looked for in standard output and standard error together.
        const char *says;
    } cases[] = {
            {{QStringLiteral("backup-auto"), fdb.path(), QStringLiteral("--folder"), folder}, 0, "verificada"},
            {{QStringLiteral("backup-auto"), fdb.path(), QStringLiteral("--folder"), folder,
              QStringLiteral("--second-folder"), second},
             3,
             "segunda pasta"},
            {{QStringLiteral("backup-auto"), dir.filePath(QStringLiteral("nao-existe.fdb")), QStringLiteral("--folder"),
              folder},
             1,
             "não foi feita"},
            {{QStringLiteral("backup-auto"), fdb.path(), QStringLiteral("--folder"), folder, QStringLiteral("--keep"),
              QStringLiteral("7,4")},
             1,
             "--keep"},
            {{QStringLiteral("backup-auto"), fdb.path()}, 2, "Uso"},
    };
    for (const Case &c : cases) {
        const AdminRun r = runAdmin(c.args, dir.path());
        // On failure, this shows the full command line and everything it printed.
        EXPECT_EQ(r.code, c.code) << qPrintable(c.args.join(' ') + "\n" + r.out + r.err);
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.says))) << qPrintable(r.out + r.err);
    }
    // Two copies made the same day (the second with its warning): the rotation keeps the day's newest, proven.
    const QList<safety::CopyInfo> copies = safety::listCopies(folder, fdb.path());
    // After the runs, the folder holds a single verified copy of this database, and no subfolders
    // are left in it.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].state, safety::CopyState::Verified);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(SalvageCommand, PrintsTheRowsBeforeAndAfterByTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(200);
    fdb.disconnect();
    // Overwrites one data page of PARCELASCONTRATO; the call reports how many pages it wrote.
    ASSERT_EQ(velmora::test::overwriteDataPages(fdb.path(), QStringLiteral("PARCELASCONTRATO"), 1), 1);
    const QString salvaged = dir.filePath(QStringLiteral("salvo.fdb"));
    const AdminRun r = runAdmin({QStringLiteral("salvage"), fdb.path(), salvaged}, dir.path());
    EXPECT_EQ(r.code, 0) << qPrintable(r.out + r.err);
    EXPECT_TRUE(QFileInfo::exists(salvaged));
    // The report gives, table by table, the rows before and in the new database. The count of
    // triggers not reactivated must be zero.
    EXPECT_TRUE(r.out.contains(QStringLiteral("no banco novo"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("PARCELASCONTRATO"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("não ativados: 0"))) << qPrintable(r.out);
    // Never over an existing file.
    const AdminRun again = runAdmin({QStringLiteral("salvage"), fdb.path(), salvaged}, dir.path());
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << qPrintable(again.err);
}

// With a copy given, what it holds and the salvage lost comes back, listed.
TEST(SalvageCommand, PutsBackWhatTheCopyHoldsAndTheSalvageLost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase fdb(200);
    // The instalment count is taken before the copy, so it can be compared with what the salvage
    // restores.
    const qint64 instalments = fdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PARCELASCONTRATO")).toLongLong();
    fdb.disconnect();
    safety::CopySettings settings;
    settings.folder = dir.filePath(QStringLiteral("copias"));
    // The copy is made before the damage, so it still holds the rows on the overwritten page.
    const safety::CopyOutcome copy = safety::CopyMaker(fdb.path(), settings, sql::ServiceLogin {}).run();
    ASSERT_TRUE(copy.ok()) << qPrintable(copy.failure);
    ASSERT_EQ(velmora::test::overwriteDataPages(fdb.path(), QStringLiteral("PARCELASCONTRATO"), 1), 1);

    const QString missing = dir.filePath(QStringLiteral("nenhum.fdb"));
    // A copy path that does not exist fails with code 1 before anything is written: the target
    // file is never created.
    const AdminRun none = runAdmin({QStringLiteral("salvage"), fdb.path(), missing, QStringLiteral("--copia"),
                                    dir.filePath(QStringLiteral("nao-existe.gbk"))},
                                   dir.path());
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("não existe"))) << qPrintable(none.err);
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString salvaged = dir.filePath(QStringLiteral("salvo.fdb"));
    const AdminRun r = runAdmin({QStringLiteral("salvage"), fdb.path(), salvaged, QStringLiteral("--copia"), copy.file},
                                dir.path());
    EXPECT_EQ(r.code, 0) << qPrintable(r.out + r.err);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Repostos da cópia:"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Parcela "))) << qPrintable(r.out);
    // Nothing was written after the copy: every instalment is there again.
    sql::Database db;
    db.setDatabaseName(salvaged);
    db.params() << QStringLiteral("user_name=SYSDBA");
    db.connect();
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM PARCELASCONTRATO"));
    q.open();
    EXPECT_EQ(q.field(0).asLargeInt(), instalments);
    q.close();
    tr.commit();
    db.disconnect();
}
