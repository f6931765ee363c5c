/*
 * Keeps a settings file as a list of text lines. Sections and keys are found by scanning those
 * lines, ignoring case, and edits are made in place. The whole list is written back, so comments,
 * order and blank lines survive. load records whether the file began with a UTF-8 mark and which
 * line break it used, and save writes the same way; without the mark the text is read and written
 * as Windows-1252. ReadIniString and WriteIniString each do their own load, plus a save for
 * writes, on the program's settings file.
 */
#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

QString IniFile::trimBlanks(const QString &text)
{
    // Only spaces and tabs count as blanks, unlike QString::trimmed.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// QString::fromUtf8 drops a mark at the start of the text; in a line that
// mark is part of the line (the file's own was taken off before). Stateless:
// a broken sequence at the end of a line reads as U+FFFD, as elsewhere.
static QString decodeUtf8(const QByteArray &line)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(line);
}

IniFile::IniFile(QString path) : m_path(std::move(path)) { }

bool IniFile::load()
{
    // State is reset first, so a failed load leaves no lines, LF line breaks and Windows-1252
    // text.
    m_lines.clear();
    m_eol = "\n";
    m_utf8 = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_utf8 = true;
        data.remove(0, 3);
    }
    // A file that holds only the mark keeps m_utf8 set and has no lines.
    if (data.isEmpty()) return true;
    // A single CRLF anywhere makes every saved line end in CRLF.
    if (data.contains("\r\n")) m_eol = "\r\n";
    for (QByteArray line : data.split('\n')) {
        // Every CR before the end of a line belongs to the line break: a value
        // never ends in one (values are written without line breaks), so
        // the line reads the same after a save in either line-break style.
        while (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(m_utf8 ? decodeUtf8(line) : Win1252::decode(line));
    }
    // split() leaves an empty piece after the final newline
    if (!m_lines.isEmpty() && m_lines.last().isEmpty() && data.endsWith('\n')) m_lines.removeLast();
    return true;
}

bool IniFile::save() const
{
    QByteArray out;
    if (m_utf8) out += "\xEF\xBB\xBF";
    for (const QString &line : m_lines) {
        out += m_utf8 ? line.toUtf8() : Win1252::encode(line);
        out += m_eol;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(out) != out.size()) return false;
    return f.commit();
}

bool IniFile::parseHeader(const QString &line, QString *name)
{
    const QString t = trimBlanks(line);
    // A header is any line whose trimmed text starts with '['. Its name is the trimmed text up to
    // the first ']', and anything after that is ignored.
    if (!t.startsWith(QLatin1Char('['))) return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    *name = trimBlanks(t.mid(1, close - 1));
    return true;
}

bool IniFile::parseEntry(const QString &line, QString *key, QString *value)
{
    const QString t = trimBlanks(line);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
    // The '=' is searched in the untrimmed line. A line with no '=', or with '=' as its very first
    // character, is not an entry.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    *key = trimBlanks(line.left(eq));
    if (key->isEmpty()) return false;
    *value = trimBlanks(line.mid(eq + 1));
    return true;
}

int IniFile::findSection(const QString &section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (parseHeader(m_lines[i], &name) && name.compare(trimBlanks(section), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    QString name;
    // A section runs up to the next header or the end of the file.
    int i = header + 1;
    while (i < m_lines.size() && !parseHeader(m_lines[i], &name))
        ++i;
    return i;
}

int IniFile::findKey(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    QString k, v;
    for (int i = header + 1; i < end; ++i)
        if (parseEntry(m_lines[i], &k, &v) && k.compare(trimBlanks(key), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int header = findSection(section);
    if (header < 0) return fallback;
    const int line = findKey(header, key);
    if (line < 0) return fallback;
    QString k, v;
    // An existing key with an empty value returns empty, not the fallback.
    parseEntry(m_lines[line], &k, &v);
    return v;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // Line breaks become spaces, so the value stays on one line and load reads it back the same.
    QString clean = value;
    clean.replace(QLatin1String("\r\n"), QLatin1String(" "));
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString k = trimBlanks(key);

    int header = findSection(section);
    if (header < 0) {
        // A new section goes at the end, after a blank line unless the file already ends with one.
        if (!m_lines.isEmpty() && !trimBlanks(m_lines.last()).isEmpty()) m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + trimBlanks(section) + QLatin1Char(']'));
        m_lines.append(k + QLatin1Char('=') + clean);
        return;
    }
    const int line = findKey(header, k);
    if (line >= 0) {
        QString oldKey, oldValue;
        parseEntry(m_lines[line], &oldKey, &oldValue);
        // The key keeps its stored spelling and case. Only the value changes, and any blanks
        // around '=' are dropped.
        m_lines[line] = oldKey + QLatin1Char('=') + clean;
        return;
    }
    // after the section's last non-blank line, so a blank separator stays put
    int at = sectionEnd(header);
    while (at - 1 > header && trimBlanks(m_lines[at - 1]).isEmpty())
        --at;
    m_lines.insert(at, k + QLatin1Char('=') + clean);
}

QStringList IniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &line : m_lines)
        if (parseHeader(line, &name)) out.append(name);
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0) return out;
    const int end = sectionEnd(header);
    QString k, v;
    // Duplicate keys are listed once for each occurrence.
    for (int i = header + 1; i < end; ++i)
        if (parseEntry(m_lines[i], &k, &v)) out.append(k);
    return out;
}

QString ReadIniString(const QString &section, const QString &key)
{
    IniFile ini(Paths::settingsFile());
    // A missing or unreadable file gives an empty string.
    if (!ini.load()) return QString();
    return ini.value(section, key);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile ini(Paths::settingsFile());
    // A failed load is ignored, so writing to a missing file creates it with just this value.
    ini.load();
    ini.setValue(section, key, value);
    return ini.save();
}
