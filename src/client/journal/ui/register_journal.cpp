/*
 * Adds the journal window to the command registry under the name "TfrmJournal".
 */
#include "client/journal/ui/register_journal.h"

#include "client/journal/ui/journal_window.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerJournal(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmJournal>(QStringLiteral("TfrmJournal"));
}

} // namespace lumo::client
