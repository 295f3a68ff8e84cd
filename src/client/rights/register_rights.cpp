/*
 * Registers the TfrmPopedom window with the command registry under the name "TfrmPopedom".
 */
#include "client/rights/register_rights.h"

#include "client/rights/popedom_window.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerRights(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmPopedom>(QStringLiteral("TfrmPopedom"));
}

} // namespace lumo::client
