/*
 * Plays the bank's side of CNAB 240 collection in tests. It reads the P segments of a remittance
 * and writes a return file with a T and U segment pair for each answer. Field positions come from
 * the bank's layout through cnab240Field; field reads them and put writes them, zero-padding
 * numeric fields on the left and space-padding the others on the right. playsFromWords turns
 * command words into one Play per title, and playBank applies those plays in the order the titles
 * appear. remittedTitles and bankKeyOf read a remittance back so tests can check it.
 */
#include "BankPlayer.h"

#include "collection/Cnab240.h"
#include "collection/Cnab240Layouts.h"

#include <QList>

using namespace collection;

namespace banktool {

namespace {

// Accepts LF and CRLF endings and drops blank lines, so a trailing newline adds no record.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> out;
    for (QByteArray l : bytes.split('\n')) {
        if (l.endsWith('\r')) l.chop(1);
        if (!l.isEmpty()) out << l;
    }
    return out;
}

// Layout positions are 1-based; on a line too short, mid returns fewer bytes or none.
QByteArray field(const QByteArray &line, const FieldSpec &spec)
{
    return line.mid(spec.start - 1, spec.length);
}

void put(QByteArray &line, const FieldSpec &spec, const QByteArray &value)
{
    // A start of zero or less marks a field this layout lacks, and put leaves the line alone. A
    // value longer than the field keeps its leftmost bytes: 1234567 in a numeric field of 4
    // becomes 1234. The line's length never changes.
    if (spec.start <= 0) return;
    const QByteArray v = spec.numeric ? value.rightJustified(spec.length, '0') : value.leftJustified(spec.length, ' ');
    line.replace(spec.start - 1, spec.length, v.left(spec.length));
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

QByteArray date(const QDate &d)
{
    return cnabDate(d).toLatin1();
}

} // namespace

QList<RemittedTitle> remittedTitles(const QByteArray &remittance, const QString &bankKey)
{
    // The bank lookup is dereferenced directly, so bankKey must name a bank from the layout table.
    const Cnab240Bank &bank = *cnab240Bank(bankKey);
    QList<RemittedTitle> out;
    for (const QByteArray &l : linesOf(remittance)) {
        // Only full 240-byte detail records (3 at offset 7) of segment P (offset 13) describe a
        // title.
        if (l.size() < 240 || l.at(7) != '3' || l.at(13) != 'P') continue;
        RemittedTitle t;
        t.nossoNumero = field(l, cnab240Field(bank, Record::P, Field::NossoNumero)).trimmed().toLongLong();
        t.due = QDate::fromString(QString::fromLatin1(field(l, cnab240Field(bank, Record::P, Field::DueDate))),
                                  QStringLiteral("ddMMyyyy"));
        t.amountCents = field(l, cnab240Field(bank, Record::P, Field::NominalAmount)).toLongLong();
        t.documentNumber =
                QString::fromLatin1(field(l, cnab240Field(bank, Record::P, Field::DocumentNumber))).trimmed();
        // Movement 02 on a P segment marks the title as written off here, and playBank answers
        // such titles with 09.
        t.writeOff = field(l, cnab240Field(bank, Record::P, Field::Movement)) == "02";
        out << t;
    }
    return out;
}

QByteArray playBank(const QByteArray &remittance, const QString &bankKey, const QList<Play> &plays, const BankDay &day,
                    std::optional<qint64> unknownNossoNumero)
{
    const Cnab240Bank &bank = *cnab240Bank(bankKey);
    const QList<QByteArray> in = linesOf(remittance);
    QList<QByteArray> out;

    // The return reuses the remittance's first two lines as file and batch headers, so the
    // remittance needs at least two lines; only kind, dates and sequences are rewritten.
    QByteArray header = in.at(0);
    put(header, cnab240Field(bank, Record::FileHeader, Field::FileKind), "2");
    put(header, cnab240Field(bank, Record::FileHeader, Field::GeneratedDate), date(day.creditOn));
    put(header, cnab240Field(bank, Record::FileHeader, Field::FileSequence), num(day.fileSequence));
    out << header;
    QByteArray batch = in.at(1);
    put(batch, cnab240Field(bank, Record::BatchHeader, Field::Operation), "T");
    put(batch, cnab240Field(bank, Record::BatchHeader, Field::BatchSequence), num(day.fileSequence));
    put(batch, cnab240Field(bank, Record::BatchHeader, Field::BatchDate), date(day.creditOn));
    put(batch, cnab240Field(bank, Record::BatchHeader, Field::CreditDate), date(day.creditOn));
    out << batch;

    // sequence numbers each T and U record from 1; titles counts answered titles, a double payment
    // counting twice.
    int sequence = 0;
    int titles = 0;
    // T and U of one title: the account and title identification (18-57)
    // as the remittance had them.
    auto answer = [&](const QByteArray &p, const QByteArray &movement, qint64 paid, qint64 charges,
                      const QByteArray &reasons) {
        QByteArray t(240, ' ');
        put(t, cnab240Field(bank, Record::T, Field::Bank), bank.code.toLatin1());
        put(t, cnab240Field(bank, Record::T, Field::Batch), "1");
        put(t, cnab240Field(bank, Record::T, Field::RecordType), "3");
        put(t, cnab240Field(bank, Record::T, Field::RecordSequence), num(++sequence));
        put(t, cnab240Field(bank, Record::T, Field::Segment), "T");
        put(t, cnab240Field(bank, Record::T, Field::Movement), movement);
        // Offsets 17 to 56 are copied byte for byte from the P segment.
        t.replace(17, 40, p.mid(17, 40));
        put(t, cnab240Field(bank, Record::T, Field::Carteira), "1");
        put(t, cnab240Field(bank, Record::T, Field::DocumentNumber),
            field(p, cnab240Field(bank, Record::P, Field::DocumentNumber)));
        put(t, cnab240Field(bank, Record::T, Field::DueDate), field(p, cnab240Field(bank, Record::P, Field::DueDate)));
        put(t, cnab240Field(bank, Record::T, Field::NominalAmount),
            field(p, cnab240Field(bank, Record::P, Field::NominalAmount)));
        for (Field f : {Field::CollectingBank, Field::CollectingAgency, Field::Currency, Field::PayerDocumentType,
                        Field::PayerDocument, Field::Contract})
            put(t, cnab240Field(bank, Record::T, f), "0");
        // Currency was zeroed in the loop above; this put overwrites it with 09.
        put(t, cnab240Field(bank, Record::T, Field::Currency), "09");
        put(t, cnab240Field(bank, Record::T, Field::Tariff), num(day.tariffCents));
        put(t, cnab240Field(bank, Record::T, Field::Reasons), reasons);
        out << t;

        QByteArray u(240, ' ');
        put(u, cnab240Field(bank, Record::U, Field::Bank), bank.code.toLatin1());
        put(u, cnab240Field(bank, Record::U, Field::Batch), "1");
        put(u, cnab240Field(bank, Record::U, Field::RecordType), "3");
        put(u, cnab240Field(bank, Record::U, Field::RecordSequence), num(++sequence));
        put(u, cnab240Field(bank, Record::U, Field::Segment), "U");
        put(u, cnab240Field(bank, Record::U, Field::Movement), movement);
        for (Field f : {Field::DiscountGranted, Field::AbatementGranted, Field::IofValue, Field::OtherExpenses,
                        Field::OtherCredits})
            put(u, cnab240Field(bank, Record::U, f), "0");
        put(u, cnab240Field(bank, Record::U, Field::Charges), num(charges));
        put(u, cnab240Field(bank, Record::U, Field::PaidAmount), num(paid));
        // Credited is paid minus the tariff: 10000 paid with a 250 tariff credits 9750, and
        // nothing paid credits 0.
        put(u, cnab240Field(bank, Record::U, Field::CreditedAmount), num(paid > 0 ? paid - day.tariffCents : 0));
        const bool money = paid > 0;
        // With no money, the occurrence carries the credit day, and the credit date is written
        // from a null QDate.
        put(u, cnab240Field(bank, Record::U, Field::OccurrenceDate), money ? date(day.paidOn) : date(day.creditOn));
        put(u, cnab240Field(bank, Record::U, Field::CreditDate), money ? date(day.creditOn) : date(QDate()));
        // These positions have no named field in the layout, so they are zero-filled by hand.
        put(u, FieldSpec {154, 4, true, {}, {}}, "0");
        put(u, FieldSpec {158, 8, true, {}, {}}, "0");
        put(u, FieldSpec {166, 15, true, {}, {}}, "0");
        put(u, FieldSpec {211, 3, true, {}, {}}, "0");
        out << u;
        ++titles;
    };

    int index = 0;
    QByteArray lastP;
    for (const QByteArray &l : in) {
        if (l.at(7) != '3' || l.at(13) != 'P') continue;
        lastP = l;
        // Write-off requests are answered 09 and use no play, so plays[n] goes to the n-th title
        // that is not a write-off.
        if (field(l, cnab240Field(bank, Record::P, Field::Movement)) == "02") {
            answer(l, "09", 0, 0, "10");
            continue;
        }
        // Titles past the end of plays get a default-constructed Play.
        const Play play = index < plays.size() ? plays.at(index) : Play {};
        ++index;
        const qint64 amount = field(l, cnab240Field(bank, Record::P, Field::NominalAmount)).toLongLong();
        switch (play.outcome) {
        case Outcome::Confirm:
            answer(l, "02", 0, 0, "00");
            break;
        case Outcome::Refuse:
            answer(l, "03", 0, 0, play.reason.toLatin1());
            break;
        case Outcome::Pay:
            answer(l, "06", amount, 0, "04");
            break;
        case Outcome::PayWithCharges:
            // Paid is nominal plus charges: 5000 nominal with 150 charges reports 5150 paid and
            // 150 charges.
            answer(l, "06", amount + play.chargesCents, play.chargesCents, "04");
            break;
        case Outcome::PayTwice:
            answer(l, "06", amount, 0, "04");
            // Two identical T and U pairs, with consecutive sequence numbers and the title counted
            // twice.
            answer(l, "06", amount, 0, "04");
            break;
        case Outcome::Silent:
            // Nothing is written for this title, and titles stays as it was.
            break;
        }
    }
    // Adds a payment of 10000 for a nosso número the remittance lacks, built from the last P so
    // its other fields stay valid; it is skipped when no P was seen.
    if (unknownNossoNumero && !lastP.isEmpty()) {
        QByteArray p = lastP;
        put(p, cnab240Field(bank, Record::P, Field::NossoNumero), num(*unknownNossoNumero));
        answer(p, "06", 10000, 0, "04");
    }

    QByteArray bt(240, ' ');
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::Bank), bank.code.toLatin1());
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::Batch), "1");
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::RecordType), "5");
    // The count includes the batch header and trailer: two titles give four T and U records, so 6.
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::BatchRecordCount), num(sequence + 2));
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::SimpleTitleCount), num(titles));
    put(bt, cnab240Field(bank, Record::BatchTrailer, Field::SimpleTitleTotal), "0");
    out << bt;
    QByteArray ft(240, ' ');
    put(ft, cnab240Field(bank, Record::FileTrailer, Field::Bank), bank.code.toLatin1());
    put(ft, cnab240Field(bank, Record::FileTrailer, Field::Batch), "9999");
    put(ft, cnab240Field(bank, Record::FileTrailer, Field::RecordType), "9");
    put(ft, cnab240Field(bank, Record::FileTrailer, Field::FileBatchCount), "1");
    // out already holds the header, batch header, details and batch trailer; the + 1 counts this
    // trailer itself.
    put(ft, cnab240Field(bank, Record::FileTrailer, Field::FileRecordCount), num(out.size() + 1));
    out << ft;
    return out.join("\r\n") + "\r\n";
}

QString bankKeyOf(const QByteArray &remittance)
{
    // The first three bytes are matched against each bank's code; with no match the key is empty.
    const QString code = QString::fromLatin1(remittance.left(3));
    for (const Cnab240Bank &b : cnab240Banks())
        if (b.code == code) return b.key;
    return {};
}

std::optional<QList<Play>> playsFromWords(const QStringList &words, int titles, QString *error)
{
    // Every title starts as a default Play; each word overrides one title, and a later word for
    // the same title replaces the earlier outcome.
    QList<Play> plays(titles);
    for (const QString &w : words) {
        const QStringList parts = w.split(u':');
        bool ok = false;
        // With no colon, value(1) is empty, toInt fails and the word is rejected.
        const int n = parts.value(1).toInt(&ok);
        auto bad = [&](const QString &why) {
            if (error) *error = QStringLiteral("\"%1\": %2").arg(w, why);
            return std::nullopt;
        };
        // Titles are numbered from 1, so confirmar:2 sets plays[1].
        if (!ok || n < 1 || n > titles) return bad(QStringLiteral("o título deve ir de 1 a %1").arg(titles));
        Play &p = plays[n - 1];
        const QString verb = parts.at(0);
        // recusar takes an optional reason as its third part; without one, reason keeps its
        // default.
        if (verb == QLatin1String("recusar") && parts.size() <= 3) {
            p.outcome = Outcome::Refuse;
            if (parts.size() == 3) p.reason = parts.at(2);
        } else if (verb == QLatin1String("confirmar") && parts.size() == 2) {
            p.outcome = Outcome::Confirm;
        } else if (verb == QLatin1String("encargos") && parts.size() == 3) {
            p.outcome = Outcome::PayWithCharges;
            p.chargesCents = parts.at(2).toLongLong(&ok);
            // Charges must parse as an integer above zero, so encargos:1:0 is rejected.
            if (!ok || p.chargesCents <= 0) return bad(QStringLiteral("encargos em centavos, acima de zero"));
        } else if (verb == QLatin1String("duas-vezes") && parts.size() == 2) {
            p.outcome = Outcome::PayTwice;
        } else if (verb == QLatin1String("ignorar") && parts.size() == 2) {
            p.outcome = Outcome::Silent;
        } else {
            return bad(QStringLiteral("use recusar:N[:MOTIVO], confirmar:N, encargos:N:CENTAVOS, duas-vezes:N "
                                      "ou ignorar:N"));
        }
    }
    return plays;
}

} // namespace banktool
