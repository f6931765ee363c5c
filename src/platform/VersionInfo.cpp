#include "platform/VersionInfo.h"

#include "velmora_version.h"

#include <QFile>
#include <QFileInfo>

#include <elf.h>

#include <cstring>

#define VELMORA_VERSION_DOTTED(a, b, c, d) #a "." #b "." #c "." #d
#define VELMORA_VERSION_DOTTED_X(a, b, c, d) VELMORA_VERSION_DOTTED(a, b, c, d)

namespace {

constexpr char kMarker[] = "VELMORA-VERSION-BLOCK";
constexpr char kSection[] = ".velmora_version";

} // namespace

// Kept in its own section, marked used and named on the link line
// (--undefined) so that every program linking this library carries it.
// It ends with an empty pair.
// clang-format off
extern "C" __attribute__((used, section(".velmora_version"))) const char velmora_version_block[] =
        "VELMORA-VERSION-BLOCK\0"
        "CompanyName=Velmora\0"
        "FileDescription=Velmora - Gerenciamento de Ponto\0"
        "FileVersion=" VELMORA_VERSION_DOTTED_X(VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR,
                                                VELMORA_VERSION_PATCH, VELMORA_VERSION_BUILD) "\0"
        "InternalName=velmora\0"
        "LegalCopyright=Copyright (C) Velmora\0"
        "OriginalFilename=velmora\0"
        "ProductName=Velmora\0"
        "ProductVersion=" VELMORA_VERSION_STRING "\0"
#ifdef VELMORA_SOURCE_REVISION
        "Comments=Revisão " VELMORA_SOURCE_REVISION "\0"
#endif
        "FileFlags=" VELMORA_VERSION_FILE_FLAGS "\0"
        "FileOS=327680\0" // kVersionOsLinux
        "FileType=1\0" // an application
        "FileSubtype=0\0"
        "\0";
// clang-format on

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

namespace {

// The bytes of a named section, found through the section header table.
template<typename Ehdr, typename Shdr>
QByteArray elfSection(QFile &f, const char *name)
{
    Ehdr eh;
    if (!f.seek(0) || f.read(reinterpret_cast<char *>(&eh), sizeof eh) != qint64(sizeof eh)) return {};
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return {};
    const qint64 fileSize = f.size();
    const qint64 tableSize = qint64(eh.e_shnum) * qint64(sizeof(Shdr));
    if (qint64(eh.e_shoff) <= 0 || qint64(eh.e_shoff) + tableSize > fileSize) return {};
    QByteArray table(tableSize, Qt::Uninitialized);
    if (!f.seek(qint64(eh.e_shoff)) || f.read(table.data(), tableSize) != tableSize) return {};
    const auto header = [&](unsigned i) {
        Shdr sh;
        std::memcpy(&sh, table.constData() + qsizetype(i) * qsizetype(sizeof(Shdr)), sizeof sh);
        return sh;
    };
    const auto bytes = [&](qint64 offset, qint64 size) -> QByteArray {
        if (offset < 0 || size <= 0 || size > 1024 * 1024 || offset + size > fileSize) return {};
        QByteArray b(size, Qt::Uninitialized);
        if (!f.seek(offset) || f.read(b.data(), size) != size) return {};
        return b;
    };
    const Shdr strtab = header(eh.e_shstrndx);
    const QByteArray names = bytes(qint64(strtab.sh_offset), qint64(strtab.sh_size));
    if (names.isEmpty()) return {};
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = header(i);
        if (sh.sh_name >= unsigned(names.size()) || sh.sh_type == SHT_NOBITS) continue;
        if (std::strcmp(names.constData() + sh.sh_name, name) == 0)
            return bytes(qint64(sh.sh_offset), qint64(sh.sh_size));
    }
    return {};
}

QByteArray versionSection(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    unsigned char ident[EI_NIDENT];
    if (f.read(reinterpret_cast<char *>(ident), EI_NIDENT) != EI_NIDENT) return {};
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB) return {};
    if (ident[EI_CLASS] == ELFCLASS64) return elfSection<Elf64_Ehdr, Elf64_Shdr>(f, kSection);
    if (ident[EI_CLASS] == ELFCLASS32) return elfSection<Elf32_Ehdr, Elf32_Shdr>(f, kSection);
    return {};
}

struct StringLine
{
    const char *key;
    const char *label;
};

// The nine values in the window's order, with the fixed texts of their lines.
const StringLine kStringLines[] = {
        {"CompanyName", "Empresa.........................."},
        {"FileDescription", "Descricao........................"},
        {"FileVersion", "Compilacao..........."},
        {"InternalName", "Nome Interno..................."},
        {"LegalCopyright", "Copyright.........................."},
        {"OriginalFilename", "Nome Original do Arquivo."},
        {"ProductName", "Produto............................."},
        {"ProductVersion", "Versao do Sistema............"},
        {"Comments", "Comentarios...............:"},
};

QString osText(unsigned os)
{
    switch (os) {
    case 0:
        return QStringLiteral("Desconhecido");
    case 0x4:
    case 0x40004:
        return QStringLiteral("Win32 API");
    case 0x10000:
        return QStringLiteral("MS-DOS");
    case 0x10001:
        return QStringLiteral("16-bit Windows sob MS-DOS");
    case 0x20000:
        return QStringLiteral("16-bit OS/2");
    case 0x30000:
        return QStringLiteral("32-bit OS/2");
    case 0x40000:
        return QStringLiteral("Windows NT");
    case kVersionOsLinux:
        return QStringLiteral("Linux");
    default:
        return QStringLiteral("Fora do Padrão. Código: ") + QString::number(os);
    }
}

QString typeText(unsigned type, unsigned subtype)
{
    static const char *const drivers[] = {"Desconhecido", "de Impressao", "de Teclado", "de Idioma",  "de Vídeo",
                                          "de Mouse",     "de Rede",      "de Sistema", "Instalavel", "Multimida"};
    static const char *const fonts[] = {"Desconhecida", "Raster", "Vetorial", "TrueType"};
    switch (type) {
    case 0:
        return QStringLiteral("Desconhecido");
    case 1:
        return QStringLiteral("Aplicacao");
    case 2:
        return QStringLiteral("Dynamic-Link Lib.");
    case 3:
        return QStringLiteral("Device driver - Driver ") +
               (subtype < std::size(drivers) ? QString::fromUtf8(drivers[subtype]) : QString());
    case 4:
        return QStringLiteral("Fonte - Fonte ") +
               (subtype < std::size(fonts) ? QString::fromUtf8(fonts[subtype]) : QString());
    case 5:
        return QStringLiteral("Virtual Device");
    case 7:
        return QStringLiteral("Static-Link Lib.");
    default:
        return {};
    }
}

} // namespace

VersionInfo VersionInfo::fromFile(const QString &path)
{
    const QByteArray block = versionSection(path);
    return parse(block.constData(), block.size());
}

QStringList VersionInfoLines(const VersionInfo &info)
{
    QStringList lines;
    for (const StringLine &s : kStringLines) {
        const QString key = QString::fromLatin1(s.key);
        if (info.contains(key)) lines << QString::fromLatin1(s.label) + QStringLiteral(": ") + info.value(key);
    }
    // The fixed block is there when the block names the file's type.
    if (!info.contains(QStringLiteral("FileType"))) return lines;
    const unsigned flags = info.value(QStringLiteral("FileFlags")).toUInt();
    QString attributes;
    if (flags & 0x1) attributes += QStringLiteral("*Debug* ");
    if (flags & 0x20) attributes += QStringLiteral("*Special Build* ");
    if (flags & 0x8) attributes += QStringLiteral("*Private Build* ");
    if (flags & 0x2) attributes += QStringLiteral("*Pre-Release Build* ");
    if (flags & 0x4) attributes += QStringLiteral("*Patched* ");
    if (!attributes.isEmpty()) lines << QStringLiteral("Atributos: ") + attributes;
    lines << QStringLiteral("Plataforma (OS): ") + osText(info.value(QStringLiteral("FileOS")).toUInt());
    lines << QStringLiteral("Tipo de Arquivo: ") + typeText(info.value(QStringLiteral("FileType")).toUInt(),
                                                            info.value(QStringLiteral("FileSubtype")).toUInt());
    return lines;
}

bool ReadVersionInfo(const QString &fileName, QStringList &lines)
{
    if (!QFileInfo::exists(fileName)) {
        lines.clear();
        return false;
    }
    const VersionInfo info = VersionInfo::fromFile(fileName);
    if (info.isEmpty()) return false;
    lines << VersionInfoLines(info);
    return !lines.isEmpty();
}
