#pragma once
// An amount written out in Brazilian Portuguese words, as a receipt or a
// cheque shows it: "cento e cinquenta e um reais e oitenta centavos".

#include "money/Money.h"

namespace money {

// The value rounded to centavos the way display() shows it (half away from
// zero), then in words: "zero reais", "um real", "um centavo", "mil e um
// reais", "um milhão de reais e um centavo". A negative value starts with
// "menos".
QString inWords(Held value);

} // namespace money
