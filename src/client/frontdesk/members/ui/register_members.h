#pragma once

namespace lumo::client {

class CommandRegistry;

// The members list.
void registerMembers(CommandRegistry& registry);

} // namespace lumo::client
