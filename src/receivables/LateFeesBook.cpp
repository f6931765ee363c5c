#include "receivables/LateFeesBook.h"

#include "receivables/SlipBook.h"

#include "data/SchemaVersion.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QRegularExpression>

namespace receivables {

namespace {
void started(sql::Transaction &tr)
{
    if (!tr.inTransaction()) tr.start();
}
} // namespace

bool lateFeesAvailable(sql::Database &db, sql::Transaction &tr)
{
    return schema::readSchemaVersion(db, tr) >= schema::kLateFeesVersion;
}

QList<OfficeHoliday> officeHolidays(sql::Database &db, sql::Transaction &tr)
{
    QList<OfficeHoliday> out;
    if (!lateFeesAvailable(db, tr)) return out;
    started(tr);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT DATA, DESCRICAO FROM FERIADOS ORDER BY DATA"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        out.append({q.field(0).asDate(), q.field(1).asString()});
    q.close();
    return out;
}

collection::BankingDays bankingDays(sql::Database &db, sql::Transaction &tr)
{
    collection::BankingDays calendar;
    for (const OfficeHoliday &h : officeHolidays(db, tr))
        calendar.addOfficeHoliday(h.date);
    return calendar;
}

std::optional<QString> addOfficeHoliday(sql::Database &db, sql::Transaction &tr, const QDate &date,
                                        const QString &description)
{
    if (!date.isValid()) return QStringLiteral("Data inválida.");
    if (!lateFeesAvailable(db, tr))
        return QStringLiteral("Este banco de dados ainda não guarda feriados: atualize-o com o velmora-admin.");
    const QString national = collection::nationalHoliday(date);
    if (!national.isEmpty())
        return QStringLiteral("%1 já é feriado nacional (%2).")
                .arg(date.toString(QStringLiteral("dd/MM/yyyy")), national);
    started(tr);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("UPDATE OR INSERT INTO FERIADOS (DATA, DESCRICAO) VALUES (:DATA, :DESCRICAO) "
                            "MATCHING (DATA)"));
    q.paramByName(QStringLiteral("DATA")).setValue(date);
    const QString text = description.simplified().left(60);
    q.paramByName(QStringLiteral("DESCRICAO")).setValue(text.isEmpty() ? QVariant() : QVariant(text));
    q.execSql();
    return std::nullopt;
}

ParsedHolidays parseOfficeHolidays(const QString &text)
{
    ParsedHolidays out;
    static const QRegularExpression line(QStringLiteral("^(\\d{1,2}/\\d{1,2}/\\d{4})(?:\\s+(.*))?$"));
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines[i].trimmed();
        if (l.isEmpty()) continue;
        const auto m = line.match(l);
        const QDate date = m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("d/M/yyyy")) : QDate();
        if (!date.isValid()) {
            out.error = QStringLiteral("a linha %1 (\"%2\") não começa por uma data DD/MM/AAAA.").arg(i + 1).arg(l);
            return out;
        }
        const QString national = collection::nationalHoliday(date);
        if (!national.isEmpty()) {
            out.error = QStringLiteral("a linha %1: %2 já é feriado nacional (%3).")
                                .arg(i + 1)
                                .arg(date.toString(QStringLiteral("dd/MM/yyyy")), national);
            return out;
        }
        out.holidays.append({date, m.captured(2).simplified().left(60)});
    }
    return out;
}

std::optional<QString> replaceOfficeHolidays(sql::Database &db, sql::Transaction &tr,
                                             const QList<OfficeHoliday> &holidays)
{
    if (!lateFeesAvailable(db, tr))
        return QStringLiteral("Este banco de dados ainda não guarda feriados: atualize-o com o velmora-admin.");
    started(tr);
    sql::Query clear(db, tr);
    clear.setSql(QStringLiteral("DELETE FROM FERIADOS"));
    clear.execSql();
    for (const OfficeHoliday &h : holidays)
        if (auto refused = addOfficeHoliday(db, tr, h.date, h.description)) return refused;
    return std::nullopt;
}

bool removeOfficeHoliday(sql::Database &db, sql::Transaction &tr, const QDate &date)
{
    if (!lateFeesAvailable(db, tr)) return false;
    started(tr);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("DELETE FROM FERIADOS WHERE DATA = :DATA"));
    q.paramByName(QStringLiteral("DATA")).setValue(date);
    q.execSql();
    return q.rowsAffected() > 0;
}

std::optional<collection::Charges> chargesFor(sql::Database &db, sql::Transaction &tr, int codParcela, const QDate &on)
{
    started(tr);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT VALOR, VENCIMENTO FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = :K"));
    q.paramByName(QStringLiteral("K")).setValue(codParcela);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    const money::Held value = q.field(0).isNull() ? 0 : money::held(q.field(0).asDouble()).value_or(0);
    const QDate due = q.field(1).isNull() ? QDate() : q.field(1).asDate();
    q.close();
    // Before the parts are kept, a receipt is the amount alone, as it always was.
    if (!lateFeesAvailable(db, tr)) return collection::chargesOn(value, QDate(), on, {}, {});
    const collection::FeeRules rules = collection::feeRules(loadCollectionSettings(db, tr));
    return collection::chargesOn(value, due, on, rules, bankingDays(db, tr));
}

} // namespace receivables
