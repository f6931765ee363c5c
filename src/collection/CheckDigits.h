#pragma once
// The check digits of the collection standards, over strings of decimal
// digits (callers check that they are digits).

#include <QString>

namespace collection {

// Modulo 10, weights 2,1,2,... from the right, each product above 9 summed
// digit by digit; the digit is (10 - sum mod 10) mod 10. The fields of the
// linha digitável and many banks' "DAC".
int modulo10(const QString &digits);

// Modulo 11, weights 2..9 from the right (then 2 again). Returns sum mod 11.
int modulo11Remainder(const QString &digits, int highestWeight = 9);

// The general check digit of the 44-digit barcode: 11 - (sum mod 11) over
// the 43 other digits, where 0, 10 and 11 become 1.
int barcodeCheckDigit(const QString &digits43);

// CPF (11 digits) and CNPJ (14 digits): length and both check digits.
// Sequences of one repeated digit pass their arithmetic but are no one's.
bool isValidCpf(const QString &digits);
bool isValidCnpj(const QString &digits);

// Only the decimal digits of text ("123.456.789-09" -> "12345678909").
QString digitsOnly(const QString &text);
bool allDigits(const QString &text);

} // namespace collection
