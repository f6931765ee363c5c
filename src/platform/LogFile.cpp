#include "platform/LogFile.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace {

std::mutex g_mutex;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
LogFile::Options g_options;
QString g_path;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    default:
        return "INFO";
    }
}

// velmora.log -> .1 -> .2 ... -> .keep (dropped past it).
void rotate()
{
    const int keep = qMax(0, g_options.keep);
    QFile::remove(g_path + QLatin1Char('.') + QString::number(keep));
    for (int i = keep - 1; i >= 1; --i)
        QFile::rename(g_path + QLatin1Char('.') + QString::number(i),
                      g_path + QLatin1Char('.') + QString::number(i + 1));
    if (keep > 0)
        QFile::rename(g_path, g_path + QStringLiteral(".1"));
    else
        QFile::remove(g_path);
}

void append(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line =
            QStringLiteral("%1 %2 %3: %4\n")
                    .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), QLatin1String(levelName(type)),
                         QLatin1String(context.category ? context.category : "default"), LogFile::scrub(message));
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(g_mutex);
    if (!g_installed) return;
    const QFileInfo info(g_path);
    if (info.exists() && info.size() + bytes.size() > g_options.maxBytes) rotate();
    QFile file(g_path);
    // Nowhere to write is no reason to disturb the program: the line still goes to stderr.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(bytes);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A warning raised while writing the file (by QFile itself) goes to stderr only.
    static thread_local bool writing = false;
    if (!writing && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)) {
        writing = true;
        append(type, context, message);
        writing = false;
    }
    if (g_previous) g_previous(type, context, message);
}

} // namespace

void LogFile::install(const Options &options)
{
    std::lock_guard lock(g_mutex);
    g_options = options;
    const QString dir = options.dir.isEmpty() ? Paths::logDir() : options.dir;
    QDir().mkpath(dir);
    g_path = QDir(dir).filePath(QStringLiteral("velmora.log"));
    if (!g_installed) {
        g_previous = qInstallMessageHandler(handler);
        g_installed = true;
    }
}

void LogFile::uninstall()
{
    std::lock_guard lock(g_mutex);
    if (!g_installed) return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
    g_path.clear();
}

QString LogFile::path()
{
    std::lock_guard lock(g_mutex);
    return g_path;
}

QString LogFile::scrub(const QString &text)
{
    static const QRegularExpression quoted(QStringLiteral(R"((password|passwd|senha)(\s*[=:]?\s*)'(?:[^']|'')*')"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression assigned(QStringLiteral(R"((password|passwd|pwd|senha)(\s*[=:]\s*)[^\s;,&'"]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression option(QStringLiteral(R"((-pas(?:sword)?)(\s+)\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(quoted, QStringLiteral("\\1\\2'***'"));
    out.replace(assigned, QStringLiteral("\\1\\2***"));
    out.replace(option, QStringLiteral("\\1\\2***"));
    return out;
}
