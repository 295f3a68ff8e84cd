/*
 * Registers the goods list window TfrmHp in the command registry under its class name.
 */
#include "client/masterdata/goods/register_goods.h"

#include "client/masterdata/goods/frm_hp.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerGoods(CommandRegistry& registry)
{
    registry.addWindowOf<TfrmHp>(QStringLiteral("TfrmHp"));
}

} // namespace lumo::client
