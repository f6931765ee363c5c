#pragma once
// Expressions inside [brackets] of text elements, group expressions, and the
// display formats. Values are QVariants: double/qlonglong, QString, QDate,
// QDateTime, QTime, bool; a null QVariant is "no value".
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace report {

class ExpressionError : public std::runtime_error
{
public:
    explicit ExpressionError(const QString &m, qsizetype position = -1)
        : std::runtime_error(m.toStdString()), m_message(m), m_position(position)
    { }
    QString message() const { return m_message; }
    // Where in the parsed text the fault lies (0-based), -1 when not known.
    qsizetype position() const { return m_position; }

private:
    QString m_message;
    qsizetype m_position = -1;
};

enum class AggregateFunction { Sum, Count, Avg, Min, Max };
enum class AggregateScope { Report, Page, Group };

struct Node
{
    enum class Kind { Constant, Field, Variable, Unary, Binary, Call, Aggregate } kind = Kind::Constant;
    QVariant value; // Constant
    QString pipeline, name; // Field (pipeline may be empty), Variable, Call (name), Binary/Unary (operator)
    std::vector<std::shared_ptr<Node>> args;
    // Aggregate
    AggregateFunction function = AggregateFunction::Sum;
    AggregateScope scope = AggregateScope::Report;
    QString groupName; // Group scope: the group named, or empty for the innermost one of the band
    int aggregateId = -1; // given by the engine when it prepares a run
    qsizetype position = -1; // Call: where its name begins in the parsed text
};
using NodePtr = std::shared_ptr<Node>;

// How many arguments a function of the engine takes; nothing for a name it
// does not know. Totals (Sum, Count...) are checked by the parser itself.
struct FunctionArguments
{
    int min = 0, max = 0;
};
std::optional<FunctionArguments> functionArguments(const QString &name);

class EvalContext
{
public:
    virtual ~EvalContext() = default;
    virtual QVariant field(const QString &pipeline, const QString &name) = 0;
    // Page, Pages, Date, Time, Row; an unknown name throws.
    virtual QVariant variable(const QString &name) = 0;
    virtual QVariant aggregate(const Node &node) = 0;
};

class Expression
{
public:
    Expression() = default;
    static Expression parse(const QString &text); // throws ExpressionError
    QVariant evaluate(EvalContext &ctx) const;
    const NodePtr &root() const { return m_root; }
    bool isEmpty() const { return !m_root; }
    QString source() const { return m_source; }
    // Walks every node, e.g. to number the aggregates or list the fields used.
    static void visit(const NodePtr &n, const std::function<void(Node &)> &f);
    static QVariant evaluateNode(const Node &n, EvalContext &ctx);

private:
    NodePtr m_root;
    QString m_source;
};

// Literal text mixed with [expressions]: "Página [Page] de [Pages]".
class TextTemplate
{
public:
    struct Segment
    {
        QString literal;
        Expression expr;
        bool isExpr = false;
        qsizetype offset = 0; // expression: where it begins in the whole text
    };
    static TextTemplate parse(const QString &text); // throws ExpressionError
    // Values of expressions go through `format` (when not empty) or the default display.
    QString evaluate(EvalContext &ctx, const QString &format) const;
    const std::vector<Segment> &segments() const { return m_segments; }
    std::vector<Segment> &segments() { return m_segments; }
    bool isConstant() const;

private:
    std::vector<Segment> m_segments;
};

// What a display format is for: "###,##0.00" numbers, "dd/mm/yyyy" dates.
enum class FormatKind { Number, Date, Other };
FormatKind formatKind(const QString &format);
// Display of a value: with a format ("###,##0.00", "dd/mm/yyyy") or the default
// (dates dd/MM/yyyy, numbers with the pt-BR decimal comma). A number format
// applies to numbers only and a date format to dates only; the other kind
// keeps its default display.
QString displayText(const QVariant &v, const QString &format = {});
// Number format with pt-BR separators: formatNumber("###,##0.00", 1234.56) == "1.234,56".
// The value is taken at its shortest decimal form and rounded half away from
// zero, as shown money is (2.675 shows 2,68).
QString formatNumber(const QString &format, double v);
QString formatDateTime(const QString &format, const QDateTime &dt);
// v at `decimals` places, half to even, exact at v's shortest decimal form.
double roundHalfEven(double v, int decimals);
bool isNumber(const QVariant &v);
// The truth of a condition: false for null, 0, "", "N", "F", "0".
bool isTrue(const QVariant &v);
double toNumber(const QVariant &v);
int compareValues(const QVariant &a, const QVariant &b);

} // namespace report
