#pragma once

// The data module's transactions are read-write and kept alive all day by
// commitRetaining, which holds the database's oldest active transaction where
// the day began and lets record versions pile up. At safe moments each one is
// ended for real and its open datasets are read again on the rows they were
// on, so nothing the user sees changes.

class TDm;

// Ends every transaction of the data module that is active, has no work
// waiting for the user's save or cancel (sql::hasUncommittedWork) and
// none of whose datasets is being edited or holds cached updates. Each dataset
// that was open is opened again (masters before their details) on the same row
// with as many rows fetched as before. Answers how many transactions ended.
// A refusal of the database leaves that transaction as it was.
int EndIdleTransactions(TDm &dm);

// Calls EndIdleTransactions whenever a window of the program closes (once the
// close has been handled). Lives as long as the application object.
void EndIdleTransactionsWhenWindowsClose(TDm &dm);
