#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A Windows-style INI file: "[section]" headers, one "key=value" line per
// value, section and key names compared without regard to case, comments and
// unknown lines kept as they are. Bytes on disk are Windows-1252 (UTF-8
// when the file starts with a UTF-8 byte-order mark, as some editors write).
//
// QSettings is not used: it compares case-sensitively and rewrites the whole
// file in its own layout.
class IniFile
{
public:
    explicit IniFile(QString path);

    // Reads the file. A missing or unreadable file reads as empty; junk lines
    // are kept but never match a section or key. Returns false when missing.
    bool load();

    // Writes the file back (atomically), creating it when missing.
    bool save() const;

    // Value under section/key, or `fallback` when there is none. Keys above
    // the first section header belong to no section and are not reachable.
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    bool contains(const QString &section, const QString &key) const;

    // Sets a value, adding the section and/or key when missing. Line breaks in
    // the value are turned into blanks: one line per value.
    void setValue(const QString &section, const QString &key, const QString &value);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

    const QString &path() const { return m_path; }

    // Spaces and tabs off both ends, as the Windows reader trims names and
    // values; other blanks (0xA0 among them) are part of the value.
    static QString trimBlanks(const QString &text);

private:
    int findSection(const QString &section) const; // header line index or -1
    int sectionEnd(int header) const; // index after the last line of the section
    int findKey(int header, const QString &key) const; // line index or -1
    static bool parseHeader(const QString &line, QString *name);
    static bool parseEntry(const QString &line, QString *key, QString *value);

    QString m_path;
    QList<QString> m_lines;
    QByteArray m_eol = "\n";
    bool m_utf8 = false; // a file saved by an editor with a UTF-8 mark stays UTF-8
};

// One read or write per call on the settings file (Paths::settingsFile()).
// Reading a missing file answers the empty text and does not create it.
QString ReadIniString(const QString &section, const QString &key);
bool WriteIniString(const QString &section, const QString &key, const QString &value);
