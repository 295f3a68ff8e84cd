/*
 * Registers the users window and the project tree window, neither of which needs a dataset, and
 * gives the rights window the function that runs the user group dialog.
 */
#include "client/masterdata/register_masterdata.h"

#include "client/masterdata/tree_windows.h"
#include "client/masterdata/users/sys_user.h"
#include "client/rights/popedom_window.h"
#include "client/session/tdata.h"
#include "client/ui/command_registry.h"
#include "client/ui/modal_runner.h"

namespace lumo::client {

namespace {

// Opens the AppUserGroup dataset when closed, runs the group dialog modally in the given mode and
// returns whether the dialog applied its changes.
bool editGroup(QWidget* parent, TData& data, QChar mode)
{
    ClientDataSet& groups = data.dataSet(QStringLiteral("AppUserGroup"));
    if (!groups.Active())
        groups.Open();
    TfrmUserGroupEdit dialog(parent);
    dialog.setDataSet(&groups);
    dialog.EditMode = QString(mode);
    ModalRunner::exec(dialog);
    return dialog.Applied;
}

} // namespace

void registerMasterData(CommandRegistry& registry)
{
    registry.addWindowWithoutData<TfrmSysUser>(QStringLiteral("TfrmSysUser"));
    registry.addWindowWithoutData<TPub_ProjectFrm>(QStringLiteral("TPub_ProjectFrm"));
    TfrmPopedom::setGroupDialog(&editGroup);
}

} // namespace lumo::client
