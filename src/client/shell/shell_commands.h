#pragma once

namespace lumo::client {

// Lets every feature register its commands, once per process; a new feature adds its register
// call here.
void registerShellCommands();

} // namespace lumo::client
