#include "server/database/write_gate.h"

#include "server/engine/connection.h"

#include <QFileInfo>
#include <QHash>

#include <memory>

namespace lumo::server::database {

std::unique_lock<std::mutex> lockForWriting(const QString& databaseFile)
{
    static std::mutex registryMutex;
    static QHash<QString, std::shared_ptr<std::mutex>> gates;
    std::shared_ptr<std::mutex> gate;
    {
        std::lock_guard lock(registryMutex);
        std::shared_ptr<std::mutex>& entry = gates[QFileInfo(databaseFile).absoluteFilePath()];
        if (!entry)
            entry = std::make_shared<std::mutex>();
        gate = entry;
    }
    // Gates live as long as the process (one per database file), so the reference stays valid.
    return std::unique_lock<std::mutex>(*gate);
}

std::atomic<quint64>& standingEpoch(const QString& databaseFile)
{
    static std::mutex registryMutex;
    static QHash<QString, std::shared_ptr<std::atomic<quint64>>> epochs;
    std::lock_guard lock(registryMutex);
    std::shared_ptr<std::atomic<quint64>>& entry = epochs[QFileInfo(databaseFile).absoluteFilePath()];
    if (!entry)
        entry = std::make_shared<std::atomic<quint64>>(0);
    // Counters live as long as the process, so the reference stays valid.
    return *entry;
}

WriteTurn::WriteTurn(const engine::Connection& db, UnflushedCommits& unflushed)
    : m_gate(lockForWriting(db.path()))
    , m_log(WalFlush::forLog(db.logFile()))
    , m_unflushed(unflushed)
{
}

WriteTurn::~WriteTurn()
{
    m_unflushed.note(m_log, m_log.lastCommitted());
}

} // namespace lumo::server::database
