#pragma once

namespace lumo::client {

// Registers the windows that exist so far under their command names; later windows add
// their own registerCommand line here.
void registerShellCommands();

} // namespace lumo::client
