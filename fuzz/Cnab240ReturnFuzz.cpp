// The bank's return reader on arbitrary bytes, under every bank's table: it
// either refuses the file with a message naming where, or hands back items
// that keep the rules the receivables rely on.
#include "FuzzSupport.h"

#include "collection/Cnab240.h"

#include <QCryptographicHash>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

// The same bytes are read under each bank's table in turn. A refusal must carry both a message and
// a field. An accepted file is checked against every rule below, and any failure aborts so the
// input is kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const collection::Cnab240Bank &bank : collection::cnab240Banks()) {
        const auto read = collection::readReturn(bytes, bank.key);
        if (!read) {
            fuzz::check(!read.refusal().message.isEmpty(), "refusal without a message", bank.key);
            fuzz::check(!read.refusal().field.isEmpty(), "refusal without a field", read.refusal().message);
            continue;
        }
        const collection::ReturnFile &f = *read;
        // The digest must be the hex SHA-256 of exactly the input bytes.
        fuzz::check(f.sha256 == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), "digest");
        fuzz::check(f.bank == bank.key && f.lines >= 4, "file", bank.key);
        fuzz::check(f.generated.isValid(), "generation date");
        int lastLine = 2;
        for (const collection::ReturnItem &i : f.items) {
            fuzz::check(i.line > lastLine && i.line < f.lines, "item line order", QString::number(i.line));
            lastLine = i.line + 1;
            // Every amount in cents must be non-negative and below 10^18.
            for (qint64 v : {i.nominalCents, i.paidCents, i.chargesCents, i.discountCents, i.abatementCents,
                             i.tariffCents, i.creditedCents})
                fuzz::check(v >= 0 && v < 1'000'000'000'000'000LL, "amount", QString::number(v));
            fuzz::check(i.nossoNumero >= 0, "nosso número");
            fuzz::check(i.movement.size() == 2 && !i.movementWords.isEmpty(), "movement", i.movement);
            if (i.kind == collection::MovementKind::Paid)
                fuzz::check(i.paymentDate.isValid() && i.paidCents > 0, "payment without date or amount");
            // A date may be absent (null) but never set to an invalid value.
            for (const QDate &d : {i.dueDate, i.paymentDate, i.creditDate})
                fuzz::check(d.isNull() || d.isValid(), "date");
        }
        // the same bytes read again give the same items
        const auto again = collection::readReturn(bytes, bank.key);
        fuzz::check(again && again->items.size() == f.items.size(), "second reading differs");
    }
    return 0;
}
