#include "collection/CheckDigits.h"

namespace collection {

int modulo10(const QString &digits)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int product = digits.at(i).digitValue() * weight;
        sum += product / 10 + product % 10;
        weight = weight == 2 ? 1 : 2;
    }
    return (10 - sum % 10) % 10;
}

int modulo11Remainder(const QString &digits, int highestWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == highestWeight ? 2 : weight + 1;
    }
    return sum % 11;
}

int barcodeCheckDigit(const QString &digits43)
{
    const int digit = 11 - modulo11Remainder(digits43, 9);
    return (digit == 0 || digit == 10 || digit == 11) ? 1 : digit;
}

namespace {

// The CPF/CNPJ digit: sum with the given weights from the left, r = sum mod 11,
// digit 0 when r < 2, else 11 - r.
int taxDigit(const QString &digits, qsizetype count, const int *weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += digits.at(i).digitValue() * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

bool oneRepeatedDigit(const QString &digits)
{
    for (const QChar c : digits)
        if (c != digits.front()) return false;
    return true;
}

} // namespace

bool isValidCpf(const QString &digits)
{
    if (digits.size() != 11 || !allDigits(digits) || oneRepeatedDigit(digits)) return false;
    static const int first[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return taxDigit(digits, 9, first) == digits.at(9).digitValue() &&
           taxDigit(digits, 10, second) == digits.at(10).digitValue();
}

bool isValidCnpj(const QString &digits)
{
    if (digits.size() != 14 || !allDigits(digits) || oneRepeatedDigit(digits)) return false;
    static const int first[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return taxDigit(digits, 12, first) == digits.at(12).digitValue() &&
           taxDigit(digits, 13, second) == digits.at(13).digitValue();
}

QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') out += c;
    return out;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace collection
