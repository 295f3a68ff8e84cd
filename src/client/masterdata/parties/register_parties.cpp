/*
 * Adds the customer and supplier list windows to the command registry, each under its own class
 * name.
 */
#include "client/masterdata/parties/register_parties.h"

#include "client/masterdata/parties/party_windows.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerParties(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmCust>(QStringLiteral("TfrmCust"));
    registry.addWindowOf<TfrmVendCust>(QStringLiteral("TfrmVendCust"));
}

} // namespace lumo::client
