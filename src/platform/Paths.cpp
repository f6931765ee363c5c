#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_settingsFile;
QString g_programDir;

QString xdgDir(const char *var, const char *fallbackUnderHome)
{
    const QString env = qEnvironmentVariable(var);
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome));
}

} // namespace

QString Paths::settingsFile()
{
    if (!g_settingsFile.isEmpty()) return g_settingsFile;
    return configDir() + QStringLiteral("/VELMORA.Ini");
}

void Paths::setSettingsFile(const QString &path)
{
    g_settingsFile = path;
}

QString Paths::configDir()
{
    return xdgDir("XDG_CONFIG_HOME", ".config");
}

QString Paths::cacheDir()
{
    return xdgDir("XDG_CACHE_HOME", ".cache");
}

QString Paths::logDir()
{
    return xdgDir("XDG_STATE_HOME", ".local/state") + QStringLiteral("/velmora");
}

QString Paths::programDir()
{
    if (!g_programDir.isEmpty()) return g_programDir;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // before the application object exists
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

void Paths::setProgramDir(const QString &path)
{
    g_programDir = path;
}

QString Paths::sharedDataDir()
{
    const QString program = programDir();
    if (QFileInfo(program + QStringLiteral("/Relatorios")).isDir()) return {};
    const QString shared = QDir::cleanPath(program + QStringLiteral("/../share/velmora"));
    return QFileInfo(shared).isDir() ? shared : QString();
}

QString Paths::userDataDir()
{
    return xdgDir("XDG_DATA_HOME", ".local/share") + QStringLiteral("/velmora");
}

QString Paths::dataDir()
{
    return sharedDataDir().isEmpty() ? programDir() : userDataDir();
}

QString Paths::reportsDir()
{
    return dataDir() + QStringLiteral("/Relatorios/");
}

QString Paths::contractsDir()
{
    return dataDir() + QStringLiteral("/Contratos/");
}

QString Paths::contractTemplate()
{
    return dataDir() + QStringLiteral("/Modelo.docx");
}

QString Paths::exportFile()
{
    return cacheDir() + QStringLiteral("/Exporta.txt");
}
