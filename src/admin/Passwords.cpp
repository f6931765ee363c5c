#include "admin/Passwords.h"

#include "platform/Ufuncoes.h"
#include "platform/Win1252.h"

namespace admin {

std::optional<QString> PasswordProblem(const QString &typed)
{
    if (typed.isEmpty()) return QStringLiteral("A Senha não pode ficar em branco");
    if (typed.size() > kMaxPasswordLength)
        return QStringLiteral("A senha pode ter no máximo %1 caracteres (foram digitados %2).")
                .arg(kMaxPasswordLength)
                .arg(typed.size());
    if (!Win1252::canEncode(typed))
        return QStringLiteral(
                "A senha tem caracteres que o sistema não guarda. Use letras, números e símbolos comuns.");
    return std::nullopt;
}

QByteArray StoredPassword(const QString &typed, int codUsuario)
{
    return ShiftText(Win1252::encode(typed), codUsuario);
}

QString ShownPassword(const QByteArray &stored, int codUsuario)
{
    return Win1252::decode(UnshiftText(stored, codUsuario));
}

bool PasswordMatches(const QString &typed, const QByteArray &stored, int codUsuario)
{
    // encode() would turn a character outside Windows-1252 into '?', which
    // could then match a stored '?'.
    if (!Win1252::canEncode(typed)) return false;
    return StoredPassword(typed, codUsuario) == stored;
}

QString UpperCaseTyping(const QString &text)
{
    // Character by character, so the length and the cursor stay put; a
    // capital that is two letters (ß) or that Windows-1252 lacks (µ gives a
    // Greek capital) leaves the character as typed.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString upper = QString(c).toUpper();
        const bool keep = upper.size() == 1 &&
                          (Win1252::fromUnicode(upper[0].unicode()) >= 0 || Win1252::fromUnicode(c.unicode()) < 0);
        out += keep ? upper[0] : c;
    }
    return out;
}

} // namespace admin
