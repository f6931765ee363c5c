#include "collection/BankLayouts.h"

#include "collection/CheckDigits.h"

namespace collection {

namespace {

// Itaú: carteira/nosso número/DAC, agência/conta/DAC, "000". The DAC of the
// nosso número covers agência, conta, carteira and nosso número except in the
// carteiras listed as refused, where it covers only the last two.
BankLayout itau()
{
    BankLayout l;
    l.key = QStringLiteral("341");
    l.code = QStringLiteral("341");
    l.codeDigit = QStringLiteral("7");
    l.name = QStringLiteral("Itaú");
    l.contaWidth = 5;
    l.carteiraWidth = 3;
    l.nossoNumeroWidth = 8;
    l.refusedCarteiras = {QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"), QStringLiteral("150"),
                          QStringLiteral("168")};
    l.nossoNumeroRule = CheckRule::Modulo10;
    l.nossoNumeroOver = {Part::Agencia, Part::Conta, Part::Carteira, Part::NossoNumero};
    l.nossoNumeroPattern = QStringLiteral("{carteira}/{nn}-{dv}");
    l.freeField = {
            {Part::Carteira, {}, CheckRule::None, {}},
            {Part::NossoNumero, {}, CheckRule::None, {}},
            {Part::Check, {}, CheckRule::Modulo10, {Part::Agencia, Part::Conta, Part::Carteira, Part::NossoNumero}},
            {Part::Agencia, {}, CheckRule::None, {}},
            {Part::Conta, {}, CheckRule::None, {}},
            {Part::Check, {}, CheckRule::Modulo10, {Part::Agencia, Part::Conta}},
            {Part::Literal, QStringLiteral("000"), CheckRule::None, {}},
    };
    return l;
}

// Bradesco: agência, carteira, nosso número (11), conta (7), "0". The nosso
// número's digit (modulo 11 base 7, "P" for remainder 1) is printed only.
BankLayout bradesco()
{
    BankLayout l;
    l.key = QStringLiteral("237");
    l.code = QStringLiteral("237");
    l.codeDigit = QStringLiteral("2");
    l.name = QStringLiteral("Bradesco");
    l.contaWidth = 7;
    l.carteiraWidth = 2;
    l.nossoNumeroWidth = 11;
    l.nossoNumeroRule = CheckRule::Modulo11Base7P;
    l.nossoNumeroOver = {Part::Carteira, Part::NossoNumero};
    l.nossoNumeroPattern = QStringLiteral("{carteira}/{nn}-{dv}");
    l.freeField = {
            {Part::Agencia, {}, CheckRule::None, {}},
            {Part::Carteira, {}, CheckRule::None, {}},
            {Part::NossoNumero, {}, CheckRule::None, {}},
            {Part::Conta, {}, CheckRule::None, {}},
            {Part::Literal, QStringLiteral("0"), CheckRule::None, {}},
    };
    return l;
}

// Banco do Brasil, convênio of 7 digits (carteiras 17 and 18): "000000",
// then the 17-digit nosso número (convênio + 10-digit sequence), carteira.
// This nosso número has no check digit.
BankLayout bancoDoBrasil()
{
    BankLayout l;
    l.key = QStringLiteral("001");
    l.code = QStringLiteral("001");
    l.codeDigit = QStringLiteral("9");
    l.name = QStringLiteral("Banco do Brasil");
    l.contaWidth = 8;
    l.carteiraWidth = 2;
    l.nossoNumeroWidth = 10;
    l.beneficiarioWidth = 7;
    l.nossoNumeroRule = CheckRule::None;
    l.nossoNumeroPattern = QStringLiteral("{beneficiario}{nn}");
    l.freeField = {
            {Part::Literal, QStringLiteral("000000"), CheckRule::None, {}},
            {Part::CodigoBeneficiario, {}, CheckRule::None, {}},
            {Part::NossoNumero, {}, CheckRule::None, {}},
            {Part::Carteira, {}, CheckRule::None, {}},
    };
    return l;
}

// The demonstration: a bank code no bank has, so no slip of it can be paid.
BankLayout demonstration()
{
    BankLayout l;
    l.key = kDemonstrationLayout;
    l.code = QStringLiteral("999");
    l.codeDigit = QStringLiteral("7");
    l.name = QStringLiteral("Demonstração");
    l.demonstration = true;
    l.contaWidth = 8;
    l.nossoNumeroWidth = 11;
    l.nossoNumeroRule = CheckRule::Modulo10;
    l.nossoNumeroOver = {Part::NossoNumero};
    l.nossoNumeroPattern = QStringLiteral("{nn}-{dv}");
    l.freeField = {
            {Part::NossoNumero, {}, CheckRule::None, {}},
            {Part::Check, {}, CheckRule::Modulo10, {Part::NossoNumero}},
            {Part::Agencia, {}, CheckRule::None, {}},
            {Part::Conta, {}, CheckRule::None, {}},
            {Part::Literal, QStringLiteral("0"), CheckRule::None, {}},
    };
    return l;
}

QString partName(Part part)
{
    switch (part) {
    case Part::Agencia:
        return QStringLiteral("Agência");
    case Part::Conta:
        return QStringLiteral("Conta");
    case Part::Carteira:
        return QStringLiteral("Carteira");
    case Part::NossoNumero:
        return QStringLiteral("Nosso número");
    case Part::CodigoBeneficiario:
        return QStringLiteral("Código do beneficiário");
    case Part::Literal:
    case Part::Check:
        break;
    }
    return {};
}

int widthOf(const BankLayout &l, Part part)
{
    switch (part) {
    case Part::Agencia:
        return l.agenciaWidth;
    case Part::Conta:
        return l.contaWidth;
    case Part::Carteira:
        return l.carteiraWidth;
    case Part::NossoNumero:
        return l.nossoNumeroWidth;
    case Part::CodigoBeneficiario:
        return l.beneficiarioWidth;
    case Part::Literal:
    case Part::Check:
        break;
    }
    return 0;
}

// A typed value at its width: digits only, leading zeros added or dropped,
// never a digit that counts.
Checked<QString> fitted(const QString &typed, Part part, int width)
{
    const QString name = partName(part);
    QString v = typed.trimmed();
    if (v.isEmpty()) return refuse(name, QStringLiteral("O campo \"%1\" está vazio.").arg(name));
    if (!allDigits(v))
        return refuse(name, QStringLiteral("O campo \"%1\" deve ter só algarismos (está \"%2\").").arg(name, v));
    while (v.size() > width && v.startsWith(u'0'))
        v.remove(0, 1);
    if (v.size() > width)
        return refuse(name, QStringLiteral("O campo \"%1\" tem %2 algarismos; este banco usa no máximo %3.")
                                    .arg(name)
                                    .arg(v.size())
                                    .arg(width));
    return v.rightJustified(width, u'0');
}

struct Values
{
    QString agencia, conta, carteira, nossoNumero, beneficiario;
    const QString &of(Part p) const
    {
        switch (p) {
        case Part::Agencia:
            return agencia;
        case Part::Conta:
            return conta;
        case Part::Carteira:
            return carteira;
        case Part::NossoNumero:
            return nossoNumero;
        case Part::CodigoBeneficiario:
            return beneficiario;
        case Part::Literal:
        case Part::Check:
            break;
        }
        static const QString none;
        return none;
    }
};

bool uses(const BankLayout &l, Part part)
{
    if (l.nossoNumeroOver.contains(part)) return true;
    for (const Segment &s : l.freeField)
        if (s.part == part || s.over.contains(part)) return true;
    return false;
}

Checked<Values> valuesOf(const BankLayout &l, const BankAccount &a, qint64 nossoNumero)
{
    Values v;
    const struct
    {
        Part part;
        const QString &typed;
        QString *out;
    } parts[] = {
            {Part::Agencia, a.agencia, &v.agencia},
            {Part::Conta, a.conta, &v.conta},
            {Part::Carteira, a.carteira, &v.carteira},
            {Part::CodigoBeneficiario, a.codigoBeneficiario, &v.beneficiario},
    };
    for (const auto &p : parts) {
        if (!uses(l, p.part)) continue;
        const Checked<QString> f = fitted(p.typed, p.part, widthOf(l, p.part));
        if (!f) return f.refusal();
        *p.out = *f;
    }
    if (uses(l, Part::Carteira) && l.refusedCarteiras.contains(v.carteira))
        return refuse(partName(Part::Carteira),
                      QStringLiteral("A carteira %1 do %2 tem outro leiaute de código de barras, que o programa não "
                                     "conhece.")
                              .arg(v.carteira, l.name));
    const QString nn = partName(Part::NossoNumero);
    if (nossoNumero < 1)
        return refuse(nn, QStringLiteral("O nosso número deve ser maior que zero (está %1).").arg(nossoNumero));
    if (nossoNumero > largestNossoNumero(l))
        return refuse(nn, QStringLiteral("O nosso número %1 não cabe nos %2 algarismos que o %3 reserva a ele.")
                                  .arg(nossoNumero)
                                  .arg(l.nossoNumeroWidth)
                                  .arg(l.name));
    v.nossoNumero = QString::number(nossoNumero).rightJustified(l.nossoNumeroWidth, u'0');
    return v;
}

QString joined(const Values &v, const QList<Part> &over)
{
    QString s;
    for (const Part p : over)
        s += v.of(p);
    return s;
}

} // namespace

QString checkRuleName(CheckRule rule)
{
    switch (rule) {
    case CheckRule::None:
        return QStringLiteral("sem dígito");
    case CheckRule::Modulo10:
        return QStringLiteral("módulo 10");
    case CheckRule::Modulo11Base7P:
        return QStringLiteral("módulo 11, base 7 (resto 1: P)");
    }
    return {};
}

QString checkDigit(CheckRule rule, const QString &digits)
{
    switch (rule) {
    case CheckRule::None:
        return {};
    case CheckRule::Modulo10:
        return QString::number(modulo10(digits));
    case CheckRule::Modulo11Base7P: {
        const int r = modulo11Remainder(digits, 7);
        if (r == 0) return QStringLiteral("0");
        if (r == 1) return QStringLiteral("P");
        return QString::number(11 - r);
    }
    }
    return {};
}

const QList<BankLayout> &bankLayouts()
{
    static const QList<BankLayout> all {itau(), bradesco(), bancoDoBrasil(), demonstration()};
    return all;
}

const BankLayout *bankLayout(const QString &key)
{
    for (const BankLayout &l : bankLayouts())
        if (l.key == key.trimmed()) return &l;
    return nullptr;
}

std::optional<int> freeFieldCheckPosition(const BankLayout &layout)
{
    int at = 0;
    for (const Segment &s : layout.freeField) {
        if (s.part == Part::Check && s.over.contains(Part::NossoNumero)) return at;
        at += s.part == Part::Literal ? int(s.literal.size()) : s.part == Part::Check ? 1 : widthOf(layout, s.part);
    }
    return std::nullopt;
}

qint64 largestNossoNumero(const BankLayout &layout)
{
    qint64 n = 0;
    for (int i = 0; i < layout.nossoNumeroWidth && i < 18; ++i)
        n = n * 10 + 9;
    return n;
}

Checked<QString> freeField(const BankLayout &layout, const BankAccount &account, qint64 nossoNumero)
{
    const Checked<Values> v = valuesOf(layout, account, nossoNumero);
    if (!v) return v.refusal();
    QString out;
    for (const Segment &s : layout.freeField) {
        if (s.part == Part::Literal)
            out += s.literal;
        else if (s.part == Part::Check)
            out += checkDigit(s.rule, joined(*v, s.over));
        else
            out += v->of(s.part);
    }
    if (out.size() != 25 || !allDigits(out))
        return refuse(QStringLiteral("Banco"),
                      QStringLiteral("O leiaute do %1 não dá um campo livre de 25 algarismos.").arg(layout.name));
    return out;
}

Checked<QString> nossoNumeroText(const BankLayout &layout, const BankAccount &account, qint64 nossoNumero)
{
    const Checked<Values> v = valuesOf(layout, account, nossoNumero);
    if (!v) return v.refusal();
    QString text = layout.nossoNumeroPattern;
    text.replace(QStringLiteral("{carteira}"), v->carteira);
    text.replace(QStringLiteral("{beneficiario}"), v->beneficiario);
    text.replace(QStringLiteral("{nn}"), v->nossoNumero);
    text.replace(QStringLiteral("{dv}"), checkDigit(layout.nossoNumeroRule, joined(*v, layout.nossoNumeroOver)));
    return text;
}

} // namespace collection
