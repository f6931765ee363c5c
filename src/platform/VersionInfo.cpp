#include "platform/VersionInfo.h"

#include "velmora_version.h"

#include <QFile>

#define VELMORA_VERSION_DOTTED(a, b, c, d) #a "." #b "." #c "." #d
#define VELMORA_VERSION_DOTTED_X(a, b, c, d) VELMORA_VERSION_DOTTED(a, b, c, d)

namespace {

constexpr char kMarker[] = "VELMORA-VERSION-BLOCK";

} // namespace

// Kept in its own section, marked used and named on the link line
// (--undefined) so that every program linking this library carries it.
// It ends with an empty pair.
extern "C" __attribute__((used, section(".velmora_version"))) const char velmora_version_block[] =
        "VELMORA-VERSION-BLOCK\0"
        "FileVersion=" VELMORA_VERSION_DOTTED_X(
                VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH,
                VELMORA_VERSION_BUILD) "\0"
                                       "ProductVersion=" VELMORA_VERSION_STRING "\0"
                                       "ProductName=Velmora\0"
                                       "CompanyName=Velmora\0"
                                       "FileDescription=Velmora - Gerenciamento de Ponto\0"
                                       "InternalName=velmora\0"
                                       "OriginalFilename=velmora\0"
                                       "LegalCopyright=Velmora\0"
                                       "\0";

VersionInfo VersionInfo::parse(const char *block, qsizetype size)
{
    VersionInfo info;
    const qsizetype markerLen = qsizetype(sizeof(kMarker)); // with its NUL
    if (size < markerLen || QByteArray(block, markerLen) != QByteArray(kMarker, markerLen)) return info;
    qsizetype pos = markerLen;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && block[end] != '\0')
            ++end;
        if (end == pos || end >= size) break; // the empty pair ends the block; a cut-off block ends too
        const QString pair = QString::fromUtf8(block + pos, end - pos);
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0) info.m_values.insert(pair.left(eq), pair.mid(eq + 1));
        pos = end + 1;
    }
    return info;
}

VersionInfo VersionInfo::current()
{
    return parse(velmora_version_block, qsizetype(sizeof(velmora_version_block)));
}

VersionInfo VersionInfo::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return VersionInfo();
    const QByteArray data = f.readAll();
    const QByteArray marker(kMarker, qsizetype(sizeof(kMarker)));
    // The marker may also occur elsewhere in the file (in any string that
    // quotes it); the real block is the one that names the file version.
    qsizetype at = data.indexOf(marker);
    while (at >= 0) {
        VersionInfo info = parse(data.constData() + at, data.size() - at);
        if (!info.fileVersion().isEmpty()) return info;
        at = data.indexOf(marker, at + 1);
    }
    return VersionInfo();
}
