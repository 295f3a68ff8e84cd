#pragma once

#include <QString>

namespace lumo::server::session {

// An UPDATE without SET would change every row of its table: such a command is not run.
// Only the start of the text is examined, as the log's operators know it.
bool commandAllowed(const QString& sql);

} // namespace lumo::server::session
