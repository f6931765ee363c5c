#include "safety/CopyRunner.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace safety {

CopyRunner::CopyRunner(const QString &databaseName, const sql::ServiceLogin &login, Clock clock, QObject *parent)
    : QObject(parent), m_database(databaseName.trimmed()), m_login(login), m_clock(std::move(clock)),
      m_settings(CopySettings::read())
{ }

CopyRunner::~CopyRunner()
{
    if (m_maker) m_maker->cancel();
    if (m_thread.joinable()) m_thread.join();
}

bool CopyRunner::applies() const
{
    return m_settings.enabled && !m_database.isEmpty() && !sql::LocateDatabase(m_database).isRemote();
}

bool CopyRunner::dueAtStart() const
{
    return applies() && CopySchedule(m_settings.periodDays)
                                .dueAtStart(m_clock(), newestCopy(m_settings.effectiveFolder(), m_database));
}

bool CopyRunner::dueAtClose() const
{
    return applies() && CopySchedule(m_settings.periodDays)
                                .dueAtClose(m_clock(), newestCopy(m_settings.effectiveFolder(), m_database));
}

bool CopyRunner::start()
{
    if (m_running || !applies()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_maker = std::make_unique<CopyMaker>(m_database, m_settings, m_login, m_clock);
    m_running = true;
    emit started();
    CopyMaker *maker = m_maker.get();
    m_thread = std::thread([this, maker] {
        const CopyOutcome outcome = maker->run([this](const QString &line) {
            QMetaObject::invokeMethod(
                    this, [this, line] { emit progress(line); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
                this, [this, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void CopyRunner::cancel()
{
    if (m_running && m_maker) m_maker->cancel();
}

void CopyRunner::wait()
{
    if (m_thread.joinable()) m_thread.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CopyRunner::done(const CopyOutcome &outcome)
{
    if (!m_running) return;
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    m_last = outcome;
    if (!outcome.failure.isEmpty()) qCWarning(lcSafety).noquote() << outcome.failure;
    for (const QString &w : outcome.warnings)
        qCWarning(lcSafety).noquote() << w;
    emit finished(outcome);
}

} // namespace safety
