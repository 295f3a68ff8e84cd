#include "client/frontdesk/tables/ui/register_tables.h"

#include "client/frontdesk/tables/ui/bill_actions.h"
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/frm_fang_tai_set.h"
#include "client/frontdesk/tables/ui/frm_yd.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/ui/command_registry.h"

namespace lumo::client {

namespace {

using TableAction = TableActionResult (*)(QWidget*, TData&, const std::optional<SelectedTable>&);

// A bill action on the board's selected table. Whatever the dialogs wrote is read back as a
// whole, so the tiles and counts show the database rather than a guess of what changed.
// Merging and splitting act on the table the last scan remembered, without scanning again.
enum class Pick { Selected, Remembered };

CommandHandler onTable(TableAction action, Pick pick = Pick::Selected)
{
    return [action, pick](QWidget* owner, TData& data) {
        TableBoard* board = TableBoard::find(owner);
        std::optional<SelectedTable> table;
        TFrameItem* tile = nullptr;
        if (board)
            tile = pick == Pick::Selected ? board->SelectedTile() : board->RememberedTile();
        if (tile)
            table = SelectedTable{tile->ID(), tile->BH(), tile->Status(), tile->DJBH()};
        const TableActionResult result = action(owner, data, table);
        if (!result.changed || !board)
            return;
        board->Reload();
        if (TFrameItem* next = result.select.isEmpty() ? nullptr : board->FindTileByBH(result.select))
            board->SelectTile(next);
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
    registry.addWindowOf<TfrmYD>(QStringLiteral("TfrmYD"));
    registry.addHandler(QStringLiteral("Action_Cust_KD"), onTable(&Action_Cust_KD));
    registry.addHandler(QStringLiteral("Action_Cust_XF"), onTable(&Action_Cust_XF));
    registry.addHandler(QStringLiteral("Action_Cust_JZ"), onTable(&Action_Cust_JZ));
    registry.addHandler(QStringLiteral("Action_Cust_Ghct"), onTable(&Action_Cust_Ghct));
    registry.addHandler(QStringLiteral("Action_Cust_HB"), onTable(&Action_Cust_HB, Pick::Remembered));
    registry.addHandler(QStringLiteral("Action_Cust_CF"), onTable(&Action_Cust_CF, Pick::Remembered));
    registry.addHandler(QStringLiteral("Action_Cust_KC"), onTable(&Action_Cust_KC));
}

} // namespace lumo::client
