/*
 * Registers each command name with the window class it opens. TFrmRptXS_GZJS is added twice, under
 * its own name and under Action_Cust_GZJS, so both names open the same on-account settlement
 * window.
 */
#include "client/frontdesk/reports/ui/register_reports.h"

#include "client/frontdesk/reports/ui/report_windows.h"
#include "client/frontdesk/reports/ui/system_set_frm.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

void registerReports(CommandRegistry& registry)
{
    registry.addWindowOf<TFrmRptXS_Day>(QStringLiteral("TFrmRptXS_Day"));
    registry.addWindowOf<TFrmRptXS_JZD>(QStringLiteral("TFrmRptXS_JZD"));
    registry.addWindowOf<TFrmRptXS_CPPH>(QStringLiteral("TFrmRptXS_CPPH"));
    registry.addWindowOf<TFrmRptXS_GZJS>(QStringLiteral("TFrmRptXS_GZJS"));
    registry.addWindowOf<TFrmRptXS_GZJS>(QStringLiteral("Action_Cust_GZJS"));
    registry.addWindowOf<TSystemSetFrm>(QStringLiteral("TSystemSetFrm"));
}

} // namespace lumo::client
