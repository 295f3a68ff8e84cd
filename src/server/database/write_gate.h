#pragma once

#include "server/database/wal_flush.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace lumo::server::engine {
class Connection;
}

namespace lumo::server::database {

// Serialises the write transactions that this process's sessions run on one database file. The
// engine would arbitrate as well, but its busy handler waits by sleeping in growing steps; the
// gate hands the file to the next writer the moment the previous one commits, which keeps the
// slowest checkout of a busy evening close to the typical one.
std::unique_lock<std::mutex> lockForWriting(const QString& databaseFile);

// Counts the commits of this process that changed users, groups or rights in one database file;
// a session compares it with the count it last read its rights at. One server owns a data folder,
// so no other process writes them.
std::atomic<quint64>& standingEpoch(const QString& databaseFile);

// A request's hold on the write gate of a connection's file. Letting go notes all the file has
// committed so far, which must be on the disk before the reply leaves: the request's own commits,
// and any it relied on under the gate (a reply answered from its record).
class WriteTurn {
public:
    WriteTurn(const engine::Connection& db, UnflushedCommits& unflushed);
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;
    ~WriteTurn();

private:
    std::unique_lock<std::mutex> m_gate; // let go after the note
    WalFlush& m_log;
    UnflushedCommits& m_unflushed;
};

} // namespace lumo::server::database
