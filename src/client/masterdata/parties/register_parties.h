#pragma once

namespace lumo::client {

class CommandRegistry;

// The customer and supplier lists: "TfrmCust", "TfrmVendCust".
void registerParties(CommandRegistry& registry);

} // namespace lumo::client
