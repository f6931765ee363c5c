/*
 * Builds the function that hands a file URL to the desktop, and opens a written document through
 * such a function. It reports in an OpenResult whether the document opened, and otherwise gives a
 * message naming its native path.
 */
#include "docfill/Opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace docfill {

Opener desktopOpener()
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

OpenResult openInWordProcessor(const QString &filePath, const Opener &opener)
{
    OpenResult result;
    const QFileInfo info(filePath);
    result.filePath = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.isFile()) {
        result.message = QStringLiteral("O documento \"%1\" não foi encontrado.").arg(result.filePath);
        return result;
    }
    // An empty opener counts as a failure, so the message still tells where the file is.
    result.opened = opener && opener(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (!result.opened)
        result.message = QStringLiteral("Não foi possível abrir o documento no processador de texto.\n"
                                        "O arquivo foi gravado em:\n%1")
                                 .arg(result.filePath);
    return result;
}

} // namespace docfill
