#pragma once

#include <QMap>
#include <QString>

// The version block of the executable: the build embeds it in the program
// file (section ".velmora_version") as "key=value" pairs, the way a Windows
// version resource carries FileVersion, ProductName and the rest.
class VersionInfo
{
public:
    // The block linked into the running program.
    static VersionInfo current();

    // The block read back from a program file on disk; empty when the file
    // has none or cannot be read.
    static VersionInfo fromFile(const QString &path);

    bool isEmpty() const { return m_values.isEmpty(); }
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
