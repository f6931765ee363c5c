#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The version block of the executable: the build embeds it in the program
// file (ELF section ".velmora_version") as "key=value" pairs, the way a
// Windows version resource carries its string values (FileVersion,
// ProductName ...) and its fixed block (FileFlags, FileOS, FileType,
// FileSubtype as numbers).
class VersionInfo
{
public:
    // The block linked into the running program.
    static VersionInfo current();

    // The block read back from a program file on disk through its ELF
    // section table; empty when the file is no ELF file, has no such
    // section or cannot be read.
    static VersionInfo fromFile(const QString &path);

    bool isEmpty() const { return m_values.isEmpty(); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }

    QString fileVersion() const { return value(QStringLiteral("FileVersion")); } // "1.0.0.0"
    QString productVersion() const { return value(QStringLiteral("ProductVersion")); } // "1.0.0"
    QString productName() const { return value(QStringLiteral("ProductName")); }
    QString companyName() const { return value(QStringLiteral("CompanyName")); }
    QString fileDescription() const { return value(QStringLiteral("FileDescription")); }
    QString legalCopyright() const { return value(QStringLiteral("LegalCopyright")); }

    QMap<QString, QString> values() const { return m_values; }

    // Parses the raw block (marker, then NUL-separated "key=value" pairs, then an empty pair).
    static VersionInfo parse(const char *block, qsizetype size);

private:
    QMap<QString, QString> m_values;
};

// The target system value of this platform in the fixed block, beside the
// Windows ones (0x4 Win32, 0x40000 Windows NT ...).
inline constexpr unsigned kVersionOsLinux = 0x00050000;

// The about window's lines for a program file: the nine string values that
// exist ("Empresa..........................: Velmora" ...), then
// "Atributos: " when a flag is set, "Plataforma (OS): " and
// "Tipo de Arquivo: ". A missing file empties the list and answers false; a
// file without version data answers false and leaves the list as it was.
// Answers whether the list holds any text.
bool ReadVersionInfo(const QString &fileName, QStringList &lines);

// The same lines from a block already read.
QStringList VersionInfoLines(const VersionInfo &info);
