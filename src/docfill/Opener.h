#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace docfill {

// Hands a document to the desktop (the word processor registered for it).
// Returns whether the desktop accepted it.
using Opener = std::function<bool(const QUrl &)>;

Opener desktopOpener(); // QDesktopServices::openUrl

struct OpenResult
{
    bool opened = false;
    QString filePath; // native separators
    QString message; // empty when opened; otherwise tells the user where the file is
};

OpenResult openInWordProcessor(const QString &filePath, const Opener &opener = desktopOpener());

} // namespace docfill
