#pragma once
// The month's valuation ("Gerar Contas a Receber"): every instalment of a
// month that has no value yet (VALOR 0 or less) gets PERCENTAGEM % of the
// configured base salary, held at four decimals. All of the month is written
// in one transaction, or nothing is.

#include "money/Money.h"

#include <QString>
#include <functional>
#include <optional>

class TDm;

namespace receivables {

// The year typed in the month chooser: a whole number from 1 to 9999 (blanks
// around it allowed), or nullopt.
std::optional<int> parseYear(const QString &typed);

class MonthValuation
{
public:
    explicit MonthValuation(TDm &dm);

    struct Result
    {
        int selected = 0; // instalments of the month without a value
        int valued = 0; // of them, given a value in this run
    };
    // Called with the values written so far and the values to write, at the start,
    // after every batch and at the end.
    using Progress = std::function<void(int done, int total)>;

    // Values the instalments due in `month` (1..12; any other month selects
    // nothing) of `year`, in TsAltera, and commits. Instalments whose
    // contract percentage or base salary is 0 or less are left without a
    // value. An instalment valued or removed at another workstation meanwhile
    // is left as it is. A failure rolls the whole run back and is thrown
    // (sql::Error): the month stays as it was.
    Result run(int month, int year, const Progress &progress = {});

    // SALARIOBASE of the configuration row the data module holds open
    // (QConf), as an exact decimal; nullopt when there is no row or no value.
    static std::optional<money::Decimal> baseSalary(TDm &dm);

    // Rows between two progress calls.
    static constexpr int kBatch = 250;

private:
    TDm &m_dm;
};

} // namespace receivables
