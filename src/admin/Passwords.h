#pragma once

// User passwords: typed in upper case, kept in USUARIOS.SENHA (raw bytes)
// with every Windows-1252 code raised by the user's CODUSUARIO modulo 256.

#include <QByteArray>
#include <QString>

#include <optional>

namespace admin {

// SENHA holds 15 bytes; a longer password is refused rather than cut, since
// a cut one would no longer match what the user types.
constexpr int kMaxPasswordLength = 15;

// What is wrong with a password the user wants to keep, or nothing.
std::optional<QString> PasswordProblem(const QString &typed);

// The stored form of a typed password for the user `codUsuario`.
QByteArray StoredPassword(const QString &typed, int codUsuario);

// The typed form of a stored password, as the user record shows it.
QString ShownPassword(const QByteArray &stored, int codUsuario);

// True when the typed password is the stored one (a null SENHA counts as empty).
bool PasswordMatches(const QString &typed, const QByteArray &stored, int codUsuario);

// Logins and passwords are typed in upper case whatever the keyboard state.
QString UpperCaseTyping(const QString &text);

} // namespace admin
