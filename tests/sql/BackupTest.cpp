// Backup and restore through Firebird's services: a backup restored by gbak
// itself and by our restore holds what the original held; failures leave no
// file under the chosen name and say what went wrong.
#include "DatabaseFingerprint.h"
#include "FreshDatabase.h"

#include "sql/BackupJob.h"
#include "sql/Database.h"
#include "sql/Service.h"

#include <DbAdmin.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace sql;
using velmora::test::Fingerprint;
using velmora::test::FreshDatabase;

namespace {

// Restores with the gbak program into a new local file; answers gbak's output on failure.
QString gbakRestore(const QString &backup, const QString &database)
{
    QProcess p;
    p.start(QStringLiteral("gbak"),
            {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, database});
    p.waitForFinished(120000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(DatabaseLocation, HostOrLocalFile)
{
    struct Case
    {
        const char *name, *host, *path;
    } cases[] = {
            {"/var/db/bd.gdb", "", "/var/db/bd.gdb"},
            {"127.0.0.1:/tmp/x.fdb", "127.0.0.1", "/tmp/x.fdb"},
            {"127.0.0.1/3051:/tmp/x.fdb", "127.0.0.1/3051", "/tmp/x.fdb"},
            {"servidor:C:\\velmora\\Dados\\bd.gdb", "servidor", "C:\\velmora\\Dados\\bd.gdb"},
            {"C:\\velmora\\Dados\\bd.gdb", "", "C:\\velmora\\Dados\\bd.gdb"},
            {"/pasta:com/dois:pontos.fdb", "", "/pasta:com/dois:pontos.fdb"},
    };
    for (const Case &c : cases) {
        const DatabaseLocation l = LocateDatabase(QString::fromUtf8(c.name));
        EXPECT_EQ(l.host, QString::fromUtf8(c.host)) << c.name;
        EXPECT_EQ(l.path, QString::fromUtf8(c.path)) << c.name;
    }
    EXPECT_EQ(LocateDatabase(QStringLiteral("/a.fdb")).serviceManager(), QStringLiteral("service_mgr"));
    EXPECT_EQ(LocateDatabase(QStringLiteral("10.0.0.5:/a.fdb")).serviceManager(),
              QStringLiteral("10.0.0.5:service_mgr"));
}

TEST(RestoreLog, RowCountsPerTable)
{
    const QStringList log {"gbak:    restoring data for table CONF ", "gbak:1 records restored ",
                           "gbak:restoring data for table VAZIA",     "gbak:restoring data for table PESSOAS",
                           "gbak:   10000 records restored",          "gbak:   20000 records restored",
                           "gbak:   20417 records restored",          "gbak:    restoring index PK_PESSOAS",
                           "gbak:restoring data for table CONTRATOS", "gbak:   7 records restored"};
    const QMap<QString, qint64> counts = RestoredRowCounts(log);
    ASSERT_EQ(counts.size(), 4);
    EXPECT_EQ(counts.value("CONF"), 1);
    EXPECT_EQ(counts.value("VAZIA"), 0);
    EXPECT_EQ(counts.value("PESSOAS"), 20417); // the total after the progress lines
    EXPECT_EQ(counts.value("CONTRATOS"), 7);
}

class EmbeddedBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fdb.disconnect();
        original = Fingerprint(fdb.path());
        ASSERT_GT(original.value("PESSOAS").rows, 0);
    }
    QString dest(const QString &name = QStringLiteral("BackupVelmora.gbk")) const { return dir.filePath(name); }

    FreshDatabase fdb {25};
    QTemporaryDir dir;
    QMap<QString, velmora::test::TableFingerprint> original;
};

TEST_F(EmbeddedBackup, RestoredByGbakAndByOursHoldsTheOriginalRows)
{
    QStringList log;
    BackupJob job(fdb.path(), dest(), ServiceLogin {});
    job.run([&](const QString &l) { log << l; });
    ASSERT_TRUE(QFileInfo(dest()).size() > 0);
    EXPECT_TRUE(log.join('\n').contains("writing data for table PESSOAS")) << log.join('\n').toStdString();
    EXPECT_EQ(filesIn(dir.path()), QStringList {"BackupVelmora.gbk"});

    const QString byGbak = dir.filePath("gbak.fdb");
    ASSERT_EQ(gbakRestore(dest(), byGbak), QString());
    EXPECT_EQ(Fingerprint(byGbak), original);

    const QString byUs = dir.filePath("nosso.fdb");
    QStringList restoreLog;
    RestoreJob restore(dest(), byUs, ServiceLogin {});
    restore.run([&](const QString &l) { restoreLog << l; });
    EXPECT_EQ(Fingerprint(byUs), original);
    EXPECT_TRUE(restoreLog.join('\n').contains("Validation started")) << restoreLog.join('\n').toStdString();
    EXPECT_TRUE(restoreLog.last().startsWith("Banco restaurado e verificado"));
    // No temporary database is left beside the new one.
    EXPECT_EQ(filesIn(dir.path()).size(), 3) << filesIn(dir.path()).join(' ').toStdString();
}

TEST_F(EmbeddedBackup, FailuresSayWhyAndLeaveNoFile)
{
    QFile notADatabase(dir.filePath("texto.fdb"));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write("não sou um banco de dados");
    notADatabase.close();

    struct Case
    {
        QString source, destination, expected;
    } cases[] = {
            {dir.filePath("nao-existe.fdb"), dest(), "Não foi possível abrir o banco de dados de origem"},
            {notADatabase.fileName(), dest(), "Não foi possível abrir o banco de dados de origem"},
            // even root cannot create files there
            {fdb.path(), "/proc/BackupVelmora.gbk", "Não foi possível gravar na pasta \"/proc\""},
            {fdb.path(), dir.filePath("falta/BackupVelmora.gbk"), "não existe"},
            {fdb.path(), dir.path(), "é uma pasta"},
            {"", dest(), "Informe o banco de dados de origem."},
            {fdb.path(), "", "Informe o arquivo de destino do backup."},
    };
    for (const Case &c : cases) {
        BackupJob job(c.source, c.destination, ServiceLogin {});
        try {
            job.run({});
            ADD_FAILURE() << "no failure for " << c.source.toStdString() << " -> " << c.destination.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
        EXPECT_EQ(filesIn(dir.path()), QStringList {"texto.fdb"}) << c.source.toStdString();
    }
    EXPECT_TRUE(filesIn("/proc").filter("BackupVelmora").isEmpty());
}

TEST_F(EmbeddedBackup, ExistingFileReplacedOnlyWhenAsked)
{
    QFile old(dest());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("backup antigo");
    old.close();

    BackupJob refused(fdb.path(), dest(), ServiceLogin {});
    EXPECT_THROW(refused.run({}), Error);
    QFile check(dest());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("backup antigo"));
    check.close();

    BackupJob replacing(fdb.path(), dest(), ServiceLogin {});
    replacing.setReplaceExisting(true);
    replacing.run({});
    EXPECT_GT(QFileInfo(dest()).size(), 1000);
    EXPECT_EQ(filesIn(dir.path()), QStringList {"BackupVelmora.gbk"});
    ASSERT_EQ(gbakRestore(dest(), dir.filePath("r.fdb")), QString());
    EXPECT_EQ(Fingerprint(dir.filePath("r.fdb")), original);
}

TEST_F(EmbeddedBackup, CancelledBackupLeavesNoFile)
{
    BackupJob job(fdb.path(), dest(), ServiceLogin {});
    // Cancelled at the first line of the log: the run stops there.
    EXPECT_THROW(job.run([&](const QString &) { job.cancel(); }), ServiceCancelled);
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    // nor does the engine's backup, still winding down, leave one a moment later
    QThread::msleep(1500);
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    // The engine is free for the next run.
    BackupJob again(fdb.path(), dest(), ServiceLogin {});
    again.run({});
    EXPECT_TRUE(QFileInfo::exists(dest()));
}

TEST_F(EmbeddedBackup, RestoreRefusesExistingDatabasesAndForeignFiles)
{
    BackupJob(fdb.path(), dest(), ServiceLogin {}).run({});

    // The live database is never the target.
    const QByteArray before = QFile(fdb.path()).exists() ? QByteArray::number(QFileInfo(fdb.path()).size()) : "";
    try {
        RestoreJob(dest(), fdb.path(), ServiceLogin {}).run({});
        ADD_FAILURE() << "restored over an existing database";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("já existe")) << e.message().toStdString();
    }
    EXPECT_EQ(Fingerprint(fdb.path()), original);
    EXPECT_EQ(QByteArray::number(QFileInfo(fdb.path()).size()), before);

    QFile text(dir.filePath("texto.gbk"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    try {
        RestoreJob(text.fileName(), dir.filePath("novo.fdb"), ServiceLogin {}).run({});
        ADD_FAILURE() << "restored a file that is no backup";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("A restauração não foi concluída") ||
                    e.message().contains("não é um backup válido"))
                << e.message().toStdString();
    }
    EXPECT_EQ(filesIn(dir.path()), (QStringList {"BackupVelmora.gbk", "texto.gbk"}));
}

// The same through the server that scripts/test starts (VELMORA_TEST_SERVER):
// the server streams the backup to this process, which writes it into a
// folder the server's user cannot reach.
class ServerBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = qEnvironmentVariable("VELMORA_TEST_SERVER");
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server to reach: VELMORA_TEST_SERVER is not set (scripts/test starts one when "
                            "run as root)";
        password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        serverDir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR", QStringLiteral("/tmp"));
        ASSERT_TRUE(dir.isValid());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A sample database made here, then handed to the server's user.
        const QString tag = QStringLiteral("%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate());
        file = serverDir + QStringLiteral("/backup_%1.fdb").arg(tag);
        restored = serverDir + QStringLiteral("/restored_%1.fdb").arg(tag);
        ASSERT_TRUE(QFile::copy(velmora::test::templateDatabase(25), file));
        if (const passwd *fb = ::getpwnam("firebird")) {
            ASSERT_EQ(::chown(QFile::encodeName(file), fb->pw_uid, fb->pw_gid), 0);
        }
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        original = Fingerprint(remote(file), password);
    }
    void TearDown() override
    {
        if (host.isEmpty()) return;
        for (const QString &f : {file, restored}) {
            if (!QFileInfo::exists(f)) continue;
            try {
                Database::dropDatabase(remote(f), "SYSDBA", password);
            } catch (const Error &) {
                QFile::remove(f);
            }
        }
    }
    QString remote(const QString &path) const { return host + QLatin1Char(':') + path; }

    QString host, password, serverDir, file, restored;
    QTemporaryDir dir;
    QMap<QString, velmora::test::TableFingerprint> original;
};

TEST_F(ServerBackup, StreamedBackupRestoredByGbakAndByOurs)
{
    const QString dest = dir.filePath("BackupVelmora.gbk");
    QStringList log;
    BackupJob(remote(file), dest, ServiceLogin {"SYSDBA", password}).run([&](const QString &l) { log << l; });
    ASSERT_GT(QFileInfo(dest).size(), 1000);
    EXPECT_EQ(QFileInfo(dest).ownerId(), ::geteuid()); // written by this process
    EXPECT_TRUE(log.last().contains("backup completo")) << log.join('\n').toStdString();

    const QString byGbak = dir.filePath("gbak.fdb");
    ASSERT_EQ(gbakRestore(dest, byGbak), QString());
    EXPECT_EQ(Fingerprint(byGbak), original);

    // Our restore sends the file to the server, which writes the new database.
    QStringList restoreLog;
    RestoreJob(dest, remote(restored), ServiceLogin {"SYSDBA", password}).run([&](const QString &l) {
        restoreLog << l;
    });
    EXPECT_EQ(Fingerprint(remote(restored), password), original);
    EXPECT_TRUE(restoreLog.join('\n').contains("restoring data for table PESSOAS"));

    // The server refuses to restore over it.
    EXPECT_THROW(RestoreJob(dest, remote(restored), ServiceLogin {"SYSDBA", password}).run({}), Error);
    EXPECT_EQ(Fingerprint(remote(restored), password), original);
}

TEST_F(ServerBackup, WrongPasswordAndMissingDatabaseSayWhy)
{
    const QString dest = dir.filePath("BackupVelmora.gbk");
    struct Case
    {
        QString source, password, expected;
    } cases[] = {
            {remote(file), "errada", "recusou o usuário ou a senha"},
            {remote(serverDir + "/nao-existe.fdb"), password, "Não foi possível abrir o banco de dados de origem"},
    };
    for (const Case &c : cases) {
        try {
            BackupJob(c.source, dest, ServiceLogin {"SYSDBA", c.password}).run({});
            ADD_FAILURE() << "no failure for " << c.source.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    }
}
