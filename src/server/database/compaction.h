#pragma once

#include <QString>

namespace lumo::server::database {

// Compacts an account-set database in place: a compacted copy db1.db is written beside it, the
// old file becomes LumoData.$$$ and the copy takes its name. Stale transient files are removed
// first. When the final rename fails, both the old file and the copy are kept for recovery.
// Throws engine::Error when the file cannot be compacted (missing, in use by another session).
bool compactFile(const QString& file);

} // namespace lumo::server::database
