#pragma once

namespace lumo::client {

class CommandRegistry;

// The users list and the code lists; the rights window's group dialog comes with the users.
void registerMasterData(CommandRegistry& registry);

} // namespace lumo::client
