/*
 * Registers the password-change and account-set windows with the command registry under their
 * class names, so commands can open them by those strings.
 */
#include "client/startup/register_startup.h"

#include "client/startup/account_sets_window.h"
#include "client/startup/login_dialog.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerStartup(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmSysPassword>(QStringLiteral("TfrmSysPassword"));
    registry.addWindowOf<TfrmZTManager>(QStringLiteral("TfrmZTManager"));
}

} // namespace lumo::client
