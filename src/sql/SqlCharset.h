#pragma once

#include <QByteArray>
#include <QString>

namespace sql::win1252 {

QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);
// Returns false (and the first character it cannot hold, a whole code point even
// outside the 16-bit plane) when the text does not fit WIN1252.
bool encode(const QString &text, QByteArray *out, char32_t *bad = nullptr);
bool canEncode(const QString &text, char32_t *bad = nullptr);

// "'😀' (U+1F600)": a character as the refusals name it.
QString describeCharacter(char32_t c);

} // namespace sql::win1252
