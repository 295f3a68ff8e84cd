#pragma once

namespace lumo::client {

class CommandRegistry;

// The password and account-set windows.
void registerStartup(CommandRegistry& registry);

} // namespace lumo::client
