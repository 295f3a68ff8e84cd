#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace lumo::server::database {

// Makes the commits that sessions write to one database file's log durable together. Sessions
// commit without waiting for the disk; each then waits, before it answers, for a flush of the log
// that began after its commit. One session at a time flushes; the commits that land meanwhile are
// all covered by the next single flush.
class WalFlush {
public:
    // Flushes the log to the disk; false with the reason when it could not.
    using Sync = std::function<bool(QString* failure)>;

    explicit WalFlush(Sync sync);
    WalFlush(const WalFlush&) = delete;
    WalFlush& operator=(const WalFlush&) = delete;

    // The one of the log file at `logFile` (the engine's name for it), for the process's life.
    static WalFlush& forLog(const QString& logFile);

    // Called once a commit is in the log: its number, in the order of the commits.
    quint64 committed();
    quint64 lastCommitted() const;

    // Returns once commit `sequence` is on the disk. A flush that fails fails every commit it was
    // to cover and every later one: a log with a hole loses all that follows it.
    bool waitFlushed(quint64 sequence, QString* failure);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_flushEnded;
    Sync m_sync;
    quint64 m_committed = 0;
    quint64 m_flushed = 0;
    bool m_flushing = false;
    QString m_failure;
};

// The commits a session made or relied on while answering one request: on the disk before the
// reply leaves.
class UnflushedCommits {
public:
    void note(WalFlush& log, quint64 sequence);
    // Waits for every noted commit and forgets them; false with the reason when one was not flushed.
    bool flush(QString* failure);

private:
    std::vector<std::pair<WalFlush*, quint64>> m_commits; // the latest per log
};

} // namespace lumo::server::database
