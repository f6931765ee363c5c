#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

namespace Firebird {
class IStatus;
}

namespace sql {

// Every failure of the data layer. Server failures keep the server's own text
// and its error codes, so callers classify by code instead of by wording.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, const QString &sqlState = {}, QVector<long> codes = {});
    static Error fromStatus(Firebird::IStatus *status, const QString &context = {});

    QString message() const; // server text (IUtil::formatStatus) or the layer's own text
    QString sqlState() const; // e.g. "40001"
    bool hasCode(long iscCode) const;
    bool isLockConflict() const; // isc_deadlock / isc_update_conflict / isc_concurrent_transaction
    const QVector<long> &codes() const { return m_codes; }

private:
    QString m_message;
    QString m_sqlState;
    QVector<long> m_codes;
};

} // namespace sql
