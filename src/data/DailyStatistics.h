#pragma once

// The day's index statistics: the first start of the program on a day
// recomputes the selectivity of every index (sql::recomputeIndexStatistics),
// on an attachment of its own and off the interface thread, so the plans of
// a database that grew since stay on its indexes. The day is claimed by a row
// of ESTATISTICAS_INDICES written in the same transaction: of several
// workstations starting together one does it, the others go on.

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class QThread;

namespace dailystats {

enum class Outcome {
    Done, // recomputed and the day recorded
    AlreadyToday, // done before today, here or at another workstation
    Elsewhere, // another workstation is doing it now
    Unavailable, // a database older than ESTATISTICAS_INDICES
};

// Attaches to `databaseName` with `params` (as the data module's), claims
// `today` and recomputes. A failure is thrown (sql::Error) and leaves the day
// unclaimed.
Outcome run(const QString &databaseName, const QStringList &params, const QDate &today,
            const QString &workstation = {});

// Runs it on a thread of its own; the outcome goes to the log. The destructor
// waits for the thread (the end of the program must not cut the engine's work
// short).
class Background
{
public:
    Background(const QString &databaseName, const QStringList &params, const QString &workstation);
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace dailystats
