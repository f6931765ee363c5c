// Runs a program attached to an embedded database, as the application is, and
// ends it with the signals a desktop log-out or a terminal sends. It must end
// on its own, with code 0, having committed its open transaction.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

namespace {

constexpr int kStartMs = 30000; // the first attach of the engine in a run can be slow
constexpr int kEndMs = 20000; // an orderly end takes well under a second

struct Outcome
{
    bool ready = false;
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString errors;
};

// Starts the probe, sends the signals once it is waiting in its event loop
// (spaced a little, as repeated Ctrl+C are) and waits a bounded time for the
// end; a probe that does not end is killed.
Outcome runAndSignal(const QString &path, const QString &value, const std::vector<int> &signos,
                     const QString &mode = QStringLiteral("run"))
{
    Outcome r;
    QProcess p;
    p.start(QStringLiteral(PROBE_PATH), {mode, path, value});
    if (!p.waitForStarted(kStartMs)) return r;
    r.ready = signos.empty(); // without signals there is nothing to wait for
    if (!r.ready) {
        QDeadlineTimer start(kStartMs);
        QByteArray out;
        while (!out.contains("READY\n") && !start.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        r.ready = out.contains("READY\n");
        if (r.ready) p.waitForFinished(300); // let it settle in the event loop's wait
        for (int signo : signos) {
            // Never kill(0): that would signal this whole process group.
            const qint64 pid = p.processId();
            if (!r.ready || p.state() != QProcess::Running || pid <= 0) break;
            ::kill(static_cast<pid_t>(pid), signo);
            p.waitForFinished(50);
        }
    }
    r.ended = p.state() == QProcess::NotRunning || p.waitForFinished(kEndMs);
    if (!r.ended) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.status = p.exitStatus();
    r.code = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList storedValues(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(PROBE_PATH), {QStringLiteral("read"), path});
    if (!p.waitForFinished(kStartMs)) {
        p.kill();
        p.waitForFinished(5000);
        return {QStringLiteral("<read did not end>")};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("<read failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(TerminationSignals, EndTheProgramInOrderAndKeepTheOpenTransactionsWork)
{
    struct Case
    {
        const char *name;
        const char *mode; // nested: the signal comes while a modal window waits
        std::vector<int> signos;
    };
    const Case cases[] = {
            {"sigterm", "run", {SIGTERM}},      {"sigint", "run", {SIGINT}},    {"twice", "run", {SIGINT, SIGINT}},
            {"both", "run", {SIGTERM, SIGINT}}, {"modal", "nested", {SIGTERM}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("signals.fdb"));
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString value = QStringLiteral("after %1").arg(QLatin1String(c.name));
        const Outcome r = runAndSignal(path, value, c.signos, QString::fromLatin1(c.mode));
        ASSERT_TRUE(r.ready) << "the probe did not reach its event loop";
        ASSERT_TRUE(r.ended) << "the probe did not end within " << kEndMs << " ms and was killed";
        EXPECT_EQ(r.status, QProcess::NormalExit) << "killed by the signal instead of ending in order";
        EXPECT_EQ(r.code, 0) << r.errors.toStdString();
        expected << value;
        expected.sort();
        EXPECT_EQ(storedValues(path), expected);
    }
}

// An interrupted system call leaves EINTR in the thread's errno; the engine
// must still attach and detach (it used to spin for ever in detach).
TEST(TerminationSignals, AStaleInterruptedCallDoesNotHangAttachOrDetach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stale.fdb"));
    const Outcome r = runAndSignal(path, QStringLiteral("stale errno"), {}, QStringLiteral("stale"));
    ASSERT_TRUE(r.ended) << "the probe did not end within " << kEndMs << " ms and was killed";
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.code, 0) << r.errors.toStdString();
    EXPECT_EQ(storedValues(path), QStringList {QStringLiteral("stale errno")});
}
