/*
 * Registers the members list window, TfrmVip, with the command registry under its class name.
 */
#include "client/frontdesk/members/ui/register_members.h"

#include "client/frontdesk/members/ui/vip_window.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerMembers(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmVip>(QStringLiteral("TfrmVip"));
}

} // namespace lumo::client
