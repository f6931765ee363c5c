#pragma once
// The program's one money routine. Amounts are exact decimals on scaled
// integers: held values carry four decimals rounded half to even, shown values
// two decimals rounded half away from zero, as a calculator does. A double read
// from the database is taken at its shortest decimal form (466.67 is 466,67),
// never at its binary expansion.

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace money {

// An exact decimal: digits x 10^exponent.
struct Decimal
{
    __int128 digits = 0;
    int exponent = 0;
};

enum class Rounding { HalfEven, HalfAwayFromZero };

// Units of 10^-4 (the held scale): 362603 is 36,2603.
using Held = qint64;
inline constexpr int kHeldScale = 4;

// The shortest decimal that reads back as the same double; nullopt for NaN/inf.
std::optional<Decimal> decimalOf(double value);
// A scaled integer (NUMERIC columns): scaled x 10^-scale.
Decimal decimalOfScaled(qint64 scaled, int scale);
// Typed or stored text: "1.234,56", "1234.56", "-0,5". The last '.' or ','
// is the decimal point; earlier ones group thousands only when grouped by three.
std::optional<Decimal> decimalOfText(const QString &text);
// An amount as a clerk types it in a money field: "," is the decimal point and
// "." only groups thousands, in threes ("1.234,56", "1234,56", "1234",
// "-0,5", ",5"). nullopt for anything else ("1234.56", "1.2.3", "12,3,4").
std::optional<Decimal> decimalOfTyped(const QString &text);
// The places after the decimal point of a typed amount (0 for "1234").
int typedDecimals(const QString &text);
// A held amount rounded to whole centavos by the shown rule (half away from
// zero): what money received is kept at. 362603 (36,2603) gives 362600.
Held toCentavos(Held value);
// A value as the data layer hands it: double, integer, or text.
std::optional<Decimal> decimalOfVariant(const QVariant &value);

// value rounded to `scale` decimals, as an integer of 10^-scale units.
// nullopt when the result does not fit 64 bits.
std::optional<qint64> toScaled(const Decimal &value, int scale, Rounding mode);

// Held (four decimals, half to even).
std::optional<Held> held(double value);
Held heldOrZero(const QVariant &value);
double toDouble(Held value);
// a + b, both held: exact, no rounding needed.
inline Held add(Held a, Held b)
{
    return a + b;
}
// a + b, or nullopt when the sum does not fit.
std::optional<Held> checkedAdd(Held a, Held b);
// sum / count held (half to even): the average of held values.
std::optional<Held> average(Held sum, qint64 count);
// value rounded to `decimals` places at its shortest decimal form, as the
// nearest double; nullopt for NaN/inf or when it does not fit.
std::optional<double> rounded(double value, int decimals, Rounding mode);
// A held value as plain text for editing: no grouping, the given decimal
// point, trailing zeros dropped ("1234,5", "-0,0005", "12").
QString plainText(Held value, QChar point = u'.');

// percentage% of base, held: the value rule of instalments (7,77 % of 466,67
// is 36,2603). The percentage usually comes as a NUMERIC(18,2) scaled integer.
std::optional<Held> percentOf(const Decimal &percentage, const Decimal &base);

// base x numerator / denominator rounded to whole centavos by the shown rule
// (half away from zero), from the exact fraction: the fees of a late
// instalment (interest per day is a thirtieth of a month's rate, no decimal).
// nullopt for a zero denominator or a result that does not fit.
std::optional<Held> shownShare(Held base, qint64 numerator, qint64 denominator);

// Shown with two decimals, half away from zero, grouped: "1.000,01", "-2,68".
QString display(Held value);
QString display(double value);
// Display with a format pattern such as "###,##0.00" or "R$ ###,##0.00".
QString displayWithPattern(const Decimal &value, const QString &pattern);

} // namespace money
