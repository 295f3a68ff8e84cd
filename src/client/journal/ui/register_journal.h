#pragma once

namespace lumo::client {

class CommandRegistry;

// "操作日志".
void registerJournal(CommandRegistry& registry);

} // namespace lumo::client
