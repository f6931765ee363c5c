#pragma once
// Reading and writing .rtm files: the engine's own XML, root <report formatVersion="N">.
// Older versions are brought up to the current one by a chain of upgraders that
// work on the XML tree, so that every file ever written stays readable.
#include "reportengine/Model.h"

#include <QString>
#include <stdexcept>

namespace report {

// A template that cannot be read. The message names the file and the place
// (line and element) in Portuguese, ready for the program's error display.
class TemplateError : public std::runtime_error
{
public:
    TemplateError(const QString &message, const QString &file, int line);
    QString message() const { return m_message; }
    QString fileName() const { return m_file; }
    int line() const { return m_line; }

private:
    QString m_message, m_file;
    int m_line;
};

constexpr int kCurrentFormatVersion = 3;

// Throws TemplateError. `fileName` only names the source in messages.
ReportTemplate parseTemplate(const QByteArray &xml, const QString &fileName = QStringLiteral("(memória)"));
ReportTemplate loadTemplate(const QString &fileName);
QByteArray serializeTemplate(const ReportTemplate &);
// Writes through a temporary file and renames it, so a failed save keeps the old file.
void saveTemplate(const ReportTemplate &, const QString &fileName);

} // namespace report
