#pragma once
// Plays the bank for the tests: reads a remittance the program wrote and
// answers with the return a bank would send, title by title as told.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace banktool {

enum class Outcome {
    Confirm, // 02: entry confirmed
    Refuse, // 03: entry refused, with reason
    Pay, // 06: paid the nominal amount
    PayWithCharges, // 06: paid with fine and interest (charges)
    PayTwice, // two 06 lines for the same title
    Silent, // nothing about this title
};

struct Play
{
    Outcome outcome = Outcome::Pay;
    qint64 chargesCents = 0; // PayWithCharges
    QString reason = QStringLiteral("48"); // Refuse: "CEP inválido"
};

struct BankDay
{
    QDate paidOn;
    QDate creditOn;
    int fileSequence = 1;
    qint64 tariffCents = 250;
};

// What the bank read of one title of the remittance.
struct RemittedTitle
{
    qint64 nossoNumero = 0;
    QDate due;
    qint64 amountCents = 0;
    QString documentNumber;
};

QList<RemittedTitle> remittedTitles(const QByteArray &remittance, const QString &bankKey);

// The return: plays[i] for the i-th title of the remittance (Pay for those
// past the list's end), then one payment of a nosso número nobody issued.
QByteArray playBank(const QByteArray &remittance, const QString &bankKey, const QList<Play> &plays, const BankDay &day,
                    std::optional<qint64> unknownNossoNumero = std::nullopt);

} // namespace banktool
