#pragma once

// Small DOCX and ODT packages built in the tests, and readers that look at
// the result independently of the filler's own code.

#include "docfill/Document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace docfill::test {

struct Entry
{
    std::string name;
    QByteArray data;
    bool stored = false; // uncompressed
};

struct StoredEntry
{
    std::string name;
    QByteArray data;
    int method = 0;
    quint64 compressedSize = 0;
    quint32 crc = 0;
};

void writeZip(const QString &path, const std::vector<Entry> &entries);
std::vector<StoredEntry> readZip(const QString &path);
QByteArray entryData(const QString &path, const std::string &name);
QByteArray readFile(const QString &path);

// A body (the children of w:body or office:text) wrapped into a complete
// package with styles, a header or master page, notes and a picture.
std::vector<Entry> docxEntries(const QString &body);
std::vector<Entry> odtEntries(const QString &body);
std::vector<Entry> packageEntries(Format format, const QString &body);
QString mainPartName(Format format);

// Text of each main-text paragraph as a reader would see it: DOCX runs with
// tabs; ODT with its blank-collapsing rules applied and text:s expanded.
// Text boxes, notes and comments are not part of it.
QStringList paragraphTexts(Format format, const QByteArray &mainPartXml);

// The formatting that shows a given text: the run properties (DOCX, as XML
// without blanks) or the style of the enclosing span ("" when the text sits
// directly in the paragraph). Fails the test when the text is not found.
QString formattingOf(Format format, const QByteArray &mainPartXml, const QString &text);

const char *formatName(Format format);

} // namespace docfill::test

namespace docfill {
inline void PrintTo(Format format, std::ostream *os)
{
    *os << test::formatName(format);
}
} // namespace docfill
