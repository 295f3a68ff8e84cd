#pragma once

#include <QString>

#include <mutex>

namespace lumo::server::database {

// Serialises the write transactions that this process's sessions run on one database file. The
// engine would arbitrate as well, but its busy handler waits by sleeping in growing steps; the
// gate hands the file to the next writer the moment the previous one commits, which keeps the
// slowest checkout of a busy evening close to the typical one.
std::unique_lock<std::mutex> lockForWriting(const QString& databaseFile);

} // namespace lumo::server::database
