/*
 * Checks that money::inWords spells a held amount in Portuguese words, reais then centavos, and
 * that it agrees with money::display. A parameter table feeds one expectation per WordsCase
 * through the InWords fixture. A second test sweeps a range of small values and compares the words
 * with the figure display() prints for each. Amounts are built with R, which turns reais and
 * centavos into held units, so each table row reads as the money it names.
 */
#include "money/InWords.h"

#include <gtest/gtest.h>

namespace {

// One table row: a held amount and the exact words expected for it.
struct WordsCase
{
    money::Held value; // units of 10^-4
    const char *words;
};

// Empty fixture; it lets TEST_P receive WordsCase rows through GetParam().
class InWords : public ::testing::TestWithParam<WordsCase>
{ };

TEST_P(InWords, WritesTheAmountAsABrazilianReceiptDoes)
{
    const auto &c = GetParam();
    // The displayed figure is streamed into the failure message, so a failing row shows which
    // amount was spelled wrongly.
    EXPECT_EQ(money::inWords(c.value).toStdString(), std::string(c.words)) << money::display(c.value).toStdString();
}

// Held units are ten-thousandths, so a reais and centavos pair is multiplied up twice: R(151, 80)
// is (151 * 100 + 80) * 100 = 1518000, that is 151,8000. Being constexpr, it can build the table's
// values directly.
constexpr money::Held R(qint64 reais, qint64 centavos = 0)
{
    return (reais * 100 + centavos) * 100;
}

INSTANTIATE_TEST_SUITE_P(
        Table, InWords,
        ::testing::Values(
                WordsCase {0, "zero reais"}, WordsCase {R(1), "um real"}, WordsCase {R(2), "dois reais"},
                WordsCase {R(0, 1), "um centavo"}, WordsCase {R(0, 50), "cinquenta centavos"},
                WordsCase {R(0, 99), "noventa e nove centavos"}, WordsCase {R(1, 1), "um real e um centavo"},
                WordsCase {R(151, 80), "cento e cinquenta e um reais e oitenta centavos"},
                // the teens
                WordsCase {R(10), "dez reais"}, WordsCase {R(11), "onze reais"}, WordsCase {R(12), "doze reais"},
                WordsCase {R(13), "treze reais"}, WordsCase {R(14), "quatorze reais"},
                WordsCase {R(15), "quinze reais"}, WordsCase {R(16), "dezesseis reais"},
                WordsCase {R(17), "dezessete reais"}, WordsCase {R(18), "dezoito reais"},
                WordsCase {R(19), "dezenove reais"}, WordsCase {R(0, 17), "dezessete centavos"},
                WordsCase {R(20), "vinte reais"}, WordsCase {R(21), "vinte e um reais"},
                // "cem" alone, "cento e ..." above it, the other hundreds
                WordsCase {R(100), "cem reais"}, WordsCase {R(101), "cento e um reais"},
                WordsCase {R(110), "cento e dez reais"}, WordsCase {R(199), "cento e noventa e nove reais"},
                WordsCase {R(100, 1), "cem reais e um centavo"}, WordsCase {R(200), "duzentos reais"},
                WordsCase {R(500), "quinhentos reais"}, WordsCase {R(999), "novecentos e noventa e nove reais"},
                // thousands: "mil" without "um"; "e" before a last class below a hundred or a round hundred
                WordsCase {R(1000), "mil reais"}, WordsCase {R(1001), "mil e um reais"},
                WordsCase {R(1100), "mil e cem reais"}, WordsCase {R(1150), "mil cento e cinquenta reais"},
                WordsCase {R(2500), "dois mil e quinhentos reais"},
                WordsCase {R(2026), "dois mil e vinte e seis reais"},
                WordsCase {R(21345), "vinte e um mil trezentos e quarenta e cinco reais"},
                WordsCase {R(100000), "cem mil reais"}, WordsCase {R(101000), "cento e um mil reais"},
                WordsCase {R(999999, 99),
                           "novecentos e noventa e nove mil novecentos e noventa e nove reais e noventa e nove "
                           "centavos"},
                // millions and billions: "de reais" only after a whole number of millions
                WordsCase {R(1000000), "um milhão de reais"},
                WordsCase {R(1000000, 1), "um milhão de reais e um centavo"},
                WordsCase {R(2000000), "dois milhões de reais"}, WordsCase {R(1000001), "um milhão e um reais"},
                WordsCase {R(1001000), "um milhão e mil reais"},
                WordsCase {R(1500000), "um milhão e quinhentos mil reais"},
                WordsCase {R(1234567), "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete reais"},
                WordsCase {R(1000000000), "um bilhão de reais"},
                WordsCase {R(2500000000), "dois bilhões e quinhentos milhões de reais"},
                WordsCase {R(3000000100), "três bilhões e cem reais"},
                WordsCase {R(1000000000000), "um trilhão de reais"},
                // half a centavo is shown as the next one up, as display() does
                WordsCase {50, "um centavo"}, WordsCase {49, "zero reais"}, WordsCase {R(2, 99) + 50, "três reais"},
                WordsCase {-R(2, 50), "menos dois reais e cinquenta centavos"}));

TEST(InWords, NamesTheCentavosTheFiguresShow)
{
    // Every held value from 0 to 2,0000 in steps of 0,0025 (half centavos
    // among them): the words name centavos exactly when the shown figure has
    // them, and "real"/"reais" exactly when it has whole reais.
    for (money::Held v = 0; v <= 20000; v += 25) {
        // Steps of 25 held units give 801 values, with quarter and half centavos among them. For v
        // = 25 the figure is 0,00, so the words must name no centavo and still say reais, as "zero
        // reais" does.
        const QString shown = money::display(v);
        const QString words = money::inWords(v);
        // A figure ending in ,00 has no centavos to name, and one starting with 0, has no whole
        // reais.
        const bool cents = !shown.endsWith(QStringLiteral(",00"));
        const bool reais = !shown.startsWith(QStringLiteral("0,"));
        EXPECT_EQ(words.contains(QStringLiteral("centavo")), cents)
                << shown.toStdString() << " " << words.toStdString();
        // " rea" matches both "real" and "reais". A figure of 0,00 has neither reais nor centavos
        // yet still reads "zero reais", hence the || !cents.
        EXPECT_EQ(words.contains(QStringLiteral(" rea")), reais || !cents)
                << shown.toStdString() << " " << words.toStdString();
    }
}

} // namespace
