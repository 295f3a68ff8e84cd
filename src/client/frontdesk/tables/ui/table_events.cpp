/*
 * The one shared TableEvents object, created on first use.
 */
#include "client/frontdesk/tables/ui/table_events.h"

namespace lumo::client {

TableEvents& TableEvents::instance()
{
    static TableEvents events;
    return events;
}

} // namespace lumo::client
