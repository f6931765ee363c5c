#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

struct zip;

namespace docfill::detail {

// A zip package held in memory. Rewriting one entry copies every other entry
// as it is stored (same bytes, same compression, same order), which is what
// keeps `mimetype` first and uncompressed in an ODF package.
class ZipPackage
{
public:
    // Throws Error naming displayName when the bytes are not a zip archive.
    ZipPackage(QByteArray bytes, QString displayName);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool contains(const std::string &name) const;
    // nullopt when there is no such entry; throws Error when it cannot be
    // read or unpacks to more than maxSize bytes (a zip bomb is refused
    // before anything is unpacked).
    std::optional<QByteArray> read(const std::string &name, qint64 maxSize) const;
    // Writes the package to outputPath with one existing entry replaced
    // (deflated). The file is built under a temporary name in the target
    // folder and renamed when complete, so it appears whole or not at all.
    void saveWithEntryReplaced(const QString &outputPath, const std::string &name, const QByteArray &data) const;

private:
    QByteArray m_bytes;
    QString m_displayName;
    struct zip *m_archive = nullptr;
};

} // namespace docfill::detail
