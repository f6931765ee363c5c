// The support log: warnings and errors only, in the folder it is given,
// capped and rotated, and never a password.

#include "platform/LogFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Q_LOGGING_CATEGORY(lcTest, "velmora.test")

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        options.dir = dir.path();
        LogFile::install(options);
    }
    void TearDown() override { LogFile::uninstall(); }

    QString log(const QString &suffix = {}) const
    {
        return readAll(dir.filePath(QStringLiteral("velmora.log") + suffix));
    }

    QTemporaryDir dir;
    LogFile::Options options;
};

TEST_F(LogFileTest, KeepsWarningsAndErrorsWithTheirCategoryAndLeavesTheRestOut)
{
    EXPECT_EQ(LogFile::path(), dir.filePath(QStringLiteral("velmora.log")));
    qCDebug(lcTest) << "depuração";
    qCInfo(lcTest) << "informação";
    qCWarning(lcTest, "a commit failed at the end of the run");
    qCCritical(lcTest, "the attachment was lost");
    qWarning("uncategorised");

    const QStringList lines = log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << log().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" WARNING velmora.test: a commit failed at the end of the run")))
            << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" ERROR velmora.test: the attachment was lost")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" WARNING default: uncategorised")));
    EXPECT_FALSE(log().contains(QStringLiteral("depuração")));
    EXPECT_FALSE(log().contains(QStringLiteral("informação")));
}

TEST_F(LogFileTest, AppendsAcrossRunsAndStopsWhenUninstalled)
{
    qCWarning(lcTest, "first run");
    LogFile::uninstall();
    qCWarning(lcTest, "not installed");
    EXPECT_TRUE(LogFile::path().isEmpty());
    LogFile::install(options);
    qCWarning(lcTest, "second run");
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("first run")));
    EXPECT_TRUE(text.contains(QStringLiteral("second run")));
    EXPECT_FALSE(text.contains(QStringLiteral("not installed")));
    EXPECT_LT(text.indexOf(QStringLiteral("first run")), text.indexOf(QStringLiteral("second run")));
}

TEST_F(LogFileTest, RotatesPastTheCapKeepingTheNewestFiles)
{
    options.maxBytes = 400;
    options.keep = 2;
    LogFile::install(options);
    for (int i = 0; i < 40; ++i)
        qCWarning(lcTest, "message number %03d", i);

    const QDir d(dir.path());
    EXPECT_TRUE(d.exists(QStringLiteral("velmora.log")));
    EXPECT_TRUE(d.exists(QStringLiteral("velmora.log.1")));
    EXPECT_TRUE(d.exists(QStringLiteral("velmora.log.2")));
    EXPECT_FALSE(d.exists(QStringLiteral("velmora.log.3")));
    for (const QString &suffix : {QString(), QStringLiteral(".1"), QStringLiteral(".2")})
        EXPECT_LE(QFileInfo(d.filePath(QStringLiteral("velmora.log") + suffix)).size(), options.maxBytes)
                << suffix.toStdString();
    // The newest message is in the live file, the ones just before it in .1; the first are gone.
    EXPECT_TRUE(log().contains(QStringLiteral("message number 039")));
    EXPECT_FALSE(log(QStringLiteral(".1")).contains(QStringLiteral("message number 039")));
    EXPECT_FALSE(log(QStringLiteral(".2")).contains(QStringLiteral("message number 000")));
    // Nothing lost between the files that are kept: their messages run on without a gap.
    QStringList all = (log(QStringLiteral(".2")) + log(QStringLiteral(".1")) + log())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(all.size(), 3);
    int previous = -1;
    for (const QString &line : all) {
        const int n = line.right(3).toInt();
        if (previous >= 0) {
            EXPECT_EQ(n, previous + 1) << line.toStdString();
        }
        previous = n;
    }
}

struct ScrubCase
{
    const char *text;
    const char *secret; // must not survive
    const char *kept; // must survive
};

class Scrub : public ::testing::TestWithParam<ScrubCase>
{ };

TEST_P(Scrub, MasksThePasswordAndKeepsTheRest)
{
    const QString out = LogFile::scrub(QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(out.contains(QString::fromUtf8(GetParam().secret))) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8(GetParam().kept))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LogFile, Scrub,
                         ::testing::Values(ScrubCase {"connect user_name=SYSDBA;password=masterkey;", "masterkey",
                                                      "user_name=SYSDBA"},
                                           ScrubCase {"Password: s3cr3t at login", "s3cr3t", "at login"},
                                           ScrubCase {"senha=Ção123 recusada", "Ção123", "recusada"},
                                           ScrubCase {"CREATE USER ANA PASSWORD 'it''s mine' GRANT ADMIN ROLE", "mine",
                                                      "GRANT ADMIN ROLE"},
                                           ScrubCase {"gbak -b -user SYSDBA -pas hush db.fdb", "hush", "db.fdb"},
                                           ScrubCase {"gbak -user SYSDBA -password hush2 x", "hush2", "-user SYSDBA"}));

TEST_F(LogFileTest, WritesNoPasswordToTheFile)
{
    qCWarning(lcTest, "attach failed: user_name=SYSDBA password=masterkey");
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("attach failed: user_name=SYSDBA")));
    EXPECT_FALSE(text.contains(QStringLiteral("masterkey")));
}

TEST(LogFileDefault, LivesInTheUsersStateFolder)
{
    QTemporaryDir state;
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    LogFile::install();
    qCWarning(lcTest, "to the state folder");
    const QString path = LogFile::path();
    LogFile::uninstall();
    if (saved.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
    EXPECT_EQ(path, state.filePath(QStringLiteral("velmora/velmora.log")));
    EXPECT_TRUE(readAll(path).contains(QStringLiteral("to the state folder")));
}

} // namespace
