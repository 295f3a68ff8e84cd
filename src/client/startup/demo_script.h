#pragma once

#include <QString>

namespace lumo::client {

// On the first start: the statements of demo.txt beside the program, one per line, run against
// the account set and the file then removed. A failing statement is skipped, as the script's
// authors expect; false only when the file exists but cannot be read.
bool runDemonstrationScript(const QString& path);

} // namespace lumo::client
