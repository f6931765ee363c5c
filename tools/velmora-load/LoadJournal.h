#pragma once
// One line per operation a workstation of velmora-load ran: what it was,
// whether it committed, was refused (with the text the operator was shown)
// or found nothing to do, and the values that identify what it wrote. The
// coordinator reads every workstation's journal back and checks the
// database against it.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace load {

enum class Op { Receive, Reverse, Valuation, CashRecord, CashReceive, CashRemove, ClientNew, ClientChange };
inline constexpr int kOpCount = 8;

enum class Outcome { Done, Refused, Nothing, Failed };

QString opName(Op op);
QString opTag(Op op);
bool opFromTag(const QString &tag, Op *op);
QString outcomeTag(Outcome o);
bool outcomeFromTag(const QString &tag, Outcome *o);

struct Entry
{
    Op op = Op::Receive;
    Outcome outcome = Outcome::Nothing;
    int worker = 0;
    int seq = 0;
    qint64 key = 0; // the instalment, cash entry or client acted on
    qint64 amount = 0; // money::Held of a receipt, or a count (beneficiaries)
    qint64 extra = 0; // the reversed receipt's amount, instalments of a new client, valued rows
    QString text; // a name written, or the month "YYYY-MM"
    QString message; // what the operator was shown, for a refusal or a failure

    QString toLine() const;
    static bool fromLine(const QString &line, Entry *out);
};

// The kind of a text shown to the operator, in the operator's words; empty
// when the text is not one of the program's clear Portuguese sentences.
QString refusalKind(const QString &message);

} // namespace load
