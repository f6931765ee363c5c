#pragma once

#include <QString>

#include <stdexcept>

namespace docfill {

// Raised for anything the user has to act on (missing template, damaged file,
// folder that cannot be written). The text is ready to be shown as it is.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace docfill
