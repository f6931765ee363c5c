#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

namespace Firebird {
class IStatus;
}

namespace sql {

// What the user reads when a row this workstation read was changed or deleted at
// another workstation before it was saved over: nothing was written. Every form
// shows this one text (Error::changedElsewhere carries it).
inline constexpr char kChangedElsewhereMessage[] =
        "Este registro foi alterado ou excluído em outra estação depois que você o abriu. "
        "Nada foi gravado: o que você digitou continua na tela. "
        "Cancele para ver o registro como ele está agora.";

// The refusals a user meets every day, told apart by the server's error codes.
enum class Refusal {
    None, // none of these (a lost connection, a syntax error ...)
    LockConflict, // another transaction holds the row
    MissingParent, // a foreign key points at a row that does not exist
    StillReferenced, // a row other rows still point at
    InvalidValue, // NOT NULL or a domain's check
    Duplicate, // unique index, unique or primary key
    CheckFailed, // a table's CHECK constraint
    TextTooLong, // longer than the column
    UnsupportedCharacter, // a character the database's character set cannot keep
};

// Every failure of the data layer. Server failures keep the server's own text
// and its error codes, so callers classify by code instead of by wording.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, const QString &sqlState = {}, QVector<long> codes = {});
    static Error fromStatus(Firebird::IStatus *status, const QString &context = {});
    // A modify or delete found the row no longer as this workstation read it.
    static Error changedElsewhere();

    QString message() const; // server text (IUtil::formatStatus) or the layer's own text
    QString sqlState() const; // e.g. "40001"
    bool hasCode(long iscCode) const;
    bool isLockConflict() const; // another workstation's change won the race for the row
    bool isChangedElsewhere() const { return m_changedElsewhere; }
    Refusal refusal() const;
    const QVector<long> &codes() const { return m_codes; }

private:
    QString m_message;
    QString m_sqlState;
    QVector<long> m_codes;
    bool m_changedElsewhere = false;
};

} // namespace sql
