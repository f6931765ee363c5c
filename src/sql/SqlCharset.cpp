#include "sql/SqlCharset.h"

namespace sql::win1252 {
namespace {
// 0x80..0x9F; 0 marks the five undefined bytes.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c && c != 0) return 0x80 + i;
    return -1;
}
} // namespace

QString decode(const char *data, qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Undefined bytes map to the C1 control of the same number, so nothing is lost.
        out[i] = (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return s;
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

bool encode(const QString &text, QByteArray *out, char32_t *bad)
{
    if (out) out->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = toByte(text[i].unicode());
        if (b < 0) {
            if (bad) {
                // A surrogate pair is one character: name it whole.
                const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                *bad = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
            }
            return false;
        }
        if (out) (*out)[i] = static_cast<char>(b);
    }
    return true;
}

bool canEncode(const QString &text, char32_t *bad)
{
    return encode(text, nullptr, bad);
}

QString describeCharacter(char32_t c)
{
    return QStringLiteral("'%1' (U+%2)")
            .arg(QString::fromUcs4(&c, 1), QStringLiteral("%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper());
}

} // namespace sql::win1252
