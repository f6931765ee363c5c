#pragma once
// Plays the bank for the tests: reads a remittance the program wrote and
// answers with the return a bank would send, title by title as told.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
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
    bool writeOff = false; // a request to drop it (movement 02)
};

QList<RemittedTitle> remittedTitles(const QByteArray &remittance, const QString &bankKey);

// The return: plays[i] for the i-th entry of the remittance (Pay for those
// past the list's end), a write-off (09) for each request to drop a slip,
// then one payment of a nosso número nobody issued.
QByteArray playBank(const QByteArray &remittance, const QString &bankKey, const QList<Play> &plays, const BankDay &day,
                    std::optional<qint64> unknownNossoNumero = std::nullopt);

// The bank's table of a remittance: by the code in its first line (999 is
// the demonstration's); empty when no table has it.
QString bankKeyOf(const QByteArray &remittance);

// Plays from words, title numbers from 1: "recusar:2" (or "recusar:2:08",
// with the reason), "confirmar:3", "encargos:4:350" (fine and interest in
// centavos), "duas-vezes:5", "ignorar:6"; the others are paid. nullopt, with
// the word at fault in error, for a word it does not know.
std::optional<QList<Play>> playsFromWords(const QStringList &words, int titles, QString *error);

} // namespace banktool
