// Expressions and display formats, evaluated against a small table of values.
#include "reportengine/Expression.h"

#include <QDateTime>
#include <QHash>
#include <gtest/gtest.h>

using namespace report;

namespace {

class MapContext : public EvalContext
{
public:
    QHash<QString, QVariant> fields;
    QVariant field(const QString &pipeline, const QString &name) override
    {
        QString key = pipeline + QLatin1Char('.') + name;
        if (!fields.contains(key)) throw ExpressionError(QStringLiteral("Campo \"%1\" não existe").arg(key));
        return fields.value(key);
    }
    QVariant variable(const QString &name) override
    {
        if (name == QLatin1String("Page")) return 3;
        if (name == QLatin1String("Date")) return QDate(2026, 12, 9);
        throw ExpressionError(name);
    }
    QVariant aggregate(const Node &) override { return 0; }
};

QString eval(MapContext &ctx, const QString &text)
{
    return TextTemplate::parse(text).evaluate(ctx, {});
}

} // namespace

TEST(Format, NumbersUseBrazilianSeparators)
{
    struct Case
    {
        const char *format;
        double value;
        const char *expected;
    };
    const Case cases[] = {
            {"###,##0.00", 1234.56, "1.234,56"},
            {"###,##0.00", 0, "0,00"},
            {"###,##0.00", -1234.5, "-1.234,50"},
            {"###,##0.00", 1234567.891, "1.234.567,89"},
            {"#,##0", 1234567, "1.234.567"},
            {"0.00", 0.5, "0,50"},
            {"000", 7, "007"},
            {"R$ ###,##0.00", 5, "R$ 5,00"},
            {"0.00;(0.00)", -3, "(3,00)"},
            {"0.00;(0.00);'zero'", 0, "zero"},
            {"0.##", 2.5, "2,5"},
            {"0%", 0.25, "25%"},
            {"###,##0.00", -0.001, "0,00"},
            // shown money: half away from zero from the decimal form, whatever the binary one
            {"###,##0.00", 34.875, "34,88"},
            {"###,##0.00", 2.675, "2,68"},
            {"###,##0.00", 10.045, "10,05"},
            {"###,##0.00", 1000.005, "1.000,01"},
            {"###,##0.00", 2.665, "2,67"},
            {"###,##0.00", -2.675, "-2,68"},
            {"###,##0.00", -1000.005, "-1.000,01"},
            {"R$ ###,##0.00", 1096.0127, "R$ 1.096,01"},
            {"0.00;(0.00)", -10.045, "(10,05)"},
            {"0.0%", 0.01005, "1,0%"},
            {"0.00%", 0.00125, "0,13%"},
            {"0", 0.5, "1"},
            {"0", -0.5, "-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(QString::fromLatin1(c.format), c.value), QString::fromUtf8(c.expected))
                << c.format << " " << c.value;
}

TEST(Format, DatesAndDefaults)
{
    QDateTime dt(QDate(2026, 12, 9), QTime(14, 5, 7));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), dt), QStringLiteral("09/12/2026"));
    EXPECT_EQ(formatDateTime(QStringLiteral("d/m/yy hh:mm:ss"), dt), QStringLiteral("9/12/26 14:05:07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"), dt),
              QStringLiteral("Quarta-Feira, 9 de Dezembro de 2026"));
    EXPECT_EQ(displayText(QDate(2026, 1, 5)), QStringLiteral("05/01/2026"));
    EXPECT_EQ(displayText(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(displayText(QVariant()), QString());
    EXPECT_EQ(displayText(QStringLiteral("1234.5"), QStringLiteral("###,##0.00")), QStringLiteral("1.234,50"));
    EXPECT_EQ(roundHalfEven(2.665, 2), 2.66);
    EXPECT_EQ(roundHalfEven(2.675, 2), 2.68);
    EXPECT_EQ(roundHalfEven(0.00005, 4), 0.0);
}

TEST(Expression, FieldsFunctionsAndOperators)
{
    MapContext ctx;
    ctx.fields = {{QStringLiteral("CLIENTES.NOME"), QStringLiteral("Maria da Silva")},
                  {QStringLiteral("CLIENTES.VALOR"), 1234.56},
                  {QStringLiteral("CLIENTES.QTD"), 3},
                  {QStringLiteral("CLIENTES.NASC"), QDate(1980, 2, 29)},
                  {QStringLiteral("CLIENTES.PAGO"), QStringLiteral("N")},
                  {QStringLiteral("CLIENTES.VAZIO"), QVariant()}};
    struct Case
    {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
            {"Cliente: [CLIENTES.NOME]", "Cliente: Maria da Silva"},
            {"[Upper(CLIENTES.NOME)]", "MARIA DA SILVA"},
            {"[Lower([CLIENTES.NOME])]", "maria da silva"},
            {"[Copy(CLIENTES.NOME, 1, 5)]|[Length(CLIENTES.NOME)]", "Maria|14"},
            {"[Left(CLIENTES.NOME, 3)][Right(CLIENTES.NOME, 3)]", "Marlva"},
            {"[Trim('  x  ')]-[Replace(CLIENTES.NOME, ' ', '_')]", "x-Maria_da_Silva"},
            {"[Format('###,##0.00', CLIENTES.VALOR)]", "1.234,56"},
            {"[Format('###,##0.00', CLIENTES.VALOR * CLIENTES.QTD)]", "3.703,68"},
            {"[IIF(CLIENTES.PAGO = 'S', 'Pago', 'Em aberto')]", "Em aberto"},
            {"[IIF(CLIENTES.QTD >= 3 and not (CLIENTES.QTD > 5), 'ok', 'não')]", "ok"},
            {"[IIF(IsNull(CLIENTES.VAZIO), '-', 'x')]", "-"},
            {"[Coalesce(CLIENTES.VAZIO, 'nada')]", "nada"},
            {"[Day(CLIENTES.NASC)]/[Month(CLIENTES.NASC)]/[Year(CLIENTES.NASC)]", "29/2/1980"},
            {"[MonthName(CLIENTES.NASC)] [DayName(CLIENTES.NASC)]", "Fevereiro Sexta-Feira"},
            {"[IncMonth(CLIENTES.NASC, 12)]", "28/02/1981"},
            {"[LongDate(ToDate('09/12/2026'))]", "Quarta-Feira, 9 de Dezembro de 2026"},
            {"[Format('dd/mm/yyyy', IncDay(CLIENTES.NASC, 1))]", "01/03/1980"},
            {"[DaysBetween(ToDate('01/01/2026'), ToDate('01/03/2026'))]", "59"},
            {"[1 + 2 * 3] [(1 + 2) * 3] [-CLIENTES.QTD] [10 / 4]", "7 9 -3 2,5"},
            {"[CLIENTES.QTD / 0]|", "|"},
            {"['a' + 'b' + CLIENTES.QTD]", "ab3"},
            {"[Round(2.5)] [Round(3.5)] [Int(7.9)] [Abs(-2)]", "2 4 7 2"},
            {"Página [Page]", "Página 3"},
            {"[Day(CLIENTES.VAZIO)]|", "|"},
            {"['it''s']", "it's"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(ctx, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// Dates in a sentence, document numbers with their punctuation and the
// civil status in words, as the receipt and the client sheet print them.
TEST(Expression, SentenceDatesDocumentsAndCivilStatus)
{
    MapContext ctx;
    ctx.fields = {{QStringLiteral("P.CPF"), QStringLiteral("12345678909")},
                  {QStringLiteral("P.CNPJ"), QStringLiteral("12345678000195")},
                  {QStringLiteral("P.CEP"), QStringLiteral("01310100")},
                  {QStringLiteral("P.CIVIL"), QStringLiteral("OU")},
                  {QStringLiteral("P.DATA"), QDate(2026, 12, 13)},
                  {QStringLiteral("P.VAZIO"), QVariant()}};
    struct Case
    {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
            {"[FullDate(P.DATA)]", "13 de dezembro de 2026"},
            {"[FullDate(ToDate('01/03/2026'))]", "1 de março de 2026"},
            {"[FullDate(P.VAZIO)]|", "|"},
            {"[FormatCPF(P.CPF)]", "123.456.789-09"},
            {"[FormatCPF('123.456.789-09')]", "123.456.789-09"},
            {"[FormatCPF('1234567890')]", "1234567890"}, // ten digits: as typed
            {"[FormatCPF('ISENTO')]", "ISENTO"},
            {"[FormatCPF(P.VAZIO)]|", "|"},
            {"[FormatCNPJ(P.CNPJ)]", "12.345.678/0001-95"},
            {"[FormatCNPJ(P.CPF)]", "12345678909"},
            {"[FormatCEP(P.CEP)]", "01310-100"},
            {"[FormatCEP(' 01310-100 ')]", "01310-100"},
            {"[CivilStatus(P.CIVIL)]", "Outros"},
            {"[CivilStatus('CA')] [CivilStatus('so')] [CivilStatus('DI')]", "Casado Solteiro Divorciado"},
            {"[CivilStatus('XX')]", "XX"},
            {"[CivilStatus(P.VAZIO)]|", "|"},
            {"[MonthName(2)] [MonthName(12)]", "Fevereiro Dezembro"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(ctx, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    for (const char *bad : {"[MonthName(13)]", "[MonthName(0)]", "[MonthName(2.5)]"})
        EXPECT_THROW(eval(ctx, QString::fromUtf8(bad)), ExpressionError) << bad;
}

TEST(Expression, MistakesAreReportedNotCrashed)
{
    MapContext ctx;
    const char *bad[] = {"[Foo(1)]",
                         "[1 +]",
                         "[(1]",
                         "[Sum(CLIENTES.VALOR)]",
                         "[Sum(CLIENTES.VALOR, Semana)]",
                         "[CLIENTES.NOME",
                         "['sem fim]",
                         "[IIF(1, 2)]",
                         "[Day('abc')]",
                         "[CLIENTES.NAOEXISTE]",
                         "[]",
                         "[1 # 2]"};
    for (const char *b : bad) {
        EXPECT_THROW(
                {
                    TextTemplate t = TextTemplate::parse(QString::fromUtf8(b));
                    t.evaluate(ctx, {});
                },
                ExpressionError)
                << b;
    }
}

TEST(Expression, AggregateScopesAreParsed)
{
    struct Case
    {
        const char *text;
        AggregateFunction f;
        AggregateScope scope;
        const char *group;
    };
    const Case cases[] = {
            {"Sum(X.V, Report)", AggregateFunction::Sum, AggregateScope::Report, ""},
            {"Count(Page)", AggregateFunction::Count, AggregateScope::Page, ""},
            {"Avg([X.V], Group)", AggregateFunction::Avg, AggregateScope::Group, ""},
            {"Max(X.V, Group.PorCidade)", AggregateFunction::Max, AggregateScope::Group, "PorCidade"},
            {"min(X.V, 'page')", AggregateFunction::Min, AggregateScope::Page, ""},
    };
    for (const Case &c : cases) {
        Expression e = Expression::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(e.root()->kind, Node::Kind::Aggregate) << c.text;
        EXPECT_EQ(e.root()->function, c.f) << c.text;
        EXPECT_EQ(e.root()->scope, c.scope) << c.text;
        EXPECT_EQ(e.root()->groupName, QString::fromLatin1(c.group)) << c.text;
    }
}

// Any typed text is either a template or an ExpressionError; evaluating one
// that parses gives a value or an ExpressionError. Never a crash.
TEST(Expression, RandomTextNeverCrashesTheParserOrTheEvaluator)
{
    MapContext ctx;
    ctx.fields = {{QStringLiteral("A.B"), 3}, {QStringLiteral("A.S"), QStringLiteral("x")}};
    const QString pieces[] = {
            QStringLiteral("["),      QStringLiteral("]"),      QStringLiteral("("),      QStringLiteral(")"),
            QStringLiteral("'"),      QStringLiteral("\""),     QStringLiteral(","),      QStringLiteral("A.B"),
            QStringLiteral("A.S"),    QStringLiteral("+"),      QStringLiteral("-"),      QStringLiteral("*"),
            QStringLiteral("/"),      QStringLiteral("<>"),     QStringLiteral("IIF"),    QStringLiteral("Copy"),
            QStringLiteral("Format"), QStringLiteral("Sum"),    QStringLiteral("Report"), QStringLiteral("1"),
            QStringLiteral("2.5"),    QStringLiteral(" "),      QStringLiteral("and"),    QStringLiteral("not"),
            QStringLiteral("Day"),    QStringLiteral("Página"), QStringLiteral("."),      QStringLiteral("Page")};
    quint32 seed = 777;
    auto rnd = [&seed](quint32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        for (quint32 k = 0, n = 1 + rnd(12); k < n; ++k)
            text += pieces[rnd(std::size(pieces))];
        try {
            TextTemplate t = TextTemplate::parse(text);
            ++parsed;
            t.evaluate(ctx, rnd(2) ? QStringLiteral("###,##0.00") : QString());
        } catch (const ExpressionError &) { }
    }
    EXPECT_GT(parsed, 100);
}

// Depth and size limits stop hostile expressions with a message; expressions
// of real reports, even long ones, stay well inside them.
TEST(Expression, LimitsRefuseHostileExpressionsAndKeepRealOnes)
{
    MapContext ctx;
    struct Refused
    {
        const char *what;
        QString text;
        QString expected;
    };
    const std::vector<Refused> refused {
            {"5,000 nested parentheses",
             QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')')),
             QStringLiteral("aninhada demais")},
            {"300,000 minus signs", QString(300000, QLatin1Char('-')) + QStringLiteral("1"),
             QStringLiteral("aninhada demais")},
            {"300,000 nots", QStringLiteral("not ").repeated(300000) + QStringLiteral("1"),
             QStringLiteral("aninhada demais")},
            {"5,000 nested calls",
             QStringLiteral("Abs(").repeated(5000) + QStringLiteral("1") + QString(5000, QLatin1Char(')')),
             QStringLiteral("aninhada demais")},
            {"a sum of 50,000 terms", QStringLiteral("1") + QStringLiteral("+1").repeated(49999),
             QStringLiteral("longa demais")},
            {"a product of 50,000 factors", QStringLiteral("2") + QStringLiteral("*1").repeated(49999),
             QStringLiteral("longa demais")},
    };
    for (const Refused &c : refused) {
        try {
            Expression::parse(c.text);
            ADD_FAILURE() << c.what << ": parsed";
        } catch (const ExpressionError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.what();
        }
    }
    EXPECT_EQ(Expression::parse(QString(150, QLatin1Char('(')) + QStringLiteral("7") + QString(150, QLatin1Char(')')))
                      .evaluate(ctx)
                      .toLongLong(),
              7);
    EXPECT_EQ(Expression::parse(QStringLiteral("1") + QStringLiteral("+1").repeated(299)).evaluate(ctx).toLongLong(),
              300);
    EXPECT_EQ(Expression::parse(QString(150, QLatin1Char('-')) + QStringLiteral("4")).evaluate(ctx).toLongLong(), 4);
}

// Dates pushed out of the calendar give an error, not a name looked up at
// month 0; counts typed as huge numbers do not overflow.
TEST(Expression, DatesOutOfRangeAndHugeCountsGiveErrorsOrSaneValues)
{
    MapContext ctx;
    for (const char *text :
         {"[Format('mmmm', IncDay(Date, 1000000000000))]", "[Format('dddd', IncDay(Date, 1000000000000))]",
          "[MonthName(IncDay(Date, -9999999999999999999999999999999999999999))]",
          "[IncMonth(Date, 9999999999999999999999999999999999999999)]",
          "[Date + 9999999999999999999999999999999999999999]", "[Date - 9999999999999999999999999999999999999999]",
          "[IncDay(Date, 3000000)]"}) {
        try {
            QString out = eval(ctx, QString::fromLatin1(text));
            ADD_FAILURE() << text << " gave " << out.toStdString();
        } catch (const ExpressionError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("fora do intervalo"))) << text << ": " << e.what();
        }
    }
    EXPECT_EQ(eval(ctx, QStringLiteral("[Format('dddd, d \"de\" mmmm', IncDay(Date, 100))]")),
              QStringLiteral("Sexta-Feira, 19 de Março"));
    EXPECT_EQ(eval(ctx, QStringLiteral("[Copy('abcdef', 2, 9999999999999999999999999999999999999999)]")),
              QStringLiteral("bcdef"));
    EXPECT_EQ(eval(ctx, QStringLiteral("[Left('abc', 9999999999999999999999999999999999999999)][Right('abc', "
                                       "-9999999999999999999999999999999999999999)]")),
              QStringLiteral("abc"));
    EXPECT_EQ(eval(ctx, QStringLiteral("[Round(2.5, 9999999999999999999999999999999999999999)]")),
              QStringLiteral("2,5"));
    EXPECT_EQ(displayText(QDate()), QString());
    EXPECT_EQ(formatDateTime(QStringLiteral("dddd mmmm"), QDateTime()), QString());
}

// One display format per element: a number format leaves dates alone and a
// date format leaves numbers alone, so "Dia [DATA] total [VALOR]" reads right.
TEST(Format, NumberFormatsForNumbersAndDateFormatsForDates)
{
    struct Case
    {
        QVariant value;
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
            {QDate(2026, 3, 5), "###,##0.00", "05/03/2026"},
            {1234.5, "###,##0.00", "1.234,50"},
            {QStringLiteral("1234.5"), "###,##0.00", "1.234,50"}, // a number kept as text
            {QDate(2026, 3, 5), "dd/mm/yyyy", "05/03/2026"},
            {QDate(2026, 3, 5), "d 'de' mmmm", "5 de Março"},
            {1234.5, "dd/mm/yyyy", "1234,5"},
            {qlonglong(7), "dd/mm/yyyy", "7"},
            {QStringLiteral("1234.5"), "dd/mm/yyyy", "1234.5"},
            {QDateTime(QDate(2026, 3, 5), QTime(8, 30)), "R$ ###,##0.00", "05/03/2026 08:30:00"},
            {99.9, "R$ ###,##0.00", "R$ 99,90"},
            {99.9, "0 'dias'", "100 dias"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(displayText(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
                << c.format << " " << c.value.toString().toStdString();
    MapContext ctx;
    ctx.fields = {{QStringLiteral("C.DATA"), QDate(2026, 3, 5)}, {QStringLiteral("C.VALOR"), 1234.5}};
    EXPECT_EQ(TextTemplate::parse(QStringLiteral("Dia [C.DATA] total [C.VALOR]"))
                      .evaluate(ctx, QStringLiteral("###,##0.00")),
              QStringLiteral("Dia 05/03/2026 total 1.234,50"));
    EXPECT_EQ(TextTemplate::parse(QStringLiteral("Dia [C.DATA] total [C.VALOR]"))
                      .evaluate(ctx, QStringLiteral("dd/mm/yy")),
              QStringLiteral("Dia 05/03/26 total 1234,5"));
}
