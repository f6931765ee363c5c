/*
 * Exact decimal arithmetic for money. Values come in as a Decimal (digits times a power of ten)
 * from doubles, text, typed fields or variants. toScaled rounds them to a fixed number of decimals
 * as 64-bit integers, and displayWithPattern or decimalText turns them back into text. The
 * converters work in 128-bit integers, so rounding happens only at the requested scale and in the
 * requested mode. Held amounts carry four decimals, and shown amounts carry two.
 */
#include "money/Money.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace money {

namespace {

// 2^120. toScaled refuses any digits-times-power-of-ten product that would pass it, which keeps
// products well inside the signed 128-bit range.
constexpr __int128 kLimit = static_cast<__int128>(1) << 120;

// 10^n by repeated multiplication. Callers keep n at 38 or less, because 10^39 does not fit in 128
// bits.
__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// digits / 10^n rounded by mode; exact integer arithmetic.
__int128 divideRounded(__int128 v, int n, Rounding mode)
{
    if (n <= 0) return v;
    // 10^39 would overflow, and every 128-bit magnitude is below half of it, so the rounded
    // quotient is zero anyway.
    if (n > 38) return 0;
    const __int128 d = pow10(n);
    const bool neg = v < 0;
    // Rounding works on the magnitude so that it is symmetric, and the sign is put back at the
    // end.
    __int128 a = neg ? -v : v;
    __int128 q = a / d, r = a % d;
    const __int128 twice = r * 2;
    // A remainder above half rounds up. Exactly half rounds up only in HalfAwayFromZero mode, or
    // when q is odd (half to even). Example: 125 with n=1 gives q=12, r=5, twice=10=d; HalfEven
    // keeps 12, HalfAwayFromZero gives 13.
    if (twice > d || (twice == d && (mode == Rounding::HalfAwayFromZero || (q % 2) != 0))) ++q;
    return neg ? -q : q;
}

// Plain decimal text of value: no grouping, trailing zeros of the fraction dropped.
QString decimalText(const Decimal &value, QChar point)
{
    const bool neg = value.digits < 0;
    __int128 a = neg ? -value.digits : value.digits;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(a % 10)));
        a /= 10;
    } while (a != 0);
    QString out;
    if (value.exponent >= 0) {
        out = digits + QString(value.exponent, u'0');
        if (digits == u"0") out = digits;
    } else {
        const int frac = -value.exponent;
        // Left-pads with zeros so that an integer digit remains. For digits "5" and exponent -3
        // this gives "0005", so the integer part is "0" and the fraction is "005", producing
        // "0.005".
        if (digits.size() <= frac) digits.prepend(QString(frac - digits.size() + 1, u'0'));
        QString f = digits.right(frac);
        // If every fraction digit was zero, no point is written at all.
        while (f.endsWith(u'0'))
            f.chop(1);
        out = digits.left(digits.size() - frac);
        if (!f.isEmpty()) out += point + f;
    }
    if (neg && out != u"0") out.prepend(u'-');
    return out;
}

} // namespace

std::optional<Decimal> decimalOf(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    char buf[64];
    // std::to_chars with no format gives the shortest text that reads back as the same double, for
    // example "466.67", never the binary expansion.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc()) return std::nullopt;
    // The shortest form is [-]digits[.digits][e[+|-]digits]: read it straight
    // into digits and exponent (lists add up many thousands of these).
    const char *p = buf;
    const char *const end = res.ptr;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    __int128 digits = 0;
    int exponent = 0;
    bool any = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, any = true)
        digits = digits * 10 + (*p - '0');
    // Each fraction digit lowers the exponent by one: "466.67" gives digits 46667 and exponent -2.
    if (p < end && *p == '.')
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, any = true, --exponent)
            digits = digits * 10 + (*p - '0');
    // An exponent part adds to the exponent: "1e-07" gives digits 1 and exponent -7.
    if (any && p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool minus = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        int e = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            e = e * 10 + (*p - '0');
        exponent += minus ? -e : e;
    }
    // Any text the fast path did not consume completely is parsed by decimalOfText instead.
    if (!any || p != end) return decimalOfText(QString::fromLatin1(buf, res.ptr - buf));
    return Decimal {negative ? -digits : digits, exponent};
}

Decimal decimalOfScaled(qint64 scaled, int scale)
{
    return Decimal {scaled, -scale};
}

std::optional<Decimal> decimalOfText(const QString &input)
{
    QString t = input.trimmed();
    // Inner spaces are removed too, so "1 234,5" reads as 1234,5.
    t.remove(u' ');
    if (t.isEmpty()) return std::nullopt;
    int exp10 = 0;
    const qsizetype e = t.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool ok = false;
        exp10 = t.mid(e + 1).toInt(&ok);
        // The exponent must be a whole integer between -400 and 400, otherwise the text is
        // rejected.
        if (!ok || exp10 > 400 || exp10 < -400) return std::nullopt;
        t.truncate(e);
    }
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    if (t.isEmpty()) return std::nullopt;
    const qsizetype lastDot = t.lastIndexOf(u'.'), lastComma = t.lastIndexOf(u',');
    // The later of the last dot and the last comma is the decimal point. In "1.234,56" lastDot is
    // 1 and lastComma is 5, so the comma is the point.
    qsizetype point = qMax(lastDot, lastComma);
    QChar pointChar = point >= 0 ? t[point] : QChar();
    // "1.234" alone, with the separator used more than once or grouping by three before
    // another separator, is a grouped integer; a lone separator is the decimal point.
    if (point >= 0 && (lastDot < 0 || lastComma < 0) && t.count(pointChar) > 1) point = -1;
    QString intPart = point < 0 ? t : t.left(point);
    const QString frac = point < 0 ? QString() : t.mid(point + 1);
    // Group separators: the other character (or the repeated one), each group of three.
    const QStringList groups = intPart.split(QRegularExpression(QStringLiteral("[.,]")));
    // The first group must have one to three digits and every later group exactly three. In
    // "12.34,5" the group "34" fails.
    if (groups.size() > 1) {
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3) return std::nullopt;
        if (groups[0].isEmpty() || groups[0].size() > 3) return std::nullopt;
        intPart = groups.join(QString());
    }
    // A bare "," or "-" has no digits and is rejected.
    if (intPart.isEmpty() && frac.isEmpty()) return std::nullopt;
    __int128 digits = 0;
    int significant = 0;
    for (const QChar c : intPart + frac) {
        // Any character other than a digit, such as a letter or a second sign, rejects the text.
        if (c < u'0' || c > u'9') return std::nullopt;
        // Leading zeros are not counted toward the 36 significant digits. That limit keeps digits
        // below 10^36, well inside kLimit.
        if (digits == 0 && c == u'0') continue;
        if (++significant > 36) return std::nullopt;
        digits = digits * 10 + (c.unicode() - u'0');
    }
    Decimal d;
    d.digits = neg ? -digits : digits;
    // The exponent is lowered by each fraction digit: "12,5e3" gives digits 125 and exponent 2.
    d.exponent = exp10 - static_cast<int>(frac.size());
    return d;
}

namespace {
const QRegularExpression &typedPattern()
{
    // An optional minus, then either one to three digits followed by dot-separated groups of
    // three, or plain digits (possibly none), then an optional comma and fraction. For "1.234,56"
    // it captures "1.234" and "56".
    static const QRegularExpression re(QStringLiteral("^(-?)((?:[0-9]{1,3}(?:\\.[0-9]{3})+)|[0-9]*)(?:,([0-9]*))?$"));
    return re;
}
} // namespace

std::optional<Decimal> decimalOfTyped(const QString &text)
{
    const QRegularExpressionMatch m = typedPattern().match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString whole = m.captured(2);
    whole.remove(u'.');
    const QString frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
    __int128 digits = 0;
    int significant = 0;
    for (const QChar c : whole + frac) {
        // The pattern admits only digits here, so only leading zeros need skipping.
        if (digits == 0 && c == u'0') continue;
        if (++significant > 36) return std::nullopt;
        digits = digits * 10 + (c.unicode() - u'0');
    }
    return Decimal {m.captured(1).isEmpty() ? digits : -digits, -static_cast<int>(frac.size())};
}

int typedDecimals(const QString &text)
{
    const QRegularExpressionMatch m = typedPattern().match(text.trimmed());
    // Returns 0 both for a whole number and for text that does not match.
    return m.hasMatch() ? static_cast<int>(m.captured(3).size()) : 0;
}

Held toCentavos(Held value)
{
    // Divides by 10^2 to drop the last two of the four decimals, rounding half away from zero,
    // then scales back. 362650 gives 3627, then 362700.
    return static_cast<Held>(divideRounded(value, kHeldScale - 2, Rounding::HalfAwayFromZero) * 100);
}

std::optional<Decimal> decimalOfVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values are read at their shortest decimal form.
        return decimalOf(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal {value.toLongLong(), 0};
    default:
        // Everything else, including strings, is parsed as text.
        return decimalOfText(value.toString());
    }
}

std::optional<qint64> toScaled(const Decimal &value, int scale, Rounding mode)
{
    // shift is the power of ten between the value's exponent and the wanted scale. 466.67 (46667,
    // -2) at scale 4 gives shift 2, which yields 4666700.
    const int shift = value.exponent + scale;
    __int128 v;
    if (shift >= 0) {
        // Past 10^30 only zero can fit in 64 bits, so any other value fails.
        if (shift > 30) return value.digits == 0 ? std::optional<qint64>(0) : std::nullopt;
        const __int128 p = pow10(shift);
        // Checked before multiplying, so the product never passes kLimit.
        if (value.digits > kLimit / p || value.digits < -kLimit / p) return std::nullopt;
        v = value.digits * p;
    } else {
        // A negative shift drops decimals with rounding. 3626035 at exponent -5 to scale 4 gives
        // q=362603 with an exact half; HalfEven then goes to 362604 because q is odd.
        v = divideRounded(value.digits, -shift, mode);
    }
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min()) return std::nullopt;
    return static_cast<qint64>(v);
}

std::optional<Held> held(double value)
{
    const auto d = decimalOf(value);
    if (!d) return std::nullopt;
    return toScaled(*d, kHeldScale, Rounding::HalfEven);
}

Held heldOrZero(const QVariant &value)
{
    const auto d = decimalOfVariant(value);
    if (!d) return 0;
    // A value that is null, unreadable or too large becomes 0.
    return toScaled(*d, kHeldScale, Rounding::HalfEven).value_or(0);
}

// Builds "integer.fraction" text: 362603 becomes "36.2603". For -5, value/10000 is 0, which prints
// without a sign, so the minus is added in front to give "-0.0005".
double toDouble(Held value)
{
    // Through the decimal text, so the double is the nearest one to the held value.
    return QString::number(value / 10000)
            .append(u'.')
            .append(QStringLiteral("%1").arg(qAbs(value % 10000), 4, 10, QChar(u'0')))
            .prepend(value < 0 && value / 10000 == 0 ? QStringLiteral("-") : QString())
            .toDouble();
}

std::optional<Held> checkedAdd(Held a, Held b)
{
    Held sum = 0;
    // The GCC/Clang builtin reports signed overflow instead of wrapping.
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

std::optional<Held> average(Held sum, qint64 count)
{
    if (count <= 0) return std::nullopt;
    const bool neg = sum < 0;
    // Widening to 128 bits lets the most negative sum be negated without overflow.
    const __int128 a = neg ? -static_cast<__int128>(sum) : sum;
    __int128 q = a / count;
    const __int128 twice = (a % count) * 2;
    // Half to even on the magnitude. A sum of 5 with a count of 2 gives 2, and a sum of 7 with a
    // count of 2 gives 4.
    if (twice > count || (twice == count && q % 2 != 0)) ++q;
    return static_cast<Held>(neg ? -q : q);
}

std::optional<double> rounded(double value, int decimals, Rounding mode)
{
    const auto d = decimalOf(value);
    // Decimal counts outside 0..18 are refused.
    if (!d || decimals < 0 || decimals > 18) return std::nullopt;
    const auto scaled = toScaled(*d, decimals, mode);
    if (!scaled) return std::nullopt;
    // The rounded value is rebuilt as text and parsed. So 2.675 to 2 decimals, half away from
    // zero, becomes 2675 then 268, and gives the double nearest to 2.68.
    return decimalText(Decimal {*scaled, -decimals}, u'.').toDouble();
}

QString plainText(Held value, QChar point)
{
    return decimalText(decimalOfScaled(value, kHeldScale), point);
}

std::optional<Held> percentOf(const Decimal &percentage, const Decimal &base)
{
    if (percentage.digits != 0 && base.digits != 0) {
        const auto bits = [](__int128 x) {
            int n = 0;
            for (x = x < 0 ? -x : x; x; x >>= 1)
                ++n;
            return n;
        };
        // If the two factors' bit lengths add up to more than 124, the product could overflow 128
        // bits, so the result is nullopt.
        if (bits(percentage.digits) + bits(base.digits) > 124) return std::nullopt;
    }
    // The extra -2 in the exponent divides by a hundred for the percent. 777 (7,77) times 46667
    // (466,67) is 36260259 x 10^-6, which rounds half even at four decimals to 362603.
    Decimal product {percentage.digits * base.digits, percentage.exponent + base.exponent - 2};
    return toScaled(product, kHeldScale, Rounding::HalfEven);
}

std::optional<Held> shownShare(Held base, qint64 numerator, qint64 denominator)
{
    if (denominator == 0) return std::nullopt;
    // In centavos: base is in units of 10^-4, so the divisor grows by 100.
    __int128 num = static_cast<__int128>(base) * numerator;
    __int128 den = static_cast<__int128>(denominator) * 100;
    // A negative denominator's sign moves to the numerator, so den stays positive for the
    // remainder test.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool neg = num < 0;
    const __int128 a = neg ? -num : num;
    __int128 q = a / den;
    if ((a % den) * 2 >= den) ++q; // half away from zero, as shown
    // Multiplying by 100 goes back to held units. A base of 100000 with 1/3 gives num 100000 and
    // den 300, so q=333 and the result is 33300 (3,33).
    const __int128 held = (neg ? -q : q) * 100;
    if (held > std::numeric_limits<Held>::max() || held < std::numeric_limits<Held>::min()) return std::nullopt;
    return static_cast<Held>(held);
}

QString displayWithPattern(const Decimal &value, const QString &pattern)
{
    // Decimals of the pattern: the zeros and hashes after its point.
    const qsizetype dot = pattern.indexOf(u'.');
    int maxDec = 0, minDec = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < pattern.size(); ++i) {
            if (pattern[i] == u'0')
                ++minDec, ++maxDec;
            else if (pattern[i] == u'#')
                ++maxDec;
            else
                break;
        }
    // Rounded to the largest number of decimals the pattern allows. A value that does not fit
    // shows as an empty string.
    const auto scaled = toScaled(value, maxDec, Rounding::HalfAwayFromZero);
    if (!scaled) return QString();
    QString intPat = dot < 0 ? pattern : pattern.left(dot);
    qsizetype a = 0;
    // The prefix is the text before the first #, 0 or comma, for example "R$ " in "R$ ###,##0.00".
    while (a < intPat.size() && intPat[a] != u'#' && intPat[a] != u'0' && intPat[a] != u',')
        ++a;
    const QString prefix = intPat.left(a);
    qsizetype b = dot < 0 ? pattern.size() : dot + 1 + maxDec;
    // Without a point, the suffix starts after the last placeholder. With a point, it starts after
    // the decimals.
    while (dot < 0 && b > a && pattern[b - 1] != u'#' && pattern[b - 1] != u'0' && pattern[b - 1] != u',')
        --b;
    const QString suffix = pattern.mid(b);
    const bool grouping = intPat.contains(u',');
    // Zeros in the integer part set the minimum number of integer digits, so "##0" still shows "0"
    // for zero.
    const int minInt = static_cast<int>(intPat.count(u'0'));

    const bool neg = *scaled < 0;
    const quint64 v = neg ? 0 - static_cast<quint64>(*scaled) : static_cast<quint64>(*scaled);
    quint64 p = 1;
    for (int i = 0; i < maxDec; ++i)
        p *= 10;
    QString digits = QString::number(v / p);
    QString frac = maxDec > 0 ? QStringLiteral("%1").arg(v % p, maxDec, 10, QChar(u'0')) : QString();
    // Optional decimals lose trailing zeros, but never below minDec.
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (digits == u"0" && minInt == 0) digits.clear();
    while (digits.size() < minInt)
        digits.prepend(u'0');
    // The output uses Brazilian form, with '.' between groups and ',' as the point. Dots go in
    // every three digits from the right: 1000001 becomes "1.000.001".
    if (grouping)
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u'.');
    QString out = digits;
    if (!frac.isEmpty()) out += u',' + frac;
    if (out.isEmpty()) out = QStringLiteral("0");
    // The sign is set only when the rounded value is nonzero, so nothing ever shows as "-0".
    if (neg && v != 0) out.prepend(u'-');
    return prefix + out + suffix;
}

QString display(Held value)
{
    // 10000050 (1000,0050) is exactly half a centavo, rounds away from zero, and shows "1.000,01".
    return displayWithPattern(decimalOfScaled(value, kHeldScale), QStringLiteral("###,##0.00"));
}

QString display(double value)
{
    const auto d = decimalOf(value);
    // NaN or infinity shows as an empty string.
    return d ? displayWithPattern(*d, QStringLiteral("###,##0.00")) : QString();
}

} // namespace money
