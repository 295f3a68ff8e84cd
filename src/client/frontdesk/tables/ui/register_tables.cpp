#include "client/frontdesk/tables/ui/register_tables.h"

#include "client/frontdesk/tables/ui/bill_actions.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/frm_fang_tai_set.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

namespace {

using TableAction = TableActionResult (*)(QWidget*, TData&, const std::optional<SelectedTable>&);

// A bill action on the board's selected table. Whatever the dialogs wrote is read back as a
// whole, so the tiles and counts show the database rather than a guess of what changed.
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

void registerTables(CommandRegistry& registry)
{
    registry.setCentre([](QWidget* host, QMenu* tilePopup, TData& data) {
        auto* board = new TableBoard(data);
        board->setActionHost(host, tilePopup);
        return CentreView{board, [board] { board->UpdateActionStates(); }};
    });
    registry.addWindowOf<TFrmFangTaiSet>(QStringLiteral("TFrmFangTaiSet"));
    registry.addHandler(QStringLiteral("Action_Cust_KD"), onSelectedTable(&Action_Cust_KD));
    registry.addHandler(QStringLiteral("Action_Cust_XF"), onSelectedTable(&Action_Cust_XF));
    registry.addHandler(QStringLiteral("Action_Cust_JZ"), onSelectedTable(&Action_Cust_JZ));
}

} // namespace lumo::client
