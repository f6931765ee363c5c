#pragma once
// The bank's files of registered collection, CNAB 240: the remittance the
// office sends (the slips it issued) and the return the bank sends back
// (what was registered, refused, paid, written off). Plain rules over bytes;
// the database side decides what to send and applies what comes back.

#include "collection/Cnab240Layouts.h"
#include "collection/CollectionSettings.h"
#include "collection/Refusal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace collection {

inline constexpr int kCnab240LineLength = 240;
// A return larger than this is no bank's file of one office.
inline constexpr qint64 kLargestReturnBytes = 50LL * 1024 * 1024;

struct RemittanceDiscount
{
    qint64 cents = 0;
    QDate until;
};

// One slip to register.
struct RemittanceTitle
{
    qint64 nossoNumero = 0;
    QString documentNumber; // the office's number of the instalment
    QDate due;
    qint64 amountCents = 0;
    QDate issued;
    QString payerName;
    QString payerDocument; // CPF (11) or CNPJ (14) digits
    QString payerAddress;
    QString payerDistrict;
    QString payerCity;
    QString payerUf;
    QString payerZip; // 8 digits
    int fineHundredths = 0; // 200: 2,00 % once, the day after the due date
    int interestHundredths = 0; // 100: 1,00 % a month
    QList<RemittanceDiscount> discounts; // up to three; the first goes in P, the others in R
    // A request to drop a slip the bank registered before (a replaced one):
    // movement 02 in a segment P of its own, no payer, no R.
    bool writeOff = false;
};

struct Remittance
{
    QByteArray bytes;
    int titles = 0; // entries; their total below and in the batch trailer
    qint64 totalCents = 0;
    int writeOffs = 0;
    int lines = 0;
    QStringList notes; // texts cut to their field's width, by line
};

// The file of titles under the settings' bank. Refused, naming the field: a
// bank without a CNAB 240 table, settings that make no slip, a title whose
// number, date, amount or payer does not fit or is missing, text that has no
// ASCII form, no titles at all.
Checked<Remittance> writeRemittance(const CollectionSettings &settings, const QList<RemittanceTitle> &titles,
                                    int fileSequence, const QDateTime &generatedAt);

// Writes bytes to path under a passing name in the same folder and renames
// it into place, so that a file at path is always complete. nullopt when done.
std::optional<Refusal> saveRemittance(const QString &path, const QByteArray &bytes);

// One title of the return: segment T and the U that follows it.
struct ReturnItem
{
    int line = 0; // of the T segment, from 1
    qint64 nossoNumero = 0; // 0 when the bank's identification is not a number
    QString nossoNumeroText; // as the file has it
    QString documentNumber;
    QString movement; // "06"
    QString movementWords;
    MovementKind kind = MovementKind::Other;
    QDate dueDate;
    QDate paymentDate; // U: the occurrence's date; null when not informed
    QDate creditDate; // null when not informed
    qint64 nominalCents = 0;
    qint64 paidCents = 0;
    qint64 chargesCents = 0; // juros/multa/encargos
    qint64 discountCents = 0;
    qint64 abatementCents = 0;
    qint64 tariffCents = 0;
    qint64 creditedCents = 0;
    QStringList reasons; // "48 – CEP inválido"
};

struct ReturnFile
{
    QString bank; // the table's key
    QString bankCode;
    int fileSequence = 0;
    QDate generated;
    QByteArray sha256; // hex, of the bytes as read
    int lines = 0;
    QList<ReturnItem> items;
};

// Reads a return of the settings' bank. Every line is checked before
// anything is handed back; the first fault is named by its line and field,
// and then there is no item at all.
Checked<ReturnFile> readReturn(const QByteArray &bytes, const QString &bankKey);
// The same, and the file must be the settings' beneficiary's: the bank, the
// CNPJ/CPF and the account of the file header are those of the settings.
Checked<ReturnFile> readReturn(const QByteArray &bytes, const CollectionSettings &settings);
// From a file, refused before reading when it is larger than
// kLargestReturnBytes.
Checked<ReturnFile> readReturnFile(const QString &path, const QString &bankKey);
Checked<ReturnFile> readReturnFile(const QString &path, const CollectionSettings &settings);

// "DDMMAAAA" of a date; "00000000" for a null one.
QString cnabDate(const QDate &date);

} // namespace collection
