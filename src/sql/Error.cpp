#include "sql/Error.h"
#include "sql/Logging.h"

#include "sql/Private.h"

#include <ibase.h>
#include <iberror.h>

Q_LOGGING_CATEGORY(lcSql, "velmora.sql")

namespace sql {

Error::Error(const QString &message, const QString &sqlState, QVector<long> codes)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_codes(std::move(codes))
{ }

Error Error::fromStatus(Firebird::IStatus *status, const QString &context)
{
    char text[2048];
    detail::util()->formatStatus(text, sizeof text, status);
    const ISC_STATUS *v = status->getErrors();
    char state[6] = {0};
    fb_sqlstate(state, v);
    QVector<long> codes;
    for (int i = 0; v[i] != isc_arg_end && i < 60;) {
        if (v[i] == isc_arg_gds) {
            codes << static_cast<long>(v[i + 1]);
            i += 2;
        } else if (v[i] == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    QString msg = QString::fromUtf8(text).trimmed();
    if (!context.isEmpty()) msg += QStringLiteral("\n") + context;
    return Error(msg, QString::fromLatin1(state), codes);
}

Error Error::changedElsewhere()
{
    Error e(QString::fromUtf8(kChangedElsewhereMessage));
    e.m_changedElsewhere = true;
    return e;
}

QString Error::message() const
{
    return m_message;
}
QString Error::sqlState() const
{
    return m_sqlState;
}
bool Error::hasCode(long iscCode) const
{
    return m_codes.contains(iscCode);
}
namespace {
// "cannot update erased record": Firebird 3 raises it, with no isc_ name of its
// own, when a read-committed update or delete meets a row that another
// transaction erased and committed between this statement's read and its write.
// It is the same race as an update conflict, only lost a moment later.
constexpr long kIscUpdateErasedRecord = 336527548L;
} // namespace

bool Error::isLockConflict() const
{
    return hasCode(isc_deadlock) || hasCode(isc_update_conflict) || hasCode(isc_concurrent_transaction) ||
           hasCode(isc_lock_conflict) || hasCode(kIscUpdateErasedRecord);
}

Refusal Error::refusal() const
{
    if (isLockConflict()) return Refusal::LockConflict;
    if (hasCode(isc_foreign_key)) {
        // One code for both directions; the server's second line tells them apart.
        return m_message.contains(QLatin1String("target does not exist"), Qt::CaseInsensitive)
                       ? Refusal::MissingParent
                       : Refusal::StillReferenced;
    }
    if (hasCode(isc_not_valid)) return Refusal::InvalidValue;
    if (hasCode(isc_no_dup) || hasCode(isc_unique_key_violation)) return Refusal::Duplicate;
    if (hasCode(isc_check_constraint)) return Refusal::CheckFailed;
    if (hasCode(isc_string_truncation)) return Refusal::TextTooLong;
    if (hasCode(isc_transliteration_failed)) return Refusal::UnsupportedCharacter;
    return Refusal::None;
}

} // namespace sql
