#pragma once
// One workstation of velmora-load: its own data module connected to the
// server, running a random mix of the program's operations through the
// classes the windows use, and telling refusals the way the windows do
// (through the Dialogs seam, recorded). Every operation goes to the journal.

#include <QDate>
#include <QList>
#include <QString>

namespace load {

struct WorkstationPlan
{
    int worker = 0;
    int operations = 0;
    quint32 seed = 1;
    QString database; // host:/path
    QStringList params; // user_name=..., password=...
    QList<int> hotContracts; // NRCONTRATO of the contracts every workstation receives on
    QList<int> hotClients; // CODPESSOA of the clients every workstation changes
    QList<QDate> months; // first days of the months to value
    QString journal; // file the journal goes to
};

// Runs the plan; answers the process exit code (0 unless the workstation
// could not start).
int runWorkstation(const WorkstationPlan &plan);

// The amount of a receipt made by this operation: unique in the run and far
// above any amount of the sample, so every receipt row names its operation.
qint64 uniqueAmount(int worker, int seq);

} // namespace load
