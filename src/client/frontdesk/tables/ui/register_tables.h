#pragma once

namespace lumo::client {

class CommandRegistry;

// The table board in the main window's centre, the bill actions on its selected table, and room and table setup.
void registerTables(CommandRegistry& registry);

} // namespace lumo::client
