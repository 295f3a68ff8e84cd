/*
 * Takes backups of the data folder, either daily at a set time on a worker thread or on demand
 * through takeNow. m_next holds the next due time. A single-shot timer is re-armed after each
 * firing, for no more than an hour ahead, until that time has passed. The m_running mutex keeps a
 * scheduled run and a direct run from overlapping, and the destructor joins any worker thread
 * still running.
 */
#include "server/app/backup_scheduler.h"

#include "server/session/session_log.h"

#include <QDateTime>

#include <algorithm>

namespace lumo::server::app {

BackupScheduler::BackupScheduler(const database::DataFolder& data, QString backupRoot, int keep, QTime at,
                                 session::SessionLog& log, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_root(std::move(backupRoot))
    , m_keep(keep)
    , m_at(at)
    , m_log(log)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The timer also fires on hourly checks, so a backup is taken only once the due time has
        // passed; clearing m_next then makes scheduleNext pick the next day.
        if (QDateTime::currentDateTime() >= m_next) {
            takeSoon();
            m_next = {};
        }
        scheduleNext();
    });
    scheduleNext();
}

BackupScheduler::~BackupScheduler()
{
    m_timer.stop();
    // The worker thread uses this object's members, so it is joined before they are destroyed.
    if (m_scheduled.joinable())
        m_scheduled.join();
}

void BackupScheduler::takeSoon()
{
    // If the previous run is still going, this join blocks the calling thread until it ends.
    if (m_scheduled.joinable())
        m_scheduled.join();
    m_scheduled = std::thread([this] { takeNow(); });
}

database::BackupReport BackupScheduler::takeNow()
{
    // A scheduled run and a direct takeNow call both pass through here, so takeBackup is never run
    // twice at once.
    const std::lock_guard<std::mutex> one(m_running);
    const database::BackupReport report = database::takeBackup(m_data, m_root, m_keep);
    m_log.append(report.message);
    return report;
}

void BackupScheduler::scheduleNext()
{
    // An invalid time turns scheduling off; takeNow still works.
    if (!m_at.isValid())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (!m_next.isValid()) {
        m_next = QDateTime(now.date(), m_at);
        // With a time of 02:00 and the clock at 09:00, today's time has passed, so the next run is
        // tomorrow at 02:00.
        if (m_next <= now)
            m_next = m_next.addDays(1);
    }
    // Re-armed at most every hour, so a clock change or a sleeping machine is caught up with.
    m_timer.start(static_cast<int>(std::clamp<qint64>(now.msecsTo(m_next), 1000, 3600 * 1000)));
}

} // namespace lumo::server::app
