#include "receivables/AmountReceived.h"

#include "money/InWords.h"

namespace receivables {

namespace {
QString figuresAndWords(money::Held value)
{
    return QStringLiteral("R$ %1 (%2)").arg(money::display(value), money::inWords(value));
}
} // namespace

ReceivablesList::Parts receiptParts(money::Held amount, collection::Charges charges, bool mayWaive)
{
    if (!mayWaive) charges = collection::waived(charges, 0);
    const collection::Paid paid = collection::splitPayment(amount, charges);
    return {paid.fine, paid.interest, charges.discount, charges.waiver};
}

QString whatItPays(money::Held amount, const collection::Charges &charges)
{
    const collection::Paid paid = collection::splitPayment(amount, charges);
    return QStringLiteral("Este valor paga primeiro os juros (R$ %1) e a multa (R$ %2); ficam R$ %3 para o principal.")
            .arg(money::display(paid.interest), money::display(paid.fine), money::display(paid.principal));
}

std::optional<QString> differenceQuestion(money::Held received, money::Held due, bool cashEntry)
{
    const money::Held got = money::toCentavos(received), owed = money::toCentavos(due);
    if (got == owed) return std::nullopt;
    QString text = got > owed ? QStringLiteral("O valor digitado é MAIOR que o valor devido.\n\n")
                              : QStringLiteral("O valor digitado é MENOR que o valor devido.\n\n");
    text += QStringLiteral("Valor devido: %1\nValor digitado: %2\n\n").arg(figuresAndWords(owed), figuresAndWords(got));
    if (got < owed)
        text += (cashEntry ? QStringLiteral("A conta será encerrada com este valor: a diferença de R$ %1 não ficará "
                                            "a receber.\n\n")
                           : QStringLiteral("A parcela será encerrada com este valor: a diferença de R$ %1 não ficará "
                                            "a receber.\n\n"))
                        .arg(money::display(owed - got));
    text += QStringLiteral("Confirma o recebimento de R$ %1?").arg(money::display(got));
    return text;
}

} // namespace receivables
