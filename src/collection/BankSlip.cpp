#include "collection/BankSlip.h"

#include "collection/CheckDigits.h"
#include "money/Money.h"

namespace collection {

namespace {

const QString kFieldBank = QStringLiteral("Código do banco");
const QString kFieldDue = QStringLiteral("Vencimento");
const QString kFieldAmount = QStringLiteral("Valor");
const QString kFieldFree = QStringLiteral("Campo livre");

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QDate dueFactorBaseDate()
{
    return QDate(1997, 10, 7);
}

QDate dueFactorResetDate()
{
    return QDate(2025, 2, 22);
}

QDate dueFactorCycleEnd()
{
    return dueFactorResetDate().addDays(9999 - 1000);
}

QString amountText(qint64 amountCents)
{
    return money::display(static_cast<money::Held>(amountCents) * 100);
}

Checked<int> dueFactor(const QDate &due)
{
    if (!due.isValid()) return refuse(kFieldDue, QStringLiteral("O vencimento está vazio ou não é uma data válida."));
    if (due <= dueFactorBaseDate())
        return refuse(kFieldDue,
                      QStringLiteral("O vencimento %1 não é posterior à data-base do fator de vencimento (%2).")
                              .arg(dateText(due), dateText(dueFactorBaseDate())));
    if (due > dueFactorCycleEnd())
        return refuse(kFieldDue,
                      QStringLiteral("O vencimento %1 passa do último dia que o fator de vencimento alcança (%2).")
                              .arg(dateText(due), dateText(dueFactorCycleEnd())));
    if (due < dueFactorResetDate()) return static_cast<int>(dueFactorBaseDate().daysTo(due));
    return 1000 + static_cast<int>(dueFactorResetDate().daysTo(due));
}

Checked<QString> barcode(const QString &bankCode, const QDate &due, qint64 amountCents, const QString &freeField)
{
    if (bankCode.size() != 3 || !allDigits(bankCode))
        return refuse(kFieldBank, QStringLiteral("O código do banco deve ter exatamente 3 dígitos."));
    if (amountCents <= 0) return refuse(kFieldAmount, QStringLiteral("O valor do boleto deve ser maior que zero."));
    if (amountCents > kLargestAmountCents)
        return refuse(kFieldAmount, QStringLiteral("O valor R$ %1 não cabe no código de barras (no máximo R$ %2).")
                                            .arg(amountText(amountCents), amountText(kLargestAmountCents)));
    if (freeField.size() != 25 || !allDigits(freeField))
        return refuse(
                kFieldFree,
                QStringLiteral("O campo livre do banco deve ter exatamente 25 dígitos (tem \"%1\").").arg(freeField));
    const Checked<int> factor = dueFactor(due);
    if (!factor) return factor.refusal();

    const QString head = bankCode + u'9';
    const QString tail = QStringLiteral("%1").arg(*factor, 4, 10, QChar(u'0')) +
                         QStringLiteral("%1").arg(amountCents, 10, 10, QChar(u'0')) + freeField;
    return head + QString::number(barcodeCheckDigit(head + tail)) + tail;
}

QString linhaDigitavel(const QString &barcode44)
{
    if (barcode44.size() != 44 || !allDigits(barcode44)) return {};
    const QString f1 = barcode44.mid(0, 4) + barcode44.mid(19, 5);
    const QString f2 = barcode44.mid(24, 10);
    const QString f3 = barcode44.mid(34, 10);
    return f1 + QString::number(modulo10(f1)) + f2 + QString::number(modulo10(f2)) + f3 +
           QString::number(modulo10(f3)) + barcode44.at(4) + barcode44.mid(5, 14);
}

QString formattedLinhaDigitavel(const QString &barcode44)
{
    const QString l = linhaDigitavel(barcode44);
    if (l.isEmpty()) return {};
    return l.mid(0, 5) + u'.' + l.mid(5, 5) + u' ' + l.mid(10, 5) + u'.' + l.mid(15, 6) + u' ' + l.mid(21, 5) + u'.' +
           l.mid(26, 6) + u' ' + l.mid(32, 1) + u' ' + l.mid(33, 14);
}

} // namespace collection
