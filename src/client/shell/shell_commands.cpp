#include "client/shell/shell_commands.h"

#include "client/frontdesk/members/ui/vip_window.h"
#include "client/frontdesk/tables/ui/bill_actions.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/frm_fang_tai_set.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/masterdata/goods/frm_hp.h"
#include "client/masterdata/modal_runner.h"
#include "client/masterdata/tree_windows.h"
#include "client/masterdata/users/sys_user.h"
#include "client/rights/popedom_window.h"
#include "client/session/tdata.h"
#include "client/shell/command_registry.h"
#include "client/startup/account_sets_window.h"
#include "client/startup/login_dialog.h"

namespace lumo::client {

namespace {

template <typename Window> CommandWindowFactory windowOf()
{
    return
        [](QWidget* owner, TData& data) -> std::unique_ptr<QDialog> { return std::make_unique<Window>(data, owner); };
}

// Windows that find the data module themselves.
template <typename Window> CommandWindowFactory windowWithoutData()
{
    return [](QWidget* owner, TData&) -> std::unique_ptr<QDialog> { return std::make_unique<Window>(owner); };
}

// The rights window's group dialog comes with the user windows.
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

using TableAction = TableActionResult (*)(QWidget*, TData&, const std::optional<SelectedTable>&);

// A bill action on the board's selected table. The board and the bill dialogs do not know
// each other; they meet here. Whatever the dialogs wrote is read back as a whole, so the
// tiles and counts show the database rather than a guess of what changed.
CommandHandler onSelectedTable(TableAction action)
{
    return [action](QWidget* owner, TData& data) {
        TableBoard* board = TableBoard::find(owner);
        std::optional<SelectedTable> selected;
        if (TFrameItem* tile = board ? board->SelectedTile() : nullptr)
            selected = SelectedTable{tile->ID(), tile->BH(), tile->Status(), tile->DJBH()};
        if (action(owner, data, selected).changed && board)
            board->Reload();
    };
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
    registerCommand(QStringLiteral("TfrmVip"), windowOf<TfrmVip>());
    registerCommand(QStringLiteral("TfrmSysUser"), windowWithoutData<TfrmSysUser>());
    registerCommand(QStringLiteral("TPub_ProjectFrm"), windowWithoutData<TPub_ProjectFrm>());
    TfrmPopedom::setGroupDialog(&editGroup);
    registerCommandHandler(QStringLiteral("Action_Cust_KD"), onSelectedTable(&Action_Cust_KD));
    registerCommandHandler(QStringLiteral("Action_Cust_XF"), onSelectedTable(&Action_Cust_XF));
    registerCommandHandler(QStringLiteral("Action_Cust_JZ"), onSelectedTable(&Action_Cust_JZ));
}

} // namespace lumo::client
