// A mutation fuzzer for the template reader, the expression parser and the
// engine behind them: damaged copies of the shipped templates and of typed
// expressions must end in a template, a TemplateError/RunError/ExpressionError
// or a report, never in a crash or a hang. Not a test: run by
// scripts/fuzz-reports for a bounded time.
//   reportengine_fuzz SECONDS [SEED] [CRASH_DIR] [SEED_FILES...]
// Prints the number of runs; an input that crashes or hangs is written to
// CRASH_DIR (default: the current folder) before the process dies.
#include "reportengine/Engine.h"
#include "reportengine/Expression.h"
#include "reportengine/TemplateFile.h"

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace report;

namespace {

// What the signal handlers write out: the input being tried.
char g_crashFile[4096];
// g_current is set before each run, so a handler finds the exact bytes under test when a fatal
// signal arrives.
QByteArray g_current;

// Writes the current input with raw open and write, prints a note on stderr, then restores the
// default action and raises the same signal. The process therefore still dies with the original
// signal.
void dumpAndDie(int sig)
{
    // Opens with mode 0644 and O_TRUNC, so a later crash under the same seed overwrites the
    // earlier file.
    int fd = ::open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, g_current.constData(), size_t(g_current.size()));
        (void)ignored;
        ::close(fd);
    }
    // sizeof msg - 1 leaves out the terminating zero.
    const char msg[] = "\nCRASH: input written to the crash file\n";
    ssize_t ignored = ::write(2, msg, sizeof msg - 1);
    (void)ignored;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installHandlers()
{
    static char altStack[1 << 16]; // a stack overflow needs a stack of its own to report
    // Uses the static 64 KiB buffer as the alternate signal stack. Being static, it exists before
    // any signal and needs no allocation.
    stack_t ss {};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa
    { };
    // One handler serves all six signals. SIGALRM is the hang case, raised by the alarm the main
    // loop sets.
    sa.sa_handler = dumpAndDie;
    // SA_ONSTACK runs the handler on the alternate stack. Without SA_RESETHAND the action stays
    // installed, so dumpAndDie resets it itself before raising.
    sa.sa_flags = SA_ONSTACK;
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM})
        ::sigaction(s, &sa, nullptr);
}

// Fragments the mutator inserts: template markup, attribute names, expression syntax, functions
// and extreme numbers. Damaged inputs built from them still reach deep into the reader and the
// engine instead of failing at the first byte.
const char *const kTokens[] = {"<",
                               ">",
                               "/>",
                               "</",
                               "=\"",
                               "\"",
                               "'",
                               "[",
                               "]",
                               "(",
                               ")",
                               ",",
                               ".",
                               "+",
                               "-",
                               "*",
                               "/",
                               "<>",
                               " and ",
                               " not ",
                               "<data pipeline=\"C\">",
                               "</data>",
                               "<detail>",
                               "</detail>",
                               "<group name=\"G\" expression=\"[C.A]\">",
                               "</group>",
                               "<text>",
                               "</text>",
                               "<rect/>",
                               "<line/>",
                               "<image/>",
                               "<title/>",
                               "<summary/>",
                               "<pageHeader/>",
                               "<pageFooter/>",
                               "<columnHeader/>",
                               "<groupHeader/>",
                               "<groupFooter/>",
                               " height=\"",
                               " width=\"",
                               " x=\"",
                               " y=\"",
                               " columns=\"",
                               " name=\"",
                               " visibleWhen=\"",
                               " format=\"",
                               " masterFields=\"C\"",
                               " detailFields=\"C\"",
                               " canGrow=\"true\"",
                               " canShrink=\"true\"",
                               " keepTogether=\"true\"",
                               " startNewPage=\"true\"",
                               " repeatHeader=\"true\"",
                               " fontSize=\"",
                               "1e300",
                               "-1",
                               "0",
                               "99999999999999999999",
                               "nan",
                               "inf",
                               "[C.A]",
                               "[C.B]",
                               "[C.D]",
                               "[Page]",
                               "[Pages]",
                               "[Date]",
                               "Sum(C.A, Group)",
                               "Sum(C.A, Report)",
                               "Count(Page)",
                               "IIF(",
                               "Format('mmmm', ",
                               "Format('###,##0.00', ",
                               "IncDay(Date, 1000000000000)",
                               "IncMonth(",
                               "Copy(",
                               "MonthName(",
                               "DayName(",
                               "ToDate('31/02/2026')",
                               "###,##0.00",
                               "dd/mm/yyyy",
                               "dddd",
                               "formatVersion=\"1\"",
                               "formatVersion=\"2\"",
                               "formatVersion=\"3\"",
                               "<band type=\"detail\">",
                               "</band>",
                               "&amp;",
                               "&#0;",
                               "\xc3\xa7",
                               "\xff\xfe"};

class Mutator
{
public:
    explicit Mutator(quint32 seed) : m_rng(seed) { }
    // Returns a number in [0, n), or 0 when n is 0, so callers never take a modulo by zero. For
    // example, below(9) picks one of the nine edits.
    quint32 below(quint32 n) { return n ? m_rng() % n : 0; }

    // Applies between 1 and 6 random edits to a copy of the input. Each edit takes a position from
    // 0 up to the size inclusive, so insertions can land at the end.
    QByteArray mutate(QByteArray in, const QList<QByteArray> &corpus)
    {
        const int edits = 1 + int(below(6));
        for (int k = 0; k < edits; ++k) {
            const qsizetype at = in.isEmpty() ? 0 : qsizetype(below(quint32(in.size() + 1)));
            switch (below(9)) {
            case 0: // change a byte
                // at may equal the size, so it is clamped to the last byte before writing.
                if (!in.isEmpty()) in[qMin(at, in.size() - 1)] = char(below(256));
                break;
            case 1: // drop a stretch
                // Drops up to 63 bytes. QByteArray::remove does nothing when at is out of range
                // and truncates at at when the stretch runs past the end.
                in.remove(at, qsizetype(below(64)));
                break;
            case 2: // copy a stretch somewhere else
                // Copies up to 79 bytes from a random place in the same input; mid stops at the
                // end.
                if (!in.isEmpty()) in.insert(at, in.mid(qsizetype(below(quint32(in.size()))), qsizetype(below(80))));
                break;
            case 3:
            case 4: // a token
                // Cases 3 and 4 share this branch, so a single token is twice as likely as any
                // other edit.
                in.insert(at, kTokens[below(std::size(kTokens))]);
                break;
            case 5: // a stretch of another input
                if (!corpus.isEmpty()) {
                    const QByteArray &other = corpus[qsizetype(below(quint32(corpus.size())))];
                    if (!other.isEmpty())
                        in.insert(at, other.mid(qsizetype(below(quint32(other.size()))), qsizetype(below(200))));
                }
                break;
            case 6: // a token many times: deep nesting, long chains
                // Inserts one token repeated 1 to 3000 times, for example 3000 "(" in a row.
                in.insert(at, QByteArray(kTokens[below(std::size(kTokens))]).repeated(qsizetype(1 + below(3000))));
                break;
            case 7: // a number made larger or stranger
                // Inserts a power of two from 2^-1050 to 2^1049, printed with 17 significant
                // digits. The low end falls among subnormal doubles, and anything above 2^1023
                // comes out as inf.
                in.insert(at, QByteArray::number(std::ldexp(1.0, int(below(2100)) - 1050), 'g', 17));
                break;
            case 8: // cut
                // Only one time in four does this case actually truncate at the chosen position.
                if (below(4) == 0) in.truncate(at);
                break;
            }
        }
        // Inputs are capped at 2 MiB so repeated insertions cannot grow them without bound.
        if (in.size() > 2 * 1024 * 1024) in.truncate(2 * 1024 * 1024);
        return in;
    }

private:
    std::mt19937 m_rng;
};

// Pipelines under the names the seeds use; values of every kind.
struct Pipes
{
    // One field for each value kind: float A, string B, integer C and date D.
    QList<FieldDef> fields {{QStringLiteral("A"), FieldType::Float, 0},
                            {QStringLiteral("B"), FieldType::String, 0},
                            {QStringLiteral("C"), FieldType::Integer, 0},
                            {QStringLiteral("D"), FieldType::Date, 0}};
    std::vector<std::unique_ptr<MemoryPipeline>> owned;
    std::vector<Pipeline *> all;
    // Each name becomes a memory pipeline with the same fields and 25 rows. owned keeps the
    // pipelines alive while all holds the raw pointers the engine takes.
    explicit Pipes(const QStringList &names)
    {
        for (const QString &n : names) {
            auto p = std::make_unique<MemoryPipeline>(n, fields);
            // Row i gets A = 1.5i - 7, B cycling through four texts, and C = i / 3 in integer
            // division. D is a date except on every fifth row, where it is a null QVariant.
            for (int i = 0; i < 25; ++i)
                p->addRow({i * 1.5 - 7, QStringLiteral("texto %1").arg(i % 4), i / 3,
                           i % 5 ? QVariant(QDate(2026, 1 + i % 12, 1 + i % 28)) : QVariant()});
            all.push_back(p.get());
            owned.push_back(std::move(p));
        }
    }
};

// Gives fixed answers for evaluation with no report behind it. D yields a date, B a string and any
// other field 12.5; Date yields a date and any other variable 3; every aggregate yields 1.0.
class Ctx : public EvalContext
{
public:
    QVariant field(const QString &, const QString &name) override
    {
        if (name == QLatin1String("D")) return QDate(2026, 2, 28);
        if (name == QLatin1String("B")) return QStringLiteral("abc");
        return 12.5;
    }
    QVariant variable(const QString &name) override
    {
        if (name == QLatin1String("Date")) return QDate(2026, 12, 9);
        return qlonglong(3);
    }
    QVariant aggregate(const Node &) override { return 1.0; }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Seconds default to 60. The seed defaults to the current time and is printed at the end, so
    // the same mutations can be replayed.
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : quint32(time(nullptr));
    const QString crashDir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::currentPath();
    QList<QByteArray> corpus;
    // The remaining arguments are seed files, each read whole. Paths that cannot be opened are
    // skipped without a message.
    for (int i = 4; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (f.open(QIODevice::ReadOnly)) corpus << f.readAll();
    }
    // Expression seeds carry the "expr:" prefix, which the main loop checks to send them to the
    // expression parsers instead of the template reader.
    for (const char *e : {"[C.A] + [C.C] * 2", "IIF([C.B] = 'x', Format('###,##0.00', [C.A]), 'n')",
                          "Format('dddd, d \"de\" mmmm', IncDay([C.D], 30))", "Sum(C.A, Group) / Count(Report)",
                          "Copy(Upper([C.B]), 2, 3) + Trim(' a ')", "not ([C.A] > 1 and [C.C] <= 3) or IsNull([C.D])"})
        corpus << QByteArray("expr:") + e;
    // The six expression seeds are always present, so six entries or fewer means no template file
    // was read.
    if (corpus.size() <= 6) {
        std::fprintf(stderr, "no seed templates given\n");
        return 2;
    }
    QDir().mkpath(crashDir);
    // The crash file is named after the seed, so runs with different seeds do not overwrite each
    // other's inputs.
    const QByteArray crashFile = QDir(crashDir).filePath(QStringLiteral("crash-%1.input").arg(seed)).toLocal8Bit();
    // The path is copied into a fixed buffer in advance so the handler needs nothing allocated.
    // strncpy leaves the last byte of the zero-initialized global as the terminator.
    std::strncpy(g_crashFile, crashFile.constData(), sizeof g_crashFile - 1);
    installHandlers();

    Mutator mut(seed);
    // These are the pipeline names the shipped templates use, plus C, the name used by the tokens
    // and the expression seeds.
    const QStringList names {QStringLiteral("C"),
                             QStringLiteral("CLIENTES"),
                             QStringLiteral("Docs"),
                             QStringLiteral("Beneficiarios"),
                             QStringLiteral("Parcelas"),
                             QStringLiteral("Carteirinha"),
                             QStringLiteral("Empresa"),
                             QStringLiteral("CONTASRECEBIDAS"),
                             QStringLiteral("MOVCX"),
                             QStringLiteral("ANIVERSARIANTES"),
                             QStringLiteral("CONTAS_RECEBER"),
                             QStringLiteral("CONTAS_RECEBIDAS"),
                             QStringLiteral("DADOS_PESSOA"),
                             QStringLiteral("CONVENIADOS")};
    Pipes pipes(names);
    QElapsedTimer clock;
    clock.start();
    qint64 runs = 0, loaded = 0, ran = 0, exprs = 0;
    Ctx ctx;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // Always mutates one of the original corpus entries, never an earlier mutant, so damage
        // does not pile up from run to run.
        const QByteArray &base = corpus[qsizetype(mut.below(quint32(corpus.size())))];
        g_current = mut.mutate(base, corpus);
        ::alarm(20); // an input that runs this long is a hang
        ++runs;
        // Mutation can break the prefix, in which case an expression seed goes to the template
        // reader instead.
        if (g_current.startsWith("expr:")) {
            ++exprs;
            try {
                // The same text is tried first as a text template with a number format, then as a
                // bare expression. Only ExpressionError is caught, so any other exception leaves
                // main.
                TextTemplate::parse(QString::fromUtf8(g_current.mid(5))).evaluate(ctx, QStringLiteral("###,##0.00"));
            } catch (const ExpressionError &) { }
            try {
                Expression::parse(QString::fromUtf8(g_current.mid(5))).evaluate(ctx);
            } catch (const ExpressionError &) { }
            // Expression inputs skip the template path and also the progress print below.
            continue;
        }
        ReportTemplate t;
        try {
            // A TemplateError means the reader refused the input, which counts as an accepted
            // outcome. Only templates that parse reach the engine.
            t = parseTemplate(g_current, QStringLiteral("fuzz.rtm"));
            ++loaded;
        } catch (const TemplateError &) {
            continue;
        }
        try {
            Engine engine(t, pipes.all);
            int pages = 0;
            // The callback returns true for pages 1 to 199 and false at the 200th, which bounds
            // the output of any single input.
            engine.setPageCallback([&pages](const PreparedReport &, int) { return ++pages < 200; });
            engine.run();
            ++ran;
        } catch (const RunError &) { }
        // Progress is printed every 2000 runs that reach this point.
        if (runs % 2000 == 0) {
            std::printf("%lld runs, %.0f s\n", (long long)runs, clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    ::alarm(0);
    std::printf("seed %u: %lld runs without a crash in %d s (%lld templates loaded, %lld ran to the end or to a "
                "RunError, %lld expressions)\n",
                seed, (long long)runs, seconds, (long long)loaded, (long long)ran, (long long)exprs);
    return 0;
}
