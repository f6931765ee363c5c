#include "collection/CollectionSettings.h"

#include "collection/BankLayouts.h"
#include "collection/CheckDigits.h"
#include "collection/PixCode.h"

#include <QRegularExpression>

namespace collection {

namespace {

std::optional<Refusal> problem(const QString &field, const QString &message)
{
    return Refusal {field, message};
}

} // namespace

std::optional<int> feeHundredths(const QString &typed)
{
    static const QRegularExpression number(QStringLiteral("^([0-9]{1,3})(?:[.,]([0-9]{1,2}))?$"));
    const auto m = number.match(typed.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int whole = m.captured(1).toInt();
    const QString frac = m.captured(2).leftJustified(2, u'0');
    const int value = whole * 100 + frac.toInt();
    if (value > 10000) return std::nullopt;
    return value;
}

QString feeText(int hundredths)
{
    return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

std::optional<Refusal> settingsProblem(const CollectionSettings &s, bool companyToo)
{
    if (companyToo && s.beneficiaryName.trimmed().isEmpty())
        return problem(QStringLiteral("Razão social"),
                       QStringLiteral("O nome do beneficiário (Razão social, no cadastro da Empresa) está vazio."));
    const QString doc = digitsOnly(s.beneficiaryDocument);
    if (companyToo && !(isValidCnpj(doc) || isValidCpf(doc)))
        return problem(
                QStringLiteral("CNPJ"),
                QStringLiteral("O CNPJ/CPF do beneficiário (no cadastro da Empresa) está vazio ou não é válido."));
    if (s.address.trimmed().isEmpty())
        return problem(QStringLiteral("Endereço"), QStringLiteral("O endereço do beneficiário está vazio."));

    const BankLayout *layout = bankLayout(s.bank);
    if (!layout)
        return problem(QStringLiteral("Banco"),
                       s.bank.trimmed().isEmpty()
                               ? QStringLiteral("O banco não foi escolhido.")
                               : QStringLiteral("O banco \"%1\" não é um código de 3 dígitos que o programa conheça.")
                                         .arg(s.bank.trimmed()));
    const BankAccount account {s.agencia, s.conta, s.carteira, s.codigoBeneficiario};
    if (s.firstNossoNumero < 1 || s.firstNossoNumero > largestNossoNumero(*layout))
        return problem(QStringLiteral("Primeiro nosso número"),
                       QStringLiteral("O primeiro nosso número deve ir de 1 a %1 no %2.")
                               .arg(largestNossoNumero(*layout))
                               .arg(layout->name));
    const Checked<QString> free = freeField(*layout, account, s.firstNossoNumero);
    if (!free) return free.refusal();
    for (const auto &[field, digit] : {std::pair {QStringLiteral("Dígito da agência"), s.agenciaDigito},
                                       std::pair {QStringLiteral("Dígito da conta"), s.contaDigito}}) {
        static const QRegularExpression oneDigit(QStringLiteral("^[0-9Xx]?$"));
        if (!oneDigit.match(digit.trimmed()).hasMatch())
            return problem(field, QStringLiteral("O campo \"%1\" deve ser um algarismo (ou X).").arg(field));
    }

    if (!s.pixKey.trimmed().isEmpty() || !s.pixKeyType.trimmed().isEmpty()) {
        const auto type = pixKeyTypeOf(s.pixKeyType);
        if (!type) return problem(QStringLiteral("Tipo da chave PIX"), QStringLiteral("Escolha o tipo da chave PIX."));
        const Checked<QString> key = normalizedPixKey(*type, s.pixKey);
        if (!key) return key.refusal();
        // The payload refuses a name or city PIX cannot take.
        const Checked<QString> payload = pixPayload({*key, s.pixName, s.pixCity, std::nullopt, {}});
        if (!payload) return payload.refusal();
    }

    if (s.instructions.size() > 3)
        return problem(QStringLiteral("Instruções"), QStringLiteral("O boleto imprime até três linhas de instruções."));
    if (s.fineHundredths < 0 || s.fineHundredths > kLargestFineHundredths)
        return problem(QStringLiteral("Multa"),
                       QStringLiteral("A multa de %1% passa do limite de 2% que o Código de Defesa do Consumidor "
                                      "(art. 52, § 1º) permite.")
                               .arg(feeText(s.fineHundredths)));
    if (s.interestHundredths < 0 || s.interestHundredths > 10000)
        return problem(QStringLiteral("Juros de mora"),
                       QStringLiteral("Os juros de mora devem ser um percentual ao mês de 0 a 100."));
    if (s.graceDays < 0 || s.graceDays > kLargestGraceDays)
        return problem(QStringLiteral("Dias de carência"),
                       QStringLiteral("Os dias de carência devem ir de 0 a %1.").arg(kLargestGraceDays));
    if (s.discountHundredths < 0 || s.discountHundredths > kLargestDiscountHundredths)
        return problem(QStringLiteral("Desconto até o vencimento"),
                       QStringLiteral("O desconto até o vencimento deve ser um percentual de 0 a %1.")
                               .arg(feeText(kLargestDiscountHundredths)));
    return std::nullopt;
}

QStringList slipInstructions(const CollectionSettings &s)
{
    QStringList lines;
    if (s.fineHundredths > 0)
        lines << QStringLiteral("Após o vencimento, cobrar multa de %1%.").arg(feeText(s.fineHundredths));
    if (s.interestHundredths > 0)
        lines << QStringLiteral("Após o vencimento, cobrar juros de mora de %1% ao mês.")
                         .arg(feeText(s.interestHundredths));
    for (const QString &l : s.instructions)
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    return lines;
}

} // namespace collection
