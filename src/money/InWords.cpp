#include "money/InWords.h"

#include <QStringList>

namespace money {

namespace {

const char *const kUnits[20] = {"",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
                                "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
                                "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char *const kTens[10] = {"",          "",         "vinte",   "trinta",  "quarenta",
                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const kHundreds[10] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                   "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1..999: "cem", "cento e um", "duzentos e trinta e quatro".
QString below1000(int n)
{
    if (n == 100) return QStringLiteral("cem");
    QStringList parts;
    if (n >= 100) parts << QString::fromUtf8(kHundreds[n / 100]);
    const int rest = n % 100;
    if (rest >= 20) {
        parts << QString::fromUtf8(kTens[rest / 10]);
        if (rest % 10) parts << QString::fromUtf8(kUnits[rest % 10]);
    } else if (rest > 0) {
        parts << QString::fromUtf8(kUnits[rest]);
    }
    return parts.join(QStringLiteral(" e "));
}

struct Scale
{
    const char *one;
    const char *many;
};
// Index 0 is the units group; thousands are "mil" without "um".
const Scale kScales[] = {{"", ""},
                         {"mil", "mil"},
                         {"milhão", "milhões"},
                         {"bilhão", "bilhões"},
                         {"trilhão", "trilhões"},
                         {"quatrilhão", "quatrilhões"}};

// A whole number in words, for n >= 1. Classes are joined without "e",
// except before the last one when it is below one hundred or a round hundred:
// "mil e quinhentos", "mil cento e cinquenta", "um milhão e um".
QString wholeNumber(quint64 n)
{
    int groups[6] = {};
    int count = 0;
    for (quint64 v = n; v > 0; v /= 1000)
        groups[count++] = int(v % 1000);
    int last = 0; // the lowest class that is not zero
    while (groups[last] == 0)
        ++last;
    QString out;
    for (int i = count - 1; i >= 0; --i) {
        const int g = groups[i];
        if (g == 0) continue;
        QString part;
        if (i == 1 && g == 1)
            part = QStringLiteral("mil");
        else if (i == 0)
            part = below1000(g);
        else
            part = below1000(g) + u' ' + QString::fromUtf8(g == 1 ? kScales[i].one : kScales[i].many);
        if (!out.isEmpty())
            out += (i == last && (g < 100 || g % 100 == 0)) ? QStringLiteral(" e ") : QStringLiteral(" ");
        out += part;
    }
    return out;
}

} // namespace

QString inWords(Held value)
{
    const auto cents = toScaled(decimalOfScaled(value, kHeldScale), 2, Rounding::HalfAwayFromZero);
    const qint64 c = cents.value_or(0);
    const quint64 a = c < 0 ? 0 - quint64(c) : quint64(c);
    const quint64 reais = a / 100;
    const int centavos = int(a % 100);

    QString out;
    if (reais > 0) {
        out = wholeNumber(reais);
        // "um milhão de reais", "dois bilhões de reais": a whole number of millions and above.
        if (reais >= 1000000 && reais % 1000000 == 0) out += QStringLiteral(" de");
        out += reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
    }
    if (centavos > 0) {
        if (!out.isEmpty()) out += QStringLiteral(" e ");
        out += below1000(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    if (out.isEmpty()) return QStringLiteral("zero reais");
    return c < 0 ? QStringLiteral("menos ") + out : out;
}

} // namespace money
