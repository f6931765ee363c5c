#pragma once
// Each bank lays out the 25 free positions of the barcode its own way and
// prints the nosso número with a check digit of its own rule. Both are data
// here: a layout lists the free field's segments and names its rules, so a
// bank is added by adding a table entry.

#include "collection/Refusal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace collection {

enum class CheckRule {
    None, // no check digit
    Modulo10, // weights 2,1 from the right, products summed digit by digit
    Modulo11Base7P, // weights 2..7 from the right; remainder 0 gives 0, remainder 1 gives "P"
};

// How the rule is named on screen and in the bank's manual.
QString checkRuleName(CheckRule rule);
// The digit (or letter) of rule over digits.
QString checkDigit(CheckRule rule, const QString &digits);

// What a segment of the free field (or a check digit) is made of.
enum class Part { Agencia, Conta, Carteira, NossoNumero, CodigoBeneficiario, Literal, Check };

struct Segment
{
    Part part = Part::Literal;
    QString literal; // Part::Literal: the digits as they are
    CheckRule rule = CheckRule::None; // Part::Check: one digit of this rule ...
    QList<Part> over; // ... over these parts, each at the layout's width
};

struct BankLayout
{
    QString key; // what the settings store: "341", "237", "001", "DEMO"
    QString code; // the bank code in the barcode
    QString codeDigit; // printed after it: "341-7"
    QString name;
    bool demonstration = false;
    // Widths in the barcode; values are padded with zeros on the left.
    int agenciaWidth = 4;
    int contaWidth = 0;
    int carteiraWidth = 0;
    int nossoNumeroWidth = 0;
    int beneficiarioWidth = 0; // 0: the layout does not use a beneficiary code
    QStringList refusedCarteiras; // carteiras whose free field differs from this one
    CheckRule nossoNumeroRule = CheckRule::None;
    QList<Part> nossoNumeroOver;
    // As printed: {carteira}, {nn}, {dv}, {beneficiario}.
    QString nossoNumeroPattern;
    QList<Segment> freeField;
};

// The layouts this build knows, the demonstration one last.
const QList<BankLayout> &bankLayouts();
// By key; nullptr when unknown.
const BankLayout *bankLayout(const QString &key);
inline const QString kDemonstrationLayout = QStringLiteral("DEMO");
// What the demonstration layout prints across every slip.
inline const QString kDemonstrationMark = QStringLiteral("DEMONSTRAÇÃO – SEM VALOR");

// The beneficiary's account at the bank, as typed in the settings.
struct BankAccount
{
    QString agencia;
    QString conta;
    QString carteira;
    QString codigoBeneficiario;
};

// The 25 digits. Refused, naming the field: a part the layout uses that is
// empty, not digits, or longer than its width (leading zeros aside); a
// carteira the layout does not serve; a nosso número below 1 or too long.
Checked<QString> freeField(const BankLayout &layout, const BankAccount &account, qint64 nossoNumero);

// The nosso número as the slip prints it, with its check digit: "110/12345678-8".
Checked<QString> nossoNumeroText(const BankLayout &layout, const BankAccount &account, qint64 nossoNumero);

// Where in the 25 free positions the check digit over the nosso número is
// (0 the first), the one digit that changes from slip to slip; nullopt when
// the layout's free field has none.
std::optional<int> freeFieldCheckPosition(const BankLayout &layout);

// The largest nosso número the layout holds (999... of its width).
qint64 largestNossoNumero(const BankLayout &layout);

} // namespace collection
