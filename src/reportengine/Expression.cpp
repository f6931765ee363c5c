#include "reportengine/Expression.h"

#include "money/Money.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QStringList &monthNames()
{
    static const QStringList n {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                                QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                                QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                                QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    return n;
}
const QStringList &dayNames()
{ // Monday first, as QDate::dayOfWeek
    static const QStringList n {QStringLiteral("Segunda-Feira"), QStringLiteral("Terça-Feira"),
                                QStringLiteral("Quarta-Feira"),  QStringLiteral("Quinta-Feira"),
                                QStringLiteral("Sexta-Feira"),   QStringLiteral("Sábado"),
                                QStringLiteral("Domingo")};
    return n;
}

// A document number kept as digits, with its punctuation: `pattern` has a
// '9' for each digit. A value with another count of digits, or with letters,
// is shown as it is, so nothing typed is lost.
QVariant punctuated(const QVariant &v, const QString &pattern)
{
    if (!v.isValid() || v.isNull()) return {};
    const QString text = v.toString().trimmed();
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
        else if (!QStringLiteral(".-/ ").contains(c))
            return text;
    }
    if (digits.size() != pattern.count(QLatin1Char('9'))) return text;
    QString out;
    qsizetype next = 0;
    for (const QChar c : pattern)
        out += c == QLatin1Char('9') ? digits[next++] : c;
    return out;
}

// PESSOAFISICA.ESTADOCIVIL: the codes the client record writes, in words.
QVariant civilStatus(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    const QString code = v.toString().trimmed().toUpper();
    if (code == QLatin1String("CA")) return QStringLiteral("Casado");
    if (code == QLatin1String("SO")) return QStringLiteral("Solteiro");
    if (code == QLatin1String("DI")) return QStringLiteral("Divorciado");
    if (code == QLatin1String("OU")) return QStringLiteral("Outros");
    return v.toString().trimmed();
}

// ---------- lexer/parser --------------------------------------------------------
// Parsing and evaluation recurse; a typed or damaged expression must not take
// the stack with it. No real report comes near these.
constexpr int kMaxNesting = 200; // parentheses, calls, signs and "not" inside each other
constexpr int kMaxDepth = 400; // operators chained: a + b + c ... is that deep

// The functions and how many arguments each takes: the parser knows the names
// from here, the evaluation the counts, and the designer checks both.
struct FunctionSpec
{
    const char *name;
    int min, max;
};
constexpr FunctionSpec kFunctions[] = {
        {"iif", 3, 3},         {"upper", 1, 1},     {"lower", 1, 1},      {"trim", 1, 1},      {"copy", 2, 3},
        {"length", 1, 1},      {"pos", 2, 2},       {"left", 2, 2},       {"right", 2, 2},     {"replace", 3, 3},
        {"str", 1, 1},         {"format", 2, 2},    {"year", 1, 1},       {"month", 1, 1},     {"day", 1, 1},
        {"dayofweek", 1, 1},   {"monthname", 1, 1}, {"dayname", 1, 1},    {"incday", 2, 2},    {"incmonth", 2, 2},
        {"daysbetween", 2, 2}, {"longdate", 1, 1},  {"round", 1, 2},      {"abs", 1, 1},       {"int", 1, 1},
        {"isnull", 1, 1},      {"coalesce", 1, 99}, {"todate", 1, 1},     {"today", 0, 0},     {"now", 0, 0},
        {"fulldate", 1, 1},    {"formatcpf", 1, 1}, {"formatcnpj", 1, 1}, {"formatcep", 1, 1}, {"civilstatus", 1, 1},
};

struct Token
{
    enum Type { End, Number, String, Ident, Bracket, Op, LParen, RParen, Comma, Dot } type = End;
    QString text;
    double number = 0;
    bool integer = false;
};

class Parser
{
public:
    explicit Parser(const QString &s) : m_s(s) { advance(); }

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        if (m_tok.type != Token::End) error(QStringLiteral("texto inesperado \"%1\"").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void error(const QString &what) const
    {
        throw ExpressionError(QStringLiteral("Expressão inválida \"%1\": %2").arg(m_s, what), m_tokStart);
    }

    void advance()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
        m_tokStart = m_pos;
        m_tok = Token {};
        if (m_pos >= m_s.size()) return;
        QChar c = m_s[m_pos];
        if (c.isDigit()) {
            qsizetype start = m_pos;
            while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                ++m_pos;
            bool integer = true;
            if (m_pos + 1 < m_s.size() && m_s[m_pos] == QLatin1Char('.') && m_s[m_pos + 1].isDigit()) {
                integer = false;
                ++m_pos;
                while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                    ++m_pos;
            }
            m_tok.type = Token::Number;
            m_tok.text = m_s.mid(start, m_pos - start);
            m_tok.number = m_tok.text.toDouble();
            m_tok.integer = integer;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString out;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_s.size()) error(QStringLiteral("texto entre aspas sem fim"));
                if (m_s[m_pos] == c) {
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == c) {
                        out += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                out += m_s[m_pos++];
            }
            m_tok.type = Token::String;
            m_tok.text = out;
            return;
        }
        if (c == QLatin1Char('[')) {
            qsizetype end = m_s.indexOf(QLatin1Char(']'), m_pos);
            if (end < 0) error(QStringLiteral("falta \"]\""));
            m_tok.type = Token::Bracket;
            m_tok.text = m_s.mid(m_pos + 1, end - m_pos - 1).trimmed();
            m_pos = end + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s[m_pos].isLetterOrNumber() || m_s[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_tok.type = Token::Ident;
            m_tok.text = m_s.mid(start, m_pos - start);
            return;
        }
        ++m_pos;
        m_tok.text = QString(c);
        switch (c.unicode()) {
        case '(':
            m_tok.type = Token::LParen;
            return;
        case ')':
            m_tok.type = Token::RParen;
            return;
        case ',':
            m_tok.type = Token::Comma;
            return;
        case '.':
            m_tok.type = Token::Dot;
            return;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            m_tok.type = Token::Op;
            return;
        case '<':
        case '>':
            m_tok.type = Token::Op;
            if (m_pos < m_s.size() &&
                (m_s[m_pos] == QLatin1Char('=') || (c == QLatin1Char('<') && m_s[m_pos] == QLatin1Char('>'))))
                m_tok.text += m_s[m_pos++];
            return;
        default:
            error(QStringLiteral("caractere inesperado \"%1\"").arg(c));
        }
    }

    bool isWord(const char *w) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char *o) const { return m_tok.type == Token::Op && m_tok.text == QLatin1String(o); }

    // Depth of the tree built so far, kept per node while parsing.
    int depthOf(const NodePtr &n) const { return m_depths.value(n.get(), 1); }
    NodePtr withDepth(NodePtr n)
    {
        int d = 0;
        for (const NodePtr &a : n->args)
            d = std::max(d, depthOf(a));
        if (d + 1 > kMaxDepth)
            error(QStringLiteral("expressão longa demais (mais de %1 operações encadeadas)").arg(kMaxDepth));
        m_depths.insert(n.get(), d + 1);
        return n;
    }
    // Counts one level of nesting for the lifetime of the guard.
    struct Nest
    {
        Parser &p;
        explicit Nest(Parser &parser) : p(parser)
        {
            if (++p.m_nesting > kMaxNesting)
                p.error(QStringLiteral("expressão aninhada demais (mais de %1 níveis)").arg(kMaxNesting));
        }
        ~Nest() { --p.m_nesting; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;
    };

    NodePtr binary(const QString &op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return withDepth(n);
    }

    NodePtr parseOr()
    {
        NodePtr l = parseAnd();
        while (isWord("or")) {
            advance();
            l = binary(QStringLiteral("or"), l, parseAnd());
        }
        return l;
    }
    NodePtr parseAnd()
    {
        NodePtr l = parseNot();
        while (isWord("and")) {
            advance();
            l = binary(QStringLiteral("and"), l, parseNot());
        }
        return l;
    }
    NodePtr parseNot()
    {
        if (isWord("not")) {
            Nest nest(*this);
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Unary;
            n->name = QStringLiteral("not");
            n->args = {parseNot()};
            return withDepth(n);
        }
        return parseCompare();
    }
    NodePtr parseCompare()
    {
        NodePtr l = parseAdd();
        while (m_tok.type == Token::Op &&
               (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
            QString op = m_tok.text;
            advance();
            l = binary(op, l, parseAdd());
        }
        return l;
    }
    NodePtr parseAdd()
    {
        NodePtr l = parseMul();
        while (isOp("+") || isOp("-")) {
            QString op = m_tok.text;
            advance();
            l = binary(op, l, parseMul());
        }
        return l;
    }
    NodePtr parseMul()
    {
        NodePtr l = parseUnary();
        while (isOp("*") || isOp("/")) {
            QString op = m_tok.text;
            advance();
            l = binary(op, l, parseUnary());
        }
        return l;
    }
    NodePtr parseUnary()
    {
        if (isOp("-")) {
            Nest nest(*this);
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Unary;
            n->name = QStringLiteral("-");
            n->args = {parseUnary()};
            return withDepth(n);
        }
        return parsePrimary();
    }

    static NodePtr fieldNode(const QString &ref)
    {
        auto n = std::make_shared<Node>();
        qsizetype dot = ref.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            static const QStringList vars {QStringLiteral("Page"), QStringLiteral("Pages"), QStringLiteral("Date"),
                                           QStringLiteral("Time"), QStringLiteral("Row")};
            for (const QString &v : vars)
                if (ref.compare(v, Qt::CaseInsensitive) == 0) {
                    n->kind = Node::Kind::Variable;
                    n->name = v;
                    return n;
                }
            n->kind = Node::Kind::Field;
            n->name = ref;
            return n;
        }
        n->kind = Node::Kind::Field;
        n->pipeline = ref.left(dot).trimmed();
        n->name = ref.mid(dot + 1).trimmed();
        return n;
    }

    NodePtr parsePrimary()
    {
        auto n = std::make_shared<Node>();
        switch (m_tok.type) {
        case Token::Number:
            n->value = m_tok.integer && std::abs(m_tok.number) < 1e15 ? QVariant(qlonglong(m_tok.number))
                                                                      : QVariant(m_tok.number);
            advance();
            return n;
        case Token::String:
            n->value = m_tok.text;
            advance();
            return n;
        case Token::Bracket: {
            QString ref = m_tok.text;
            advance();
            return fieldNode(ref);
        }
        case Token::LParen: {
            Nest nest(*this);
            advance();
            NodePtr inner = parseOr();
            if (m_tok.type != Token::RParen) error(QStringLiteral("falta \")\""));
            advance();
            return inner;
        }
        case Token::Ident: {
            QString id = m_tok.text;
            const qsizetype idStart = m_tokStart;
            advance();
            if (id.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                n->value = true;
                return n;
            }
            if (id.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->value = false;
                return n;
            }
            if (m_tok.type == Token::LParen) return parseCall(id, idStart);
            if (m_tok.type == Token::Dot) {
                advance();
                if (m_tok.type != Token::Ident)
                    error(QStringLiteral("falta o nome do campo depois de \"%1.\"").arg(id));
                QString f = m_tok.text;
                advance();
                return fieldNode(id + QLatin1Char('.') + f);
            }
            return fieldNode(id);
        }
        default:
            error(m_tok.type == Token::End ? QStringLiteral("expressão incompleta")
                                           : QStringLiteral("\"%1\" fora de lugar").arg(m_tok.text));
        }
    }

    NodePtr parseCall(const QString &id, qsizetype idStart)
    {
        Nest nest(*this);
        advance(); // (
        std::vector<NodePtr> args;
        if (m_tok.type != Token::RParen) {
            for (;;) {
                args.push_back(parseOr());
                if (m_tok.type == Token::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (m_tok.type != Token::RParen) error(QStringLiteral("falta \")\" em %1(").arg(id));
        advance();
        auto n = std::make_shared<Node>();
        static const QStringList aggs {QStringLiteral("Sum"), QStringLiteral("Count"), QStringLiteral("Avg"),
                                       QStringLiteral("Min"), QStringLiteral("Max")};
        int agg = -1;
        for (int i = 0; i < aggs.size(); ++i)
            if (id.compare(aggs[i], Qt::CaseInsensitive) == 0) agg = i;
        if (agg >= 0) {
            n->kind = Node::Kind::Aggregate;
            n->function = AggregateFunction(agg);
            n->name = aggs[agg];
            // Sum(value, Scope); Count may go without the value: Count(Group).
            size_t scopeIndex = 1;
            if (n->function == AggregateFunction::Count && args.size() == 1) scopeIndex = 0;
            if (args.size() != scopeIndex + 1)
                error(QStringLiteral("%1 pede o valor e o escopo: %1(valor, Report|Page|Group)").arg(aggs[agg]));
            const NodePtr &s = args[scopeIndex];
            QString scope;
            if (s->kind == Node::Kind::Field && s->pipeline.isEmpty())
                scope = s->name;
            else if (s->kind == Node::Kind::Constant)
                scope = s->value.toString();
            if (s->kind == Node::Kind::Field && s->pipeline.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0) {
                n->scope = AggregateScope::Group; // Group.NAME
                n->groupName = s->name;
            } else if (s->kind == Node::Kind::Variable && s->name == QLatin1String("Page")) {
                n->scope = AggregateScope::Page;
            } else if (scope.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0) {
                n->scope = AggregateScope::Report;
            } else if (scope.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
                n->scope = AggregateScope::Page;
            } else if (scope.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0) {
                n->scope = AggregateScope::Group;
            } else {
                error(QStringLiteral("escopo \"%1\" desconhecido; use Report, Page, Group ou Group.NOME").arg(scope));
            }
            if (scopeIndex == 1) n->args = {args[0]};
            return withDepth(n);
        }
        n->kind = Node::Kind::Call;
        n->name = id.toLower();
        n->args = std::move(args);
        n->position = idStart;
        if (!functionArguments(n->name)) {
            m_tokStart = idStart; // the name is at fault, not what follows it
            error(QStringLiteral("função desconhecida %1").arg(id));
        }
        return withDepth(n);
    }

    const QString &m_s;
    qsizetype m_pos = 0;
    qsizetype m_tokStart = 0; // where the current token begins, for error positions
    Token m_tok;
    int m_nesting = 0;
    QHash<const Node *, int> m_depths;
};

// ---------- evaluation ----------------------------------------------------------
bool truthy(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return toNumber(v) != 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        return !s.isEmpty() && s != QLatin1String("N") && s != QLatin1String("F") && s != QLatin1String("0");
    }
    return true;
}

bool isTemporal(const QVariant &v)
{
    int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        for (const char *f : {"dd/MM/yyyy", "dd/MM/yyyy hh:mm:ss", "yyyy-MM-dd", "dd/MM/yy"}) {
            QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid()) return dt;
        }
    }
    return {};
}

QVariant numberResult(double v)
{
    if (std::abs(v) < 9e15 && v == std::floor(v)) return QVariant(qlonglong(v));
    return QVariant(v);
}

QString str(const QVariant &v)
{
    return displayText(v);
}

// A count or a shift typed as any number: huge ones are cut to a size that
// converts to an integer without overflow.
constexpr qint64 kMaxShift = 1000000000;
qint64 clampedInt(const QVariant &v)
{
    double d = toNumber(v);
    if (std::isnan(d)) return 0;
    return qint64(std::clamp(d, double(-kMaxShift) * 1000, double(kMaxShift) * 1000));
}

// Dates out of the calendar's range come back invalid from Qt.
QDate checkedDate(const QDate &d, const QString &function)
{
    if (!d.isValid() || d.year() > 9999 || d.year() < -9999)
        throw ExpressionError(QStringLiteral("%1: data fora do intervalo de datas").arg(function));
    return d;
}

QVariant call(const Node &n, EvalContext &ctx)
{
    auto arg = [&](size_t i) { return i < n.args.size() ? Expression::evaluateNode(*n.args[i], ctx) : QVariant(); };
    const QString &f = n.name;
    const std::optional<FunctionArguments> spec = functionArguments(f);
    if (!spec) throw ExpressionError(QStringLiteral("função desconhecida %1").arg(f));
    if (n.args.size() < size_t(spec->min) || n.args.size() > size_t(spec->max))
        throw ExpressionError(QStringLiteral("%1: número de argumentos errado").arg(n.name));
    if (f == QLatin1String("iif")) return truthy(arg(0)) ? arg(1) : arg(2);
    if (f == QLatin1String("upper")) return str(arg(0)).toUpper();
    if (f == QLatin1String("lower")) return str(arg(0)).toLower();
    if (f == QLatin1String("trim")) return str(arg(0)).trimmed();
    if (f == QLatin1String("length")) return qlonglong(str(arg(0)).size());
    if (f == QLatin1String("copy")) {
        qsizetype start = qMax<qsizetype>(1, clampedInt(arg(1)));
        qsizetype len = n.args.size() > 2 ? qMax<qsizetype>(0, clampedInt(arg(2))) : -1;
        return str(arg(0)).mid(start - 1, len);
    }
    if (f == QLatin1String("left")) return str(arg(0)).left(qMax<qsizetype>(0, clampedInt(arg(1))));
    if (f == QLatin1String("right")) return str(arg(0)).right(qMax<qsizetype>(0, clampedInt(arg(1))));
    if (f == QLatin1String("pos")) return qlonglong(str(arg(1)).indexOf(str(arg(0))) + 1);
    if (f == QLatin1String("replace")) return str(arg(0)).replace(str(arg(1)), str(arg(2)));
    if (f == QLatin1String("str")) return str(arg(0));
    if (f == QLatin1String("format")) return displayText(arg(1), str(arg(0)));
    if (f == QLatin1String("isnull")) {
        QVariant v = arg(0);
        return !v.isValid() || v.isNull();
    }
    if (f == QLatin1String("coalesce")) {
        for (size_t i = 0; i < n.args.size(); ++i) {
            QVariant v = arg(i);
            if (v.isValid() && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty())) return v;
        }
        return {};
    }
    if (f == QLatin1String("round"))
        return numberResult(roundHalfEven(
                toNumber(arg(0)), n.args.size() > 1 ? int(std::clamp<qint64>(clampedInt(arg(1)), -20, 20)) : 0));
    if (f == QLatin1String("abs")) return numberResult(std::abs(toNumber(arg(0))));
    if (f == QLatin1String("int")) return numberResult(std::trunc(toNumber(arg(0))));
    if (f == QLatin1String("today")) return QDate::currentDate();
    if (f == QLatin1String("now")) return QDateTime::currentDateTime();
    if (f == QLatin1String("formatcpf")) return punctuated(arg(0), QStringLiteral("999.999.999-99"));
    if (f == QLatin1String("formatcnpj")) return punctuated(arg(0), QStringLiteral("99.999.999/9999-99"));
    if (f == QLatin1String("formatcep")) return punctuated(arg(0), QStringLiteral("99999-999"));
    if (f == QLatin1String("civilstatus")) return civilStatus(arg(0));
    // Date functions: a null date gives null, not an error, so empty rows print blank.
    QVariant a0 = arg(0);
    if (f == QLatin1String("monthname") && isNumber(a0)) {
        // A month by its number, as a form asks for it (1 to 12).
        const double m = toNumber(a0);
        if (m < 1 || m > 12 || m != std::floor(m))
            throw ExpressionError(QStringLiteral("monthname: %1 não é um mês (1 a 12)").arg(str(a0)));
        return monthNames()[int(m) - 1];
    }
    QDateTime dt = toDateTime(a0);
    if (!dt.isValid()) {
        if (a0.isNull() || !a0.isValid() || (a0.typeId() == QMetaType::QString && a0.toString().trimmed().isEmpty()))
            return {};
        throw ExpressionError(QStringLiteral("%1: \"%2\" não é uma data").arg(f, str(a0)));
    }
    QDate d = dt.date();
    if (f == QLatin1String("todate")) return d;
    if (f == QLatin1String("year")) return qlonglong(d.year());
    if (f == QLatin1String("month")) return qlonglong(d.month());
    if (f == QLatin1String("day")) return qlonglong(d.day());
    if (f == QLatin1String("dayofweek")) return qlonglong(d.dayOfWeek() % 7 + 1); // Sunday = 1
    if (f == QLatin1String("monthname")) return monthNames()[d.month() - 1];
    if (f == QLatin1String("dayname")) return dayNames()[d.dayOfWeek() - 1];
    if (f == QLatin1String("longdate"))
        return QStringLiteral("%1, %2 de %3 de %4")
                .arg(dayNames()[d.dayOfWeek() - 1])
                .arg(d.day())
                .arg(monthNames()[d.month() - 1])
                .arg(d.year());
    if (f == QLatin1String("fulldate")) // as Portuguese writes it in a sentence: "13 de dezembro de 2026"
        return QStringLiteral("%1 de %2 de %3").arg(d.day()).arg(monthNames()[d.month() - 1].toLower()).arg(d.year());
    if (f == QLatin1String("incday")) return checkedDate(d.addDays(clampedInt(arg(1))), f);
    if (f == QLatin1String("incmonth"))
        return checkedDate(d.addMonths(int(std::clamp<qint64>(clampedInt(arg(1)), -kMaxShift, kMaxShift))), f);
    if (f == QLatin1String("daysbetween")) {
        QDateTime other = toDateTime(arg(1));
        if (!other.isValid()) return {};
        return qlonglong(std::abs(d.daysTo(other.date())));
    }
    throw ExpressionError(QStringLiteral("função desconhecida %1").arg(f));
}

} // namespace

std::optional<FunctionArguments> functionArguments(const QString &name)
{
    for (const FunctionSpec &f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return FunctionArguments {f.min, f.max};
    return std::nullopt;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        double x = toNumber(a), y = toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isTemporal(a) || isTemporal(b)) {
        QDateTime x = toDateTime(a), y = toDateTime(b);
        if (x.isValid() && y.isValid()) return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) return int(truthy(a)) - int(truthy(b));
    if (isNumber(a) || isNumber(b)) {
        double x = toNumber(a), y = toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

bool isTrue(const QVariant &v)
{
    return truthy(v);
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Long:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant &v)
{
    if (isNumber(v)) return v.toDouble();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        bool ok = false;
        double d = s.toDouble(&ok);
        if (!ok) d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(s, &ok);
        return ok ? d : 0;
    }
    return 0;
}

double roundHalfEven(double v, int decimals)
{
    // Exact, at the value's shortest decimal form: 2.675 is 2,675, whatever its binary expansion.
    return money::rounded(v, decimals, money::Rounding::HalfEven).value_or(v);
}

void Expression::visit(const NodePtr &n, const std::function<void(Node &)> &f)
{
    if (!n) return;
    f(*n);
    for (const NodePtr &a : n->args)
        visit(a, f);
}

Expression Expression::parse(const QString &text)
{
    Expression e;
    e.m_source = text;
    if (text.trimmed().isEmpty()) throw ExpressionError(QStringLiteral("Expressão vazia"), 0);
    Parser p(text);
    e.m_root = p.parseAll();
    return e;
}

QVariant Expression::evaluate(EvalContext &ctx) const
{
    if (!m_root) return {};
    return evaluateNode(*m_root, ctx);
}

QVariant Expression::evaluateNode(const Node &n, EvalContext &ctx)
{
    switch (n.kind) {
    case Node::Kind::Constant:
        return n.value;
    case Node::Kind::Field:
        return ctx.field(n.pipeline, n.name);
    case Node::Kind::Variable:
        return ctx.variable(n.name);
    case Node::Kind::Aggregate:
        return ctx.aggregate(n);
    case Node::Kind::Call:
        return call(n, ctx);
    case Node::Kind::Unary: {
        QVariant v = evaluateNode(*n.args[0], ctx);
        if (n.name == QLatin1String("not")) return !truthy(v);
        if (v.isNull() || !v.isValid()) return {};
        return numberResult(-toNumber(v));
    }
    case Node::Kind::Binary: {
        const QString &op = n.name;
        if (op == QLatin1String("and"))
            return truthy(evaluateNode(*n.args[0], ctx)) && truthy(evaluateNode(*n.args[1], ctx));
        if (op == QLatin1String("or"))
            return truthy(evaluateNode(*n.args[0], ctx)) || truthy(evaluateNode(*n.args[1], ctx));
        QVariant a = evaluateNode(*n.args[0], ctx), b = evaluateNode(*n.args[1], ctx);
        if (op == QLatin1String("=")) return compareValues(a, b) == 0;
        if (op == QLatin1String("<>")) return compareValues(a, b) != 0;
        if (op == QLatin1String("<")) return compareValues(a, b) < 0;
        if (op == QLatin1String(">")) return compareValues(a, b) > 0;
        if (op == QLatin1String("<=")) return compareValues(a, b) <= 0;
        if (op == QLatin1String(">=")) return compareValues(a, b) >= 0;
        if (op == QLatin1String("+")) {
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) return str(a) + str(b);
            if (isTemporal(a) && isNumber(b)) return checkedDate(toDateTime(a).date().addDays(clampedInt(b)), op);
            if ((a.isNull() || !a.isValid()) && (b.isNull() || !b.isValid())) return {};
            return numberResult(toNumber(a) + toNumber(b));
        }
        if (op == QLatin1String("-")) {
            if (isTemporal(a) && isTemporal(b)) return qlonglong(toDateTime(b).date().daysTo(toDateTime(a).date()));
            if (isTemporal(a) && isNumber(b)) return checkedDate(toDateTime(a).date().addDays(-clampedInt(b)), op);
            return numberResult(toNumber(a) - toNumber(b));
        }
        if (op == QLatin1String("*")) return numberResult(toNumber(a) * toNumber(b));
        if (op == QLatin1String("/")) {
            double d = toNumber(b);
            if (d == 0) return {}; // a division by zero prints blank rather than "inf"
            return numberResult(toNumber(a) / d);
        }
        break;
    }
    }
    return {};
}

// ---------- text templates ------------------------------------------------------
TextTemplate TextTemplate::parse(const QString &text)
{
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // the matching ']' (quotes and nested [field] references allowed inside)
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
                continue;
            }
            if (depth > 0 && (d == QLatin1Char('\'') || d == QLatin1Char('"'))) {
                quote = d;
                continue;
            }
            if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= text.size()) throw ExpressionError(QStringLiteral("Texto \"%1\": falta \"]\"").arg(text), i);
        if (!literal.isEmpty()) {
            t.m_segments.push_back({literal, {}, false});
            literal.clear();
        }
        Segment s;
        s.isExpr = true;
        s.offset = i + 1;
        try {
            s.expr = Expression::parse(text.mid(i + 1, j - i - 1));
        } catch (const ExpressionError &e) {
            // The position within the whole text, for the designer's check.
            throw ExpressionError(e.message(), e.position() >= 0 ? i + 1 + e.position() : i);
        }
        t.m_segments.push_back(std::move(s));
        i = j + 1;
    }
    if (!literal.isEmpty()) t.m_segments.push_back({literal, {}, false});
    return t;
}

QString TextTemplate::evaluate(EvalContext &ctx, const QString &format) const
{
    QString out;
    for (const Segment &s : m_segments)
        out += s.isExpr ? displayText(s.expr.evaluate(ctx), format) : s.literal;
    return out;
}

bool TextTemplate::isConstant() const
{
    for (const Segment &s : m_segments)
        if (s.isExpr) return false;
    return true;
}

// ---------- display formats -----------------------------------------------------
QString formatNumber(const QString &format, double v)
{
    // Sections: positive;negative;zero
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : format) {
            if (!quote.isNull()) {
                cur += c;
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                cur += c;
                continue;
            }
            if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
                continue;
            }
            cur += c;
        }
        sections << cur;
    }
    QString sec = sections[0];
    bool sign = v < 0;
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        sec = sections[1];
        sign = false;
    }
    if (v == 0 && sections.size() > 2 && !sections[2].isEmpty()) sec = sections[2];
    // Prefix, number pattern, suffix; quoted text is literal.
    QString prefix, pattern, suffix;
    bool percent = false;
    int stage = 0;
    QChar quote;
    for (QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                continue;
            }
            (stage == 0 ? prefix : suffix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            if (stage == 1) stage = 2;
            continue;
        }
        bool pat = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (pat && stage < 2) {
            stage = 1;
            pattern += c;
            continue;
        }
        if (c == QLatin1Char('%')) percent = true;
        if (stage == 1) stage = 2;
        (stage == 0 ? prefix : suffix) += c;
    }
    if (pattern.isEmpty()) return prefix + suffix;
    qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    QString intPat = dot < 0 ? pattern : pattern.left(dot);
    QString decPat = dot < 0 ? QString() : pattern.mid(dot + 1);
    bool thousands = intPat.contains(QLatin1Char(','));
    int maxDec = int(decPat.count(QLatin1Char('0')) + decPat.count(QLatin1Char('#')));
    int minDec = int(decPat.count(QLatin1Char('0')));
    int minInt = int(intPat.count(QLatin1Char('0')));
    // Shown numbers round half away from zero, exactly, from the value's shortest decimal form.
    QString digits;
    auto decimal = money::decimalOf(std::abs(v));
    if (decimal && percent) decimal->exponent += 2;
    const auto scaled = decimal ? money::toScaled(*decimal, maxDec, money::Rounding::HalfAwayFromZero) : std::nullopt;
    if (scaled) {
        digits = QString::number(*scaled);
        if (maxDec > 0) {
            if (digits.size() <= maxDec) digits.prepend(QString(maxDec - digits.size() + 1, QLatin1Char('0')));
            digits.insert(digits.size() - maxDec, QLatin1Char('.'));
        }
    } else {
        digits = QString::number(std::abs(percent ? v * 100 : v), 'f', maxDec);
    }
    QString ip = digits, dp;
    if (maxDec > 0) {
        ip = digits.section(QLatin1Char('.'), 0, 0);
        dp = digits.section(QLatin1Char('.'), 1, 1);
        while (dp.size() > minDec && dp.endsWith(QLatin1Char('0')))
            dp.chop(1);
    }
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        QString g;
        int count = 0;
        for (qsizetype i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            if (++count % 3 == 0 && i > 0) g.prepend(QLatin1Char('.'));
        }
        ip = g;
    }
    QString num = ip;
    if (!dp.isEmpty()) num += QLatin1Char(',') + dp;
    if (num.isEmpty()) num = QStringLiteral("0");
    bool allZero = true;
    for (QChar c : num)
        if (c.isDigit() && c != QLatin1Char('0')) allZero = false;
    if (sign && !allZero) num.prepend(QLatin1Char('-'));
    return prefix + num + suffix;
}

QString formatDateTime(const QString &format, const QDateTime &dt)
{
    // d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss; "mm" right after an hour means minutes.
    static const QStringList shortDays {QStringLiteral("Seg"), QStringLiteral("Ter"), QStringLiteral("Qua"),
                                        QStringLiteral("Qui"), QStringLiteral("Sex"), QStringLiteral("Sáb"),
                                        QStringLiteral("Dom")};
    QString out;
    QDate d = dt.date();
    QTime t = dt.time();
    if (!d.isValid()) return out; // names of days and months exist only for real dates
    bool afterHour = false;
    qsizetype i = 0;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < format.size()) {
        QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = format.indexOf(c, i + 1);
            if (end < 0) end = format.size();
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'd':
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += two(d.day());
            else if (run == 3)
                out += shortDays[d.dayOfWeek() - 1];
            else
                out += dayNames()[d.dayOfWeek() - 1];
            afterHour = false;
            break;
        case 'm':
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(t.minute()) : two(t.minute());
            else if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += two(d.month());
            else if (run == 3)
                out += monthNames()[d.month() - 1].left(3);
            else
                out += monthNames()[d.month() - 1];
            afterHour = false;
            break;
        case 'y':
            out += run <= 2 ? two(d.year() % 100) : QString::number(d.year());
            afterHour = false;
            break;
        case 'h':
            out += run == 1 ? QString::number(t.hour()) : two(t.hour());
            afterHour = true;
            break;
        case 'n':
            out += run == 1 ? QString::number(t.minute()) : two(t.minute());
            afterHour = false;
            break;
        case 's':
            out += run == 1 ? QString::number(t.second()) : two(t.second());
            afterHour = false;
            break;
        default:
            out += format.mid(i, run);
            if (c != QLatin1Char(':')) afterHour = false;
            break;
        }
        i += run;
    }
    return out;
}

FormatKind formatKind(const QString &format)
{
    bool date = false;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) return FormatKind::Number;
        switch (c.toLower().unicode()) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 'n':
        case 's':
            date = true;
            break;
        default:
            break;
        }
    }
    return date ? FormatKind::Date : FormatKind::Other;
}

QString displayText(const QVariant &v, const QString &format)
{
    if (!v.isValid() || v.isNull()) return {};
    int t = v.typeId();
    // One format per element: a number format leaves dates alone and a date format numbers.
    const FormatKind kind = format.isEmpty() ? FormatKind::Other : formatKind(format);
    if (t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime) {
        QDateTime dt = t == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), v.toTime()) : toDateTime(v);
        if (!dt.isValid()) return {};
        if (!format.isEmpty() && kind != FormatKind::Number) return formatDateTime(format, dt);
        if (t == QMetaType::QDate) return dt.toString(QStringLiteral("dd/MM/yyyy"));
        if (t == QMetaType::QTime) return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    if (isNumber(v)) {
        if (!format.isEmpty() && kind != FormatKind::Date) return formatNumber(format, v.toDouble());
        if (t == QMetaType::Double || t == QMetaType::Float) {
            QString s = QString::number(v.toDouble(), 'g', 15);
            if (s.contains(QLatin1Char('e'))) s = QString::number(v.toDouble(), 'f', 4);
            return s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        return v.toString();
    }
    if (t == QMetaType::Bool) return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    if (t == QMetaType::QString && !format.isEmpty()) {
        // A number kept as text still takes a number format.
        bool ok = false;
        double d = v.toString().trimmed().toDouble(&ok);
        if (ok && kind == FormatKind::Number) return formatNumber(format, d);
    }
    return v.toString();
}

} // namespace report
