// The embedded engine must work for an ordinary desktop user, who cannot use the
// engine's stock lock folder (/tmp/firebird, owned by user firebird, mode 0770).
//
// Run as root, the probe runs as user `nobody`. The checkout may lie where that
// user cannot go (under /root, or in a 0700 folder from mktemp -d), so the probe
// runs from a copy in a folder `nobody` can reach, beside copies of any library
// it needs from a place `nobody` cannot reach.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when user uid/gid may enter every folder on the way to `path` (and
// `path` itself, when it is a folder) and read `path`.
bool reachableBy(const QString &path, uid_t uid, gid_t gid)
{
    const auto allows = [uid, gid](const struct stat &st, mode_t user, mode_t group, mode_t other) {
        if (st.st_uid == uid) return (st.st_mode & user) != 0;
        if (st.st_gid == gid) return (st.st_mode & group) != 0;
        return (st.st_mode & other) != 0;
    };
    QString at = QFileInfo(path).absoluteFilePath();
    struct stat st
    { };
    if (::stat(QFile::encodeName(at).constData(), &st) != 0) return false;
    if (!allows(st, S_IRUSR, S_IRGRP, S_IROTH)) return false;
    if (S_ISDIR(st.st_mode) && !allows(st, S_IXUSR, S_IXGRP, S_IXOTH)) return false;
    for (QDir dir = QFileInfo(at).dir(); !dir.isRoot(); dir.setPath(QFileInfo(dir.absolutePath()).path())) {
        if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &st) != 0) return false;
        if (!allows(st, S_IXUSR, S_IXGRP, S_IXOTH)) return false;
    }
    return true;
}

// A new folder owned by uid/gid that the user can reach, in the first of the
// usual temporary places that allows it; null when none does.
std::unique_ptr<QTemporaryDir> reachableFolder(uid_t uid, gid_t gid)
{
    const QStringList places = {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                QStringLiteral("/dev/shm")};
    for (const QString &place : places) {
        auto dir = std::make_unique<QTemporaryDir>(place + QStringLiteral("/velmora-desktop-user-XXXXXX"));
        if (!dir->isValid()) continue;
        if (::chown(QFile::encodeName(dir->path()).constData(), uid, gid) != 0) continue;
        if (reachableBy(dir->path(), uid, gid)) return dir;
    }
    return nullptr;
}

// The libraries `program` loads, as the dynamic loader finds them now.
QStringList librariesOf(const QString &program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000)) return {};
    QStringList out;
    static const QRegularExpression line(QStringLiteral("=>\\s*(/\\S+)"));
    for (const QString &l : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) out << m.captured(1);
    }
    return out;
}

} // namespace

TEST(DesktopUser, EmbeddedDatabaseWorksWithoutRoot)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD_LOCK");
    env.remove("XDG_RUNTIME_DIR");
    std::unique_ptr<QTemporaryDir> dir;
    QString program = QStringLiteral(PROBE_PATH);
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody to run as";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        dir = reachableFolder(uid, gid);
        if (!dir)
            GTEST_SKIP() << "no temporary folder (TMPDIR, /tmp, /var/tmp, /dev/shm) that user nobody can reach "
                            "for the probe and its database";
        if (!reachableBy(program, uid, gid)) {
            const QString copy = dir->filePath(QStringLiteral("probe"));
            ASSERT_TRUE(QFile::copy(program, copy));
            program = copy;
            // Libraries of the build tree are just as far out of reach.
            const QString libs = dir->filePath(QStringLiteral("lib"));
            ASSERT_TRUE(QDir().mkpath(libs));
            for (const QString &lib : librariesOf(QStringLiteral(PROBE_PATH))) {
                if (!reachableBy(lib, uid, gid)) {
                    ASSERT_TRUE(QFile::copy(lib, libs + u'/' + QFileInfo(lib).fileName())) << lib.toStdString();
                }
            }
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), libs);
            ASSERT_TRUE(reachableBy(program, uid, gid));
        }
        // Root's own TMPDIR may be out of that user's reach, as its checkout is.
        env.insert(QStringLiteral("TMPDIR"), dir->path());
        ASSERT_TRUE(QDir().mkpath(dir->filePath(QStringLiteral("db"))));
        ASSERT_EQ(::chown(QFile::encodeName(dir->filePath(QStringLiteral("db"))).constData(), uid, gid), 0);
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
        });
    } else {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(QDir().mkpath(dir->filePath(QStringLiteral("db"))));
    }
    p.setProgram(program);
    p.setArguments({dir->filePath(QStringLiteral("db"))});
    p.setProcessEnvironment(env);
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("OK")) << out.toStdString();
}
