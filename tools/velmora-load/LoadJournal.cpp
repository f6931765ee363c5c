/*
 * Converts journal entries to and from single tab-separated text lines, and maps operations and
 * outcomes to their tags and display names. toLine writes nine fields in a fixed order, escaping
 * the two free-text fields so they cannot break the line. fromLine splits a line, checks the field
 * count, parses the tags and numbers and unescapes the texts. refusalKind sorts a message the
 * operator was shown into a short Portuguese category by matching its first paragraph.
 */
#include "LoadJournal.h"

#include "receivables/ReceivablesTexts.h"
#include "sql/Error.h"

namespace load {

namespace {
// The position of each tag must follow the order of Op, because opTag and opFromTag convert
// between the two with int(op) and Op(i).
const char *const kTags[kOpCount] = {"receive",      "reverse",     "value",      "cash",
                                     "cash-receive", "cash-remove", "client-new", "client-change"};
// Same order as kTags; the names hold accented UTF-8 text, which is why opName reads them with
// fromUtf8.
const char *const kNames[kOpCount] = {
        "receber parcela",    "extornar recebimento", "gerar contas do mês",     "lançar caixa",
        "receber lançamento", "extornar lançamento",  "novo cliente e contrato", "alterar cliente"};

QString escaped(QString s)
{
    // Backslashes are doubled first, so the backslashes added for tab and newline are not doubled
    // again; a literal backslash followed by t becomes three characters and reads back unchanged.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

// Reverses escaped: backslash-t gives a tab, backslash-n a newline, and a backslash before any
// other character gives that character (so a doubled backslash gives one); a lone trailing
// backslash is kept.
QString unescaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == QLatin1Char('t') ? QLatin1Char('\t') : c == QLatin1Char('n') ? QLatin1Char('\n') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

QString opName(Op op)
{
    return QString::fromUtf8(kNames[int(op)]);
}

QString opTag(Op op)
{
    return QLatin1String(kTags[int(op)]);
}

bool opFromTag(const QString &tag, Op *op)
{
    // Linear search over the tags; on no match *op is left untouched.
    for (int i = 0; i < kOpCount; ++i)
        if (tag == QLatin1String(kTags[i])) {
            *op = Op(i);
            return true;
        }
    return false;
}

QString outcomeTag(Outcome o)
{
    switch (o) {
    case Outcome::Done:
        return QStringLiteral("done");
    case Outcome::Refused:
        return QStringLiteral("refused");
    case Outcome::Nothing:
        return QStringLiteral("nothing");
    case Outcome::Failed:
        // Failed leaves the switch so the function returns a value after it, for any enum value.
        break;
    }
    return QStringLiteral("failed");
}

bool outcomeFromTag(const QString &tag, Outcome *o)
{
    // Matches through outcomeTag, so each tag is spelled in one place only.
    for (Outcome c : {Outcome::Done, Outcome::Refused, Outcome::Nothing, Outcome::Failed})
        if (tag == outcomeTag(c)) {
            *o = c;
            return true;
        }
    return false;
}

QString Entry::toLine() const
{
    // Only text and message can hold tabs or newlines, so only they are escaped; a line written
    // here therefore splits into exactly nine fields.
    return QStringList {opTag(op),
                        outcomeTag(outcome),
                        QString::number(worker),
                        QString::number(seq),
                        QString::number(key),
                        QString::number(amount),
                        QString::number(extra),
                        escaped(text),
                        escaped(message)}
            .join(QLatin1Char('\t'));
}

bool Entry::fromLine(const QString &line, Entry *out)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 9) return false;
    // The result is built in a local and copied to *out only when every field parses, so *out is
    // unchanged on any false return.
    Entry e;
    // One flag per numeric field; a single unparsable number rejects the whole line.
    bool ok[5] = {};
    if (!opFromTag(f[0], &e.op) || !outcomeFromTag(f[1], &e.outcome)) return false;
    e.worker = f[2].toInt(&ok[0]);
    e.seq = f[3].toInt(&ok[1]);
    e.key = f[4].toLongLong(&ok[2]);
    e.amount = f[5].toLongLong(&ok[3]);
    e.extra = f[6].toLongLong(&ok[4]);
    for (bool b : ok)
        if (!b) return false;
    e.text = unescaped(f[7]);
    e.message = unescaped(f[8]);
    *out = e;
    return true;
}

QString refusalKind(const QString &message)
{
    // The program's sentence comes first; the server's own text may follow it.
    const QString head = message.section(QStringLiteral("\n\n"), 0, 0).trimmed();
    if (head == receivables::kChangedAtAnotherWorkstation) return QStringLiteral("lista desatualizada");
    if (head == QString::fromUtf8(sql::kChangedElsewhereMessage)) return QStringLiteral("alterado depois de aberto");
    if (head.startsWith(QStringLiteral("Este registro está sendo alterado em outra estação")))
        return QStringLiteral("registro em uso em outra estação");
    if (head.startsWith(QStringLiteral("A geração de contas a receber não foi concluída"))) {
        // For the interrupted-generation sentence the cause is classified from the rest of the
        // message after the first blank line, e.g. that sentence followed by the
        // changed-at-another-workstation text gives "geração desfeita: lista desatualizada".
        const QString cause = refusalKind(message.section(QStringLiteral("\n\n"), 1));
        return cause.isEmpty() ? QString() : QStringLiteral("geração desfeita: ") + cause;
    }
    if (head.startsWith(QStringLiteral("Não foi possível gravar")) ||
        head.startsWith(QStringLiteral("Não foi possível excluir")))
        return QStringLiteral("gravação recusada");
    // Any other text, including the server's own wording, gives an empty kind.
    return QString();
}

} // namespace load
