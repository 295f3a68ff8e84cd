/*
 * Batches the disk flushes of each write-ahead log. Each log has a WalFlush, made by forLog.
 * committed numbers each commit under the mutex. waitFlushed lets one caller at a time run the
 * Sync outside the lock, which covers every commit numbered before it began, while others wait on
 * m_flushEnded. LogFileSync is the Sync for a real log file: it syncs the file and, when the inode
 * changes, its folder. UnflushedCommits keeps the highest number per log for one request and waits
 * on each at the end.
 */
#include "server/database/wal_flush.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::server::database {

namespace {

QString failureOf(const char* what, const QString& path)
{
    // errno is read here, so this must run right after the failing call.
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Flushes the log file as it is now: the engine deletes and creates it again as it goes.
class LogFileSync {
public:
    explicit LogFileSync(const QString& logFile)
        : m_path(logFile)
    {
    }

    bool operator()(QString* failure)
    {
        const QByteArray path = QFile::encodeName(m_path);
        const int log = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (log < 0) {
            // Gone only after a checkpoint moved all of it into the database file and synced it.
            if (errno == ENOENT)
                return true;
            *failure = failureOf("open", m_path);
            return false;
        }
        struct stat status {};
        // fstat takes the inode and device of the file that was actually synced.
        const bool synced = ::fstat(log, &status) == 0 && ::fdatasync(log) == 0;
        if (!synced)
            *failure = failureOf("fdatasync", m_path);
        ::close(log);
        if (!synced)
            return false;
        // A log file the engine just created is durable only once its folder lists it.
        if (status.st_ino != m_inode || status.st_dev != m_device) {
            if (!syncFolder(failure))
                return false;
            // The identity is recorded only after the folder sync succeeds, so a failed folder
            // sync is retried on the next flush.
            m_inode = status.st_ino;
            m_device = status.st_dev;
        }
        return true;
    }

private:
    bool syncFolder(QString* failure) const
    {
        const QString folder = QFileInfo(m_path).absolutePath();
        const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
        if (!synced)
            *failure = failureOf("fsync", folder);
        if (descriptor >= 0)
            ::close(descriptor);
        return synced;
    }

    QString m_path;
    ino_t m_inode = 0;
    dev_t m_device = 0;
};

} // namespace

WalFlush::WalFlush(Sync sync)
    : m_sync(std::move(sync))
{
}

WalFlush& WalFlush::forLog(const QString& logFile)
{
    static std::mutex registryMutex;
    static QHash<QString, std::shared_ptr<WalFlush>> logs;
    std::lock_guard lock(registryMutex);
    // operator[] makes an empty slot for a new path, which is filled at once under the same lock.
    std::shared_ptr<WalFlush>& entry = logs[logFile];
    if (!entry)
        entry = std::make_shared<WalFlush>(LogFileSync(logFile));
    // Kept as long as the process, so the reference stays valid.
    return *entry;
}

quint64 WalFlush::committed()
{
    std::lock_guard lock(m_mutex);
    // Numbers start at 1, so 0 means "nothing committed", and m_flushed at 0 covers it.
    return ++m_committed;
}

quint64 WalFlush::lastCommitted() const
{
    std::lock_guard lock(m_mutex);
    return m_committed;
}

bool WalFlush::waitFlushed(quint64 sequence, QString* failure)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // For example, commits 1 to 3 are made and a flush covers them. A caller waiting for 2 or
        // 3 then returns here without a flush.
        if (sequence <= m_flushed)
            return true;
        // m_failure is never cleared, so after a failed flush every later wait reports it.
        if (!m_failure.isEmpty()) {
            *failure = m_failure;
            return false;
        }
        if (m_flushing) {
            // The running flush may have begun before this commit: wait, then look again.
            m_flushEnded.wait(lock);
            continue;
        }
        m_flushing = true;
        // The flush covers only what was committed before it began. A commit 4 that lands during
        // the sync makes its waiter run the next flush.
        const quint64 covered = m_committed;
        lock.unlock();
        QString reason;
        bool synced = false;
        try {
            // The sync runs without the lock, so committed() and other waiters are not held up by
            // the disk.
            synced = m_sync(&reason);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        lock.lock();
        m_flushing = false;
        if (synced)
            m_flushed = std::max(m_flushed, covered);
        else
            m_failure = reason.isEmpty() ? QStringLiteral("the log could not be flushed") : reason;
        // The waiters wake and loop again, because the flush just ended may not cover their
        // number.
        m_flushEnded.notify_all();
    }
}

void UnflushedCommits::note(WalFlush& log, quint64 sequence)
{
    // One entry per log is enough, because a flush that covers the highest number covers every
    // lower one.
    for (auto& [noted, latest] : m_commits) {
        if (noted == &log) {
            latest = std::max(latest, sequence);
            return;
        }
    }
    m_commits.emplace_back(&log, sequence);
}

bool UnflushedCommits::flush(QString* failure)
{
    // The list is emptied first, so the same commits are not waited for again.
    const auto commits = std::exchange(m_commits, {});
    bool flushed = true;
    for (const auto& [log, sequence] : commits)
        flushed = log->waitFlushed(sequence, failure) && flushed;
    return flushed;
}

} // namespace lumo::server::database
