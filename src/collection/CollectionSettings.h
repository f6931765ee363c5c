#pragma once
// The collection settings ("Cobrança"): who the beneficiary is, the account
// at the bank, the PIX key and the fee rules, as the database keeps them for
// every workstation. Here only their rules; data/ reads and writes them.

#include "collection/Refusal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace collection {

// Fees in hundredths of a percent, as NUMERIC(5,2) holds them: 200 is 2,00 %.
inline constexpr int kLargestFineHundredths = 200; // consumer law: fine of at most 2 %
inline constexpr int kDefaultFineHundredths = 200;
inline constexpr int kDefaultInterestHundredths = 100; // 1 % a month
inline constexpr int kLargestGraceDays = 60;
inline constexpr int kLargestDiscountHundredths = 5000; // half the instalment

struct CollectionSettings
{
    // From the company register (EMPRESA).
    QString beneficiaryName;
    QString beneficiaryDocument; // CPF or CNPJ, digits
    // The beneficiary's address as the slip prints it.
    QString address;
    QString district;
    QString zip;
    QString city; // "Cidade/UF", from the company register
    // The bank: a layout key of bankLayouts().
    QString bank;
    QString agencia;
    QString agenciaDigito;
    QString conta;
    QString contaDigito;
    QString carteira;
    QString codigoBeneficiario;
    qint64 firstNossoNumero = 1;
    // PIX.
    QString pixKeyType; // pixKeyTypeCode(): "CPF", "CNPJ", "EMAIL", "TELEFONE", "ALEATORIA"
    QString pixKey;
    QString pixName;
    QString pixCity;
    bool pixDemonstration = false;
    QStringList instructions; // up to three lines
    int fineHundredths = kDefaultFineHundredths;
    int interestHundredths = kDefaultInterestHundredths;
    int graceDays = 0; // days after the due date without fees
    int discountHundredths = 0; // off the instalment paid up to the due date
};

// What is wrong with the settings, the first field found, in the order of the
// window; nullopt when a slip can be made of them. The PIX part is checked
// only when a key or its type is filled in (a slip may go without PIX).
// Without companyToo, the beneficiary's name and CNPJ/CPF (kept in the
// company register, not in these settings) are left out.
std::optional<Refusal> settingsProblem(const CollectionSettings &settings, bool companyToo = true);

// A fee typed as "2", "2,5" or "1.75" in hundredths of a percent; nullopt
// when it is not a number of at most two decimals from 0 to 100.
std::optional<int> feeHundredths(const QString &typed);
// 250 as "2,50".
QString feeText(int hundredths);

// The first instruction lines the slip prints: the fine and the interest of
// the settings ("Após o vencimento cobrar multa de 2,00% ..."), then the
// typed lines.
QStringList slipInstructions(const CollectionSettings &settings);

} // namespace collection
