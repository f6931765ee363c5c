#include "collection/PixCode.h"

#include "collection/CheckDigits.h"

#include <QRegularExpression>

namespace collection {

namespace {

const QString kFieldKey = QStringLiteral("Chave PIX");
const QString kFieldName = QStringLiteral("Nome do recebedor (PIX)");
const QString kFieldCity = QStringLiteral("Cidade do recebedor (PIX)");
const QString kFieldAmount = QStringLiteral("Valor");
const QString kFieldTxid = QStringLiteral("Identificador (txid)");

QString field(const QString &id, const QString &value)
{
    return id + QStringLiteral("%1").arg(value.size(), 2, 10, QChar(u'0')) + value;
}

bool isAscii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

} // namespace

QString pixKeyTypeCode(PixKeyType type)
{
    switch (type) {
    case PixKeyType::Cpf:
        return QStringLiteral("CPF");
    case PixKeyType::Cnpj:
        return QStringLiteral("CNPJ");
    case PixKeyType::Email:
        return QStringLiteral("EMAIL");
    case PixKeyType::Telefone:
        return QStringLiteral("TELEFONE");
    case PixKeyType::Aleatoria:
        return QStringLiteral("ALEATORIA");
    }
    return {};
}

QString pixKeyTypeName(PixKeyType type)
{
    switch (type) {
    case PixKeyType::Cpf:
        return QStringLiteral("CPF");
    case PixKeyType::Cnpj:
        return QStringLiteral("CNPJ");
    case PixKeyType::Email:
        return QStringLiteral("E-mail");
    case PixKeyType::Telefone:
        return QStringLiteral("Telefone");
    case PixKeyType::Aleatoria:
        return QStringLiteral("Chave aleatória");
    }
    return {};
}

std::optional<PixKeyType> pixKeyTypeOf(const QString &code)
{
    for (const PixKeyType t :
         {PixKeyType::Cpf, PixKeyType::Cnpj, PixKeyType::Email, PixKeyType::Telefone, PixKeyType::Aleatoria})
        if (pixKeyTypeCode(t) == code.trimmed().toUpper()) return t;
    return std::nullopt;
}

Checked<QString> normalizedPixKey(PixKeyType type, const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) return refuse(kFieldKey, QStringLiteral("A chave PIX está vazia."));
    switch (type) {
    case PixKeyType::Cpf:
    case PixKeyType::Cnpj: {
        static const QRegularExpression punctuation(QStringLiteral("[.\\-/ ]"));
        QString digits = t;
        digits.remove(punctuation);
        const bool cpf = type == PixKeyType::Cpf;
        if (!allDigits(digits) || !(cpf ? isValidCpf(digits) : isValidCnpj(digits)))
            return refuse(kFieldKey, QStringLiteral("A chave PIX \"%1\" não é um %2 válido.")
                                             .arg(t, cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ")));
        return digits;
    }
    case PixKeyType::Email: {
        static const QRegularExpression email(
                QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)+$"));
        if (!email.match(t).hasMatch() || t.size() > 77)
            return refuse(kFieldKey, QStringLiteral("A chave PIX \"%1\" não é um e-mail válido.").arg(t));
        return t.toLower();
    }
    case PixKeyType::Telefone: {
        static const QRegularExpression punctuation(QStringLiteral("[ ()\\-.]"));
        static const QRegularExpression phone(QStringLiteral("^\\+55[1-9][0-9][0-9]{8,9}$"));
        QString p = t;
        p.remove(punctuation);
        if (!phone.match(p).hasMatch())
            return refuse(kFieldKey, QStringLiteral("A chave PIX \"%1\" não é um telefone no formato +55, DDD e número "
                                                    "(por exemplo +5561912345678).")
                                             .arg(t));
        return p;
    }
    case PixKeyType::Aleatoria: {
        static const QRegularExpression uuid(
                QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString k = t.toLower();
        if (!uuid.match(k).hasMatch())
            return refuse(kFieldKey,
                          QStringLiteral("A chave PIX \"%1\" não é uma chave aleatória (32 dígitos hexadecimais "
                                         "em grupos 8-4-4-4-12).")
                                  .arg(t));
        return k;
    }
    }
    return refuse(kFieldKey, QStringLiteral("O tipo da chave PIX é desconhecido."));
}

QString pixText(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'-';
        if (kept)
            out += c;
        else if (c.isSpace() && !out.isEmpty() && !out.endsWith(u' '))
            out += u' ';
    }
    return out.trimmed();
}

QString pixTxid(const QString &nossoNumero)
{
    QString out;
    for (const QChar c : nossoNumero) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) out += c;
    }
    return out;
}

QString pixCrc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char b : bytes) {
        crc ^= static_cast<quint16>(static_cast<quint8>(b) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return QStringLiteral("%1").arg(crc, 4, 16, QChar(u'0')).toUpper();
}

Checked<QString> pixPayload(const PixPayloadFields &fields)
{
    const QString key = fields.key.trimmed();
    if (key.isEmpty()) return refuse(kFieldKey, QStringLiteral("A chave PIX está vazia."));
    if (!isAscii(key) || key.size() > 77)
        return refuse(kFieldKey, QStringLiteral("A chave PIX \"%1\" não cabe no campo do PIX.").arg(key));
    const QString name = pixText(fields.merchantName);
    if (name.isEmpty())
        return refuse(kFieldName, QStringLiteral("O nome do recebedor para o PIX está vazio (ou só tem sinais que o "
                                                 "PIX não aceita)."));
    if (name.size() > 25)
        return refuse(kFieldName,
                      QStringLiteral("O nome do recebedor para o PIX tem %1 caracteres; o PIX aceita até 25 (\"%2\").")
                              .arg(name.size())
                              .arg(name));
    const QString city = pixText(fields.merchantCity);
    if (city.isEmpty()) return refuse(kFieldCity, QStringLiteral("A cidade do recebedor para o PIX está vazia."));
    if (city.size() > 15)
        return refuse(
                kFieldCity,
                QStringLiteral("A cidade do recebedor para o PIX tem %1 caracteres; o PIX aceita até 15 (\"%2\").")
                        .arg(city.size())
                        .arg(city));
    QString txid = fields.txid.trimmed();
    if (txid.isEmpty()) txid = QStringLiteral("***");
    if (txid.size() > 25 || (txid != u"***" && pixTxid(txid) != txid))
        return refuse(kFieldTxid, QStringLiteral("O identificador do PIX deve ter até 25 letras e algarismos (está "
                                                 "\"%1\").")
                                          .arg(txid));

    QString payload = field(QStringLiteral("00"), QStringLiteral("01"));
    payload += field(QStringLiteral("26"),
                     field(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix")) + field(QStringLiteral("01"), key));
    payload += field(QStringLiteral("52"), QStringLiteral("0000"));
    payload += field(QStringLiteral("53"), QStringLiteral("986"));
    if (fields.amountCents) {
        const qint64 cents = *fields.amountCents;
        if (cents <= 0) return refuse(kFieldAmount, QStringLiteral("O valor do PIX deve ser maior que zero."));
        const QString amount = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
        if (amount.size() > 13)
            return refuse(kFieldAmount, QStringLiteral("O valor %1 não cabe no campo do PIX.").arg(amount));
        payload += field(QStringLiteral("54"), amount);
    }
    payload += field(QStringLiteral("58"), QStringLiteral("BR"));
    payload += field(QStringLiteral("59"), name);
    payload += field(QStringLiteral("60"), city);
    payload += field(QStringLiteral("62"), field(QStringLiteral("05"), txid));
    payload += QStringLiteral("6304");
    return payload + pixCrc(payload.toLatin1());
}

} // namespace collection
