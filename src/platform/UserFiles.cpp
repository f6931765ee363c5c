#include "platform/UserFiles.h"
#include "platform/Logging.h"

#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList CopyMissingUserFiles()
{
    const QString shared = Paths::sharedDataDir();
    if (shared.isEmpty()) return {};
    const QString user = Paths::userDataDir();
    QDir().mkpath(user + QStringLiteral("/Contratos"));
    QDir().mkpath(user + QStringLiteral("/Relatorios"));

    QStringList wanted;
    for (const char *name : {"Modelo.docx", "Modelo.odt"})
        if (QFileInfo(shared + QLatin1Char('/') + QLatin1String(name)).isFile()) wanted << QString::fromLatin1(name);
    QDirIterator it(shared + QStringLiteral("/Relatorios"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        wanted << QDir(shared).relativeFilePath(it.next());

    QStringList copied;
    for (const QString &relative : wanted) {
        const QString target = user + QLatin1Char('/') + relative;
        if (QFileInfo::exists(target)) continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(shared + QLatin1Char('/') + relative, target)) {
            // The program still runs; that file is missing from the user's folder.
            qCWarning(lcPlatform).noquote() << "Não foi possível copiar" << relative << "para" << user;
            continue;
        }
        // The shipped file is read-only; the user's copy is the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
        copied << relative;
    }
    return copied;
}
