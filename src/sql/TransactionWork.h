#pragma once

namespace sql {

class Transaction;

// True when a statement that may change data (an applied edit, execSql,
// executeImmediate) ran in the transaction since its last commit or rollback,
// retaining or not: ending the transaction then would decide for the user.
bool hasUncommittedWork(const Transaction &transaction);

} // namespace sql
