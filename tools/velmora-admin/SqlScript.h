#pragma once

// Splits an isql-style script into statements the engine runs one by one.

#include <QList>
#include <QString>

namespace dbadmin {

struct ScriptStatement
{
    enum class Kind { Execute, Commit };
    Kind kind = Kind::Execute;
    QString text; // without the terminator; empty for Commit
    int line = 0; // 1-based line where the statement starts
};

// Statements end with the current terminator (';' at first). "SET TERM x ;"
// changes it, "COMMIT [WORK]" becomes a Commit. Terminators inside quotes,
// "quoted identifiers", -- line and /* block */ comments do not count.
// Text after the last terminator is a statement too (a missing final ';').
QList<ScriptStatement> splitScript(const QString &script);

} // namespace dbadmin
