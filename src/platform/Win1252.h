#pragma once

#include <QByteArray>
#include <QString>

// Text in the database and in the settings file is single-byte Windows-1252.
// Every byte 0..255 maps to exactly one character and back, so shifted
// passwords (which may hold any byte) survive a round trip unchanged.
class Win1252
{
public:
    // Bytes to text. Never fails: the five codes Windows leaves undefined
    // (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same value.
    static QString decode(const QByteArray &bytes);

    // Text to bytes. A character outside Windows-1252 becomes '?'.
    static QByteArray encode(const QString &text);

    // True when every character of the text has a Windows-1252 byte.
    static bool canEncode(const QString &text);

    // The character of one byte, and the byte of one character (-1 when none).
    static char16_t toUnicode(unsigned char byte);
    static int fromUnicode(char16_t ch);
};
