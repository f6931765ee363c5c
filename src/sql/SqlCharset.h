#pragma once

#include <QByteArray>
#include <QString>

namespace sql::win1252 {

QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);
// Returns false (and the first character it cannot hold) when the text does not fit WIN1252.
bool encode(const QString &text, QByteArray *out, QChar *bad = nullptr);
bool canEncode(const QString &text, QChar *bad = nullptr);

} // namespace sql::win1252
