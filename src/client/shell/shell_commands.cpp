#include "client/shell/shell_commands.h"

#include "client/frontdesk/rooms/frm_fang_tai_set.h"
#include "client/masterdata/goods/frm_hp.h"
#include "client/rights/popedom_window.h"
#include "client/session/account_sets_window.h"
#include "client/session/login_dialog.h"
#include "client/shell/command_registry.h"

namespace lumo::client {

namespace {

template <typename Window> CommandWindowFactory windowOf()
{
    return
        [](QWidget* owner, TData& data) -> std::unique_ptr<QDialog> { return std::make_unique<Window>(data, owner); };
}

} // namespace

void registerShellCommands()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerCommand(QStringLiteral("TfrmSysPassword"), windowOf<TfrmSysPassword>());
    registerCommand(QStringLiteral("TfrmZTManager"), windowOf<TfrmZTManager>());
    registerCommand(QStringLiteral("TfrmPopedom"), windowOf<TfrmPopedom>());
    registerCommand(QStringLiteral("TFrmFangTaiSet"), windowOf<TFrmFangTaiSet>());
    registerCommand(QStringLiteral("TfrmHp"), windowOf<TfrmHp>());
}

} // namespace lumo::client
