#pragma once

namespace lumo::client {

class CommandRegistry;

// The four report windows, "挂账结算" from the bill actions, and "系统设置".
void registerReports(CommandRegistry& registry);

} // namespace lumo::client
