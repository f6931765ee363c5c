// The program itself, started with settings that point at a database that
// cannot be opened: while the start-up box waits for an answer, a desktop
// log-out (SIGTERM) or a terminal (SIGINT) must end it promptly and in order.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

constexpr int kStartMs = 30000; // the first attach of the engine in a run can be slow
constexpr int kEndMs = 10000; // an orderly end takes well under a second

// A home of its own whose settings point at a database that does not exist.
struct Home
{
    QTemporaryDir dir;
    bool ok = false;
    Home()
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("config"))) return;
        QFile ini(dir.filePath(QStringLiteral("config/VELMORA.Ini")));
        if (!ini.open(QIODevice::WriteOnly)) return;
        ini.write("[DADOS]\nMODO=SERVIDOR\nIP=\nUNIDADE=C:\\\nSENHA=x\nTIPOSERVIDOR=L\nDIR=" +
                  dir.filePath(QStringLiteral("nao-existe")).toUtf8() + "\n");
        ok = true;
    }
    void start(QProcess &p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_PATH), {});
    }
};

} // namespace

TEST(StartupSignals, EndTheProgramWhileTheConnectionFailureBoxWaits)
{
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGINT");
        Home home;
        ASSERT_TRUE(home.ok);
        QProcess p;
        home.start(p);
        ASSERT_TRUE(p.waitForStarted(kStartMs));
        // The failure is written to the log just before the box is shown.
        QDeadlineTimer start(kStartMs);
        QByteArray err;
        while (!err.contains("Não foi possível abrir o banco de dados") && !start.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            err += p.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("Não foi possível abrir o banco de dados")) << err.toStdString();
        // The box waits for an answer: nothing ends the program by itself.
        EXPECT_FALSE(p.waitForFinished(500)) << "the program did not wait in its box";
        ASSERT_EQ(p.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(p.processId()), signo);
        const bool ended = p.waitForFinished(kEndMs);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << "still running " << kEndMs << " ms after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "killed by the signal instead of ending in order";
        EXPECT_NE(p.exitCode(), 0); // the connection failed
        // Nothing was created for a connection that never came.
        EXPECT_FALSE(QFile::exists(home.dir.filePath(QStringLiteral("nao-existe"))));
    }
}

// Whatever the program is doing when the signal comes (starting, attaching,
// showing the box), it ends promptly.
TEST(StartupSignals, EndTheProgramAtAnyMomentOfTheStart)
{
    for (int delayMs : {0, 20, 100, 300, 1000}) {
        SCOPED_TRACE(delayMs);
        Home home;
        ASSERT_TRUE(home.ok);
        QProcess p;
        home.start(p);
        ASSERT_TRUE(p.waitForStarted(kStartMs));
        p.waitForFinished(delayMs);
        if (p.state() == QProcess::Running) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(kEndMs);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        EXPECT_TRUE(ended) << "still running " << kEndMs << " ms after the signal";
    }
}
