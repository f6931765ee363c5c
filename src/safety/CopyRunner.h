#pragma once

// The workstation's automatic copies while the program runs: a CopyMaker on
// a thread of its own, started when the schedule says so, its end told
// through a signal on the thread that owns the runner.

#include "safety/AutoCopy.h"

#include <QObject>

#include <memory>
#include <thread>

namespace safety {

class CopyRunner : public QObject
{
    Q_OBJECT
public:
    CopyRunner(const QString &databaseName, const sql::ServiceLogin &login, Clock clock = systemClock,
               QObject *parent = nullptr);
    // Gives up a running copy and waits for its thread.
    ~CopyRunner() override;

    // Copies are for a database of this machine, when the settings allow them.
    bool applies() const;
    const CopySettings &settings() const { return m_settings; }
    void setSettings(const CopySettings &settings) { m_settings = settings; }

    // Whether a copy is due now, at start or at close.
    bool dueAtStart() const;
    bool dueAtClose() const;

    // Starts a copy in the background; false when one runs already or copies do not apply.
    bool start();
    bool isRunning() const { return m_running; }
    // Gives the running copy up: its partial file is removed.
    void cancel();
    // Blocks until the running copy has ended (the finished signal is still
    // delivered through the event loop).
    void wait();

    const CopyOutcome &lastOutcome() const { return m_last; }

signals:
    void started();
    void progress(const QString &line);
    void finished(const safety::CopyOutcome &outcome);

private:
    void done(const CopyOutcome &outcome);

    QString m_database;
    sql::ServiceLogin m_login;
    Clock m_clock;
    CopySettings m_settings;
    bool m_running = false;
    std::unique_ptr<CopyMaker> m_maker;
    std::thread m_thread;
    CopyOutcome m_last;
};

} // namespace safety
