#pragma once
// The PIX "copia e cola" of a static BR Code (EMV merchant-presented QR):
// 00 "01"; 26 with GUI br.gov.bcb.pix and the key; 52 "0000"; 53 "986";
// 54 the amount with a dot (left out when none); 58 "BR"; 59 the name (25);
// 60 the city (15); 62 with 05 the txid (25 letters and digits, "***" when
// none); 63 the CRC16-CCITT-FALSE (polynomial 0x1021, start 0xFFFF) of the
// whole payload including "6304", four upper-case hexadecimal digits.

#include "collection/Refusal.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace collection {

enum class PixKeyType { Cpf, Cnpj, Email, Telefone, Aleatoria };

// As stored in the settings ("CPF", "CNPJ", "EMAIL", "TELEFONE", "ALEATORIA") and shown.
QString pixKeyTypeCode(PixKeyType type);
QString pixKeyTypeName(PixKeyType type);
std::optional<PixKeyType> pixKeyTypeOf(const QString &code);

// The key as PIX registers it, or why it is not one of its type: a CPF or
// CNPJ with valid check digits (digits only), an e-mail (lower case), a phone
// "+55" + area code + number, a random key (UUID, lower case).
Checked<QString> normalizedPixKey(PixKeyType type, const QString &typed);

// Text as PIX takes it: accents taken off ("São" -> "Sao"), characters other
// than letters, digits, space, '.' and '-' dropped, spaces collapsed; case kept.
QString pixText(const QString &text);
// Letters and digits of a nosso número, as the txid.
QString pixTxid(const QString &nossoNumero);

struct PixPayloadFields
{
    QString key;
    QString merchantName;
    QString merchantCity;
    std::optional<qint64> amountCents; // nullopt: the payer types the amount
    QString txid; // empty: "***"
};

// The payload. Refused, naming the field: no key or a key too long for its
// field, a name or city empty or longer than PIX takes once cleaned, an amount
// of 0 or less or too long, a txid longer than 25.
Checked<QString> pixPayload(const PixPayloadFields &fields);

// CRC16-CCITT-FALSE of bytes, as four upper-case hexadecimal digits.
QString pixCrc(const QByteArray &bytes);

} // namespace collection
