#pragma once

namespace lumo::client {

class CommandRegistry;

// The goods list.
void registerGoods(CommandRegistry& registry);

} // namespace lumo::client
