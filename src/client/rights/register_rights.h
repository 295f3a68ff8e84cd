#pragma once

namespace lumo::client {

class CommandRegistry;

// The rights window.
void registerRights(CommandRegistry& registry);

} // namespace lumo::client
