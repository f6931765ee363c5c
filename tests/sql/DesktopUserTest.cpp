// The embedded engine must work for an ordinary desktop user, who cannot use the
// engine's stock lock folder (/tmp/firebird, owned by user firebird, mode 0770).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

TEST(DesktopUser, EmbeddedDatabaseWorksWithoutRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.setProgram(QStringLiteral(PROBE_PATH));
    p.setArguments({dir.path()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD_LOCK");
    env.remove("XDG_RUNTIME_DIR");
    p.setProcessEnvironment(env);
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody to run as";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), uid, gid), 0);
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
        });
    }
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("OK")) << out.toStdString();
}
