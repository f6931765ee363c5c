#pragma once

// Synthetic data for demos, tests and benchmarks: the same rows every time for
// the same number of clients.

#include <QDate>

namespace sql {
class Database;
class Transaction;
} // namespace sql

namespace dbadmin {

// Dates of the sample are laid out around this day, not today, so the same N
// always gives the same database.
inline const QDate kSampleAnchor {2026, 12, 1};

struct SampleCounts
{
    int clients = 0;
    int individuals = 0;
    int beneficiaries = 0;
    int addresses = 0;
    int contracts = 0;
    int instalments = 0;
    int receipts = 0;
    int providers = 0;
    int cashEntries = 0;
};

// Adds `clients` clients with individual data, beneficiaries, extra addresses,
// contracts and instalments over twelve months (past ones mostly received,
// some reversed, future ones partly without value), providers, cash entries,
// the company row and the configuration row. Expects a database fresh from
// createDatabase (reference data present, no rows of its own). Commits.
SampleCounts addSampleData(sql::Database &db, sql::Transaction &tr, int clients);

// Collection settings for a demonstration, on a database of schema 5 or newer:
// the demonstration bank layout (its slips say "DEMONSTRAÇÃO – SEM VALOR" and
// no bank pays them), a made-up random PIX key marked as a demonstration, and
// the company's CNPJ given valid check digits so that slips print at once.
// Leaves settings someone saved alone. Runs in tr; the caller commits.
void addDemonstrationCollection(sql::Database &db, sql::Transaction &tr);

} // namespace dbadmin
