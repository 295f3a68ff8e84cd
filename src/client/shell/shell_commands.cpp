/*
 * Collects the command registrations of every feature into the single CommandRegistry instance by
 * passing that registry to each feature's register function in turn. A static flag makes any later
 * call return at once, so each feature registers only once per process.
 */
#include "client/shell/shell_commands.h"

#include "client/documents/ui/register_documents.h"
#include "client/frontdesk/members/ui/register_members.h"
#include "client/frontdesk/reports/ui/register_reports.h"
#include "client/frontdesk/tables/ui/register_tables.h"
#include "client/journal/ui/register_journal.h"
#include "client/masterdata/goods/register_goods.h"
#include "client/masterdata/parties/register_parties.h"
#include "client/masterdata/register_masterdata.h"
#include "client/rights/register_rights.h"
#include "client/startup/register_startup.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerShellCommands()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag is set before any register call runs, so even a call made while registration is
    // under way returns at once.
    registered = true;
    CommandRegistry& registry = CommandRegistry::instance();
    registerStartup(registry);
    registerRights(registry);
    registerTables(registry);
    registerMembers(registry);
    registerReports(registry);
    registerJournal(registry);
    registerMasterData(registry);
    registerGoods(registry);
    registerParties(registry);
    registerDocuments(registry);
}

} // namespace lumo::client
