// The mark a run leaves beside a local database, and the validation that runs
// when a mark tells that the last run ended abnormally.
#include "FreshDatabase.h"

#include "data/RunMark.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeMark(const QString &file, const QByteArray &text)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray startOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 1).trimmed().split(' ').value(19);
}

QByteArray bootId()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// A mark as a run of process `pid` would write it.
QByteArray markOf(qint64 pid, const QByteArray &start, const QByteArray &boot, int errors = 0)
{
    return "PID=" + QByteArray::number(pid) + "\nPARTIDA=" + start + "\nBOOT=" + boot +
           "\nINICIO=2026-12-13T08:00:00\nERROS=" + QByteArray::number(errors) + "\n";
}

class RunMarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(QStringLiteral("bd.gdb"));
    }
    void TearDown() override
    {
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }
    // A process that lives through the test, and one that is gone.
    qint64 livingPid()
    {
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        EXPECT_TRUE(sleeper.waitForStarted());
        return sleeper.processId();
    }
    static qint64 gonePid()
    {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }

    QTemporaryDir dir;
    QString db;
    QProcess sleeper;
};

TEST_F(RunMarkTest, TheMarkLiesBesideTheDatabase)
{
    EXPECT_EQ(runmark::markFile(db), db + QStringLiteral(".em-uso"));
    EXPECT_EQ(runmark::RunMark(db).file(), db + QStringLiteral(".em-uso"));
}

TEST_F(RunMarkTest, WhatTheMarkLeftSaysAboutCheckingTheDatabase)
{
    struct Case
    {
        const char *what;
        std::function<QByteArray()> text; // null: no mark at all
        bool check;
        int pending;
    };
    const qint64 self = ::getpid();
    const std::vector<Case> cases {
            {"no mark: the last run ended normally", nullptr, false, 0},
            {"this very run (a reconnection)", [&] { return markOf(self, startOf(self), bootId()); }, false, 0},
            {"another run, still going",
             [&] {
                 const qint64 pid = livingPid();
                 return markOf(pid, startOf(pid), bootId());
             },
             false, 0},
            {"a run whose process is gone", [&] { return markOf(gonePid(), "12345", bootId()); }, true, 0},
            {"its number now belongs to a process started later",
             [&] {
                 const qint64 pid = livingPid();
                 return markOf(pid, QByteArray::number(startOf(pid).toLongLong() - 100), bootId());
             },
             true, 0},
            {"a run before the computer restarted (same number and start)",
             [&] { return markOf(self, startOf(self), "00000000-0000-0000-0000-000000000000"); }, true, 0},
            {"damage found before, run ended", [] { return QByteArray("PID=0\nERROS=2\n"); }, true, 2},
            {"damage found before, this run", [&] { return markOf(self, startOf(self), bootId(), 1); }, true, 1},
            {"a mark without the process's start", [&] { return "PID=" + QByteArray::number(self) + "\nERROS=0\n"; },
             true, 0},
            {"text that is not a mark", [] { return QByteArray("\xff\xfe\x00garbage\n", 12); }, true, 0},
            {"an empty file", [] { return QByteArray(); }, true, 0},
            {"a number that is not one", [] { return QByteArray("PID=12a\nERROS=0\n"); }, true, 0},
            {"errors that are not a count", [&] { return markOf(self, startOf(self), bootId(), -4); }, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(runmark::markFile(db));
        if (c.text) writeMark(runmark::markFile(db), c.text());
        const runmark::RunMark mark(db);
        EXPECT_EQ(mark.needsCheck(), c.check);
        EXPECT_EQ(mark.pendingErrors(), c.pending);
        TearDown();
    }
}

TEST_F(RunMarkTest, ANormalEndRemovesTheMarkUnlessDamageIsPending)
{
    runmark::RunMark clean(db);
    ASSERT_TRUE(clean.begin());
    EXPECT_TRUE(QFileInfo::exists(clean.file()));
    EXPECT_FALSE(clean.needsCheck()); // it names this run
    clean.end();
    EXPECT_FALSE(QFileInfo::exists(clean.file()));

    runmark::RunMark damaged(db);
    ASSERT_TRUE(damaged.begin(3));
    damaged.end();
    const runmark::RunMark next(db);
    EXPECT_TRUE(next.needsCheck());
    EXPECT_EQ(next.pendingErrors(), 3);
}

TEST_F(RunMarkTest, EndingARunThatNeverBeganLeavesAnotherRunsMark)
{
    writeMark(runmark::markFile(db), "PID=0\nERROS=1\n");
    runmark::RunMark mark(db);
    mark.end();
    EXPECT_TRUE(QFileInfo::exists(mark.file()));
    EXPECT_EQ(mark.pendingErrors(), 1);
}

TEST_F(RunMarkTest, AMarkThatCannotBeWrittenLeavesTheRunUnmarked)
{
    // Something else holds the mark's name, even for root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(runmark::markFile(db)).fileName()));
    runmark::RunMark mark(db);
    EXPECT_FALSE(mark.begin());
    mark.end();
    EXPECT_TRUE(QFileInfo(mark.file()).isDir());
}

// ------------------------------------------------------------ validation

TEST(DatabaseCheck, ASoundDatabasePasses)
{
    velmora::test::FreshDatabase fdb(20);
    fdb.disconnect();
    const runmark::CheckResult r = runmark::validateDatabase(fdb.path(), QStringLiteral("SYSDBA"), QString());
    EXPECT_FALSE(r.damaged()) << r.failure.toStdString() << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(r.tables.isEmpty());
    EXPECT_FALSE(r.lines.isEmpty()); // the engine's report is kept for the log
}

TEST(DatabaseCheck, ADamagedTableIsFoundAndNamedInTheOfficesWords)
{
    velmora::test::FreshDatabase fdb(20);
    fdb.disconnect();
    ASSERT_TRUE(velmora::test::damageTable(fdb.path(), QStringLiteral("PARCELASCONTRATO")));
    const runmark::CheckResult r = runmark::validateDatabase(fdb.path(), QStringLiteral("SYSDBA"), QString());
    EXPECT_TRUE(r.damaged());
    EXPECT_GE(r.errors, 1);
    EXPECT_EQ(r.tables, QStringList {QStringLiteral("PARCELASCONTRATO")});

    const QString after = runmark::damageText(r, fdb.path(), false);
    EXPECT_TRUE(after.contains(QStringLiteral("não foi encerrado normalmente"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("parcelas dos contratos"))) << after.toStdString();
    EXPECT_TRUE(after.contains(fdb.path())) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Restaurar um backup num banco de dados novo")));
    EXPECT_FALSE(after.contains(QStringLiteral("PARCELASCONTRATO")));

    const QString again = runmark::damageText(r, fdb.path(), true);
    EXPECT_TRUE(again.contains(QStringLiteral("tinha erros na última verificação"))) << again.toStdString();
    EXPECT_FALSE(again.contains(QStringLiteral("não foi encerrado normalmente")));
}

// A row without a value where one is required passes the engine's page checks,
// yet no backup of the database restores.
TEST(DatabaseCheck, ARequiredValueMissingFromAStoredRowIsFound)
{
    velmora::test::FreshDatabase fdb;
    fdb.exec(QStringLiteral("INSERT INTO HISTORICO_FINANCEIRO (TIPO, DESCRICAO) VALUES ('RECEBIMENTO', 'teste')"));
    fdb.commit();
    fdb.disconnect();
    const runmark::CheckResult sound = runmark::validateDatabase(fdb.path(), QStringLiteral("SYSDBA"), QString());
    EXPECT_FALSE(sound.damaged()) << sound.lines.join('\n').toStdString();

    ASSERT_TRUE(velmora::test::clearStoredValue(fdb.path(), QStringLiteral("HISTORICO_FINANCEIRO"),
                                                QStringLiteral("DATAHORA")));
    EXPECT_TRUE(fdb.scalar(QStringLiteral("SELECT FIRST 1 DATAHORA FROM HISTORICO_FINANCEIRO")).isNull());
    fdb.disconnect();
    const runmark::CheckResult r = runmark::validateDatabase(fdb.path(), QStringLiteral("SYSDBA"), QString());
    EXPECT_TRUE(r.damaged());
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.tables, QStringList {QStringLiteral("HISTORICO_FINANCEIRO")});
    const QString text = runmark::damageText(r, fdb.path(), false);
    EXPECT_TRUE(text.contains(QStringLiteral("1 erro em: histórico financeiro."))) << text.toStdString();
}

TEST(DatabaseCheck, AValidationThatCannotRunCountsAsDamage)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("bd.gdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64 * 1024, 'x'));
    junk.close();
    const runmark::CheckResult r = runmark::validateDatabase(junk.fileName(), QStringLiteral("SYSDBA"), QString());
    EXPECT_TRUE(r.damaged());
    EXPECT_FALSE(r.failure.isEmpty());
    const QString text = runmark::damageText(r, junk.fileName(), false);
    EXPECT_TRUE(text.contains(QStringLiteral("Não foi possível verificar"))) << text.toStdString();
}

} // namespace
