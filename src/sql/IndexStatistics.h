#pragma once

// Index statistics. The engine computes an index's selectivity only when the
// index is built or activated: a table filled afterwards (every database that
// starts empty and grows) keeps the selectivity of the empty table, and the
// optimizer then prefers reading whole tables to using the index. Recomputing
// (SET STATISTICS INDEX) reads each index once and needs no exclusive access.

#include <QStringList>

namespace sql {

class Database;
class Transaction;

// The active indexes of the database's own tables (system tables left out),
// of `tables` only when it is not empty.
QStringList userIndexes(Database &db, Transaction &tr, const QStringList &tables = {});

// Recomputes the selectivity of userIndexes(db, tr, tables) in tr and commits
// it; statements this attachment kept prepared are prepared again on next use,
// with plans made from the new figures. Answers the number of indexes. A
// refusal (another attachment altering an index meanwhile) is thrown and
// rolls back what this call did.
int recomputeIndexStatistics(Database &db, Transaction &tr, const QStringList &tables = {});

} // namespace sql
