#pragma once
// The collection settings in the database (COBRANCA, with the beneficiary
// from EMPRESA) and the slips of the instalments (BOLETOS), without a window.
// Everything runs in the caller's transaction; the caller commits.

#include "collection/CollectionSettings.h"
#include "collection/Refusal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace receivables {

// The settings as every workstation sees them: COBRANCA's row, or its
// defaults (fine 2 %, interest 1 % a month) while nobody has saved it, and
// the beneficiary's name, CNPJ/CPF and city from the company register.
collection::CollectionSettings loadCollectionSettings(sql::Database &db, sql::Transaction &tr);

// Writes COBRANCA's row, or says which field is wrong (nothing written). The
// beneficiary's name and number belong to the company register and are not
// written here.
std::optional<collection::Refusal> saveCollectionSettings(sql::Database &db, sql::Transaction &tr,
                                                          const collection::CollectionSettings &settings);

struct Slip
{
    int codBoleto = 0;
    int codParcela = 0;
    QString bank;
    qint64 nossoNumero = 0;
    QString nossoNumeroText; // as printed, with its check digit
    QDate due;
    qint64 amountCents = 0;
    QString barcode; // 44 digits
    QString linhaDigitavel; // 47 digits
    bool current = true; // false: replaced by a newer slip
    QDateTime issuedAt;
    QString issuedBy;
    QDateTime replacedAt;

    QString formattedLinhaDigitavel() const;
};

// Who pays an instalment, as a slip names them.
struct Payer
{
    int codPessoa = 0;
    QString name;
    QString document; // CPF (type "F") or CNPJ (type "J"), digits
    QString documentName; // "CPF" or "CNPJ"
};

class SlipBook
{
public:
    SlipBook(sql::Database &db, sql::Transaction &tr);

    // The instalment's current slip. A slip already issued for the same
    // amount, due date and bank is handed back as it is (same nosso número);
    // otherwise a new one is issued with the next nosso número and the old one
    // is kept, marked replaced. Refused, naming the field: an instalment that
    // does not exist, is paid, has no amount (null, 0 or less) or no due date;
    // a payer without a valid CPF/CNPJ; settings that make no valid slip.
    // With `payer`, the payer the slip names is given there too.
    collection::Checked<Slip> slipFor(int codParcela, Payer *payer = nullptr);

    // A print of many slips reads the settings once and hands them here;
    // without it each slip reads them afresh.
    void useSettings(const collection::CollectionSettings &settings) { m_settings = settings; }

    // The payer of an instalment, or why a slip cannot name them.
    collection::Checked<Payer> payerOf(int codParcela);

    // Every slip of an instalment, newest first.
    QList<Slip> slipsOf(int codParcela);

    // The PIX "copia e cola" of a slip, when the settings have a key.
    std::optional<QString> pixOf(const Slip &slip);

private:
    sql::Database &m_db;
    sql::Transaction &m_tr;
    std::optional<collection::CollectionSettings> m_settings;
};

// The amount of a slip: VALOR rounded to the centavo as amounts are shown
// (half away from zero); nullopt for a null VALOR.
std::optional<qint64> slipAmountCents(const QVariant &valor);

} // namespace receivables
