/*
 * Runs the board's table actions on the selected tile. Each action checks the tile's state and
 * warns when it does not fit, then opens its modal dialog. The dialog either writes the change
 * itself or leaves the write to a store call made after it is accepted. The action then tells the
 * board, in a TableActionResult, whether to reload, which bill and tables changed, and what to
 * select. Moves go through guardedMove, which separates refused batches from other failures. Every
 * action catches std::exception failures and shows them in a message box.
 */
#include "client/frontdesk/tables/ui/bill_actions.h"

#include "client/ui/modal_runner.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/frm_cust_kd.h"
#include "client/frontdesk/tables/ui/frm_cust_moves.h"
#include "client/frontdesk/tables/ui/frm_cust_xf.h"
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

namespace lumo::client {

namespace {

bool requireTile(QWidget* owner, const std::optional<SelectedTable>& tile)
{
    // An empty optional means no tile is selected. The actions that use `tile` call this before
    // dereferencing it.
    if (tile)
        return true;
    MessageBox::warning(owner, QStringLiteral("提示"), QStringLiteral("请选择餐桌！"));
    return false;
}

void showError(QWidget* owner, const std::exception& e)
{
    MessageBox::error(owner, QString::fromStdString(e.what()));
}

void showRefusal(QWidget* owner, const BatchRefused& refused)
{
    MessageBox::warning(owner, QStringLiteral("提示"), moveRefusalMessage(refused.reason()));
}

bool requireOccupied(QWidget* owner, const std::optional<SelectedTable>& tile, const QString& message)
{
    if (!requireTile(owner, tile))
        return false;
    // Only the occupied state passes. Free, reserved or any other word gets the caller's message.
    if (tile->status == tables::TableOccupied)
        return true;
    MessageBox::warning(owner, QStringLiteral("提示"), message);
    return false;
}

// The take-away that was not settled goes whole; saying so when even that failed.
void dropTakeAway(QWidget* owner, TData& data, const QString& billNo)
{
    try {
        // Runs as its own batch. If it fails, the message names the bill so the leftover rows can
        // be found.
        runBatch(data.cn(), dropTakeAwayStatements(billNo));
    } catch (const std::exception& e) {
        MessageBox::error(owner, QStringLiteral("外卖单 %1 未能撤销：").arg(billNo) + QString::fromStdString(e.what()));
    }
}

} // namespace

TableActionResult Action_Cust_KD(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireTile(owner, tile))
        return {};
    if (tile->status == tables::TableOccupied) {
        MessageBox::warning(owner, QStringLiteral("提示"), QStringLiteral("请选择空闲的餐桌开单！"));
        return {};
    }
    // A reserved table asks first. A free table, or any state other than occupied, goes straight
    // to the dialog.
    if (tile->status == tables::TableReserved) {
        if (MessageBox::question(owner, QStringLiteral("询问"), QStringLiteral("此餐台已经预订，确定开台吗？")) !=
            QMessageBox::Yes)
            return {};
    }
    try {
        TFrmCustKD dialog(data, tile->bh, tile->djbh, owner);
        if (ModalRunner::exec(dialog) != QDialog::Accepted)
            return {};
        // The tables to repaint as opened come from the dialog, not just the selected tile.
        return {true, dialog.billNo(), dialog.selectedTables(), {}};
    } catch (const std::exception& e) {
        showError(owner, e);
        return {};
    }
}

TableActionResult Action_Cust_XF(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireTile(owner, tile))
        return {};
    if (tile->status != tables::TableOccupied) {
        MessageBox::warning(owner, QStringLiteral("提示"),
                            QStringLiteral("餐桌：") + tile->bh + QStringLiteral("还未开单，不能消费！"));
        return {};
    }
    try {
        TFrmCustXF dialog(data, tile->bh, tile->djbh, owner);
        // Closing without saving still returns the bill and table, but with `changed` false, so
        // the board does not reload.
        const bool saved = ModalRunner::exec(dialog) == QDialog::Accepted;
        return {saved, tile->djbh, {tile->bh}, {}};
    } catch (const std::exception& e) {
        showError(owner, e);
        return {};
    }
}

TableActionResult Action_Cust_JZ(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireTile(owner, tile))
        return {};
    if (tile->status != tables::TableOccupied) {
        MessageBox::warning(owner, QStringLiteral("提示"),
                            QStringLiteral("餐桌：") + tile->bh + QStringLiteral("还未开单，不能结账！"));
        return {};
    }
    try {
        TFrmCustJZ dialog(data, tile->bh, tile->djbh, owner);
        if (ModalRunner::exec(dialog) != QDialog::Accepted)
            return {};
        // The tables to repaint as freed come from the dialog rather than from the tile alone.
        return {true, tile->djbh, dialog.freedTables(), {}};
    } catch (const std::exception& e) {
        showError(owner, e);
        return {};
    }
}

// Runs a move: a refusal says why and has the board read again (another workstation acted), any
// other failure says what went wrong and changes nothing. `failure` heads that message.
template <typename Fn> TableActionResult guardedMove(QWidget* owner, Fn&& move, const QString& failure = QString())
{
    try {
        // A move that returns normally gives its own result. A cancelled dialog inside it gives
        // the empty result.
        return move();
    } catch (const BatchRefused& refused) {
        showRefusal(owner, refused);
        // `changed` is set with no bill, tables or selection, so the board reloads but selects
        // nothing new.
        return {true, {}, {}, {}};
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            showError(owner, e);
        else
            MessageBox::warning(owner, QStringLiteral("提示"),
                                failure + QLatin1Char('\n') + QString::fromStdString(e.what()));
        // The empty result leaves the board untouched, since a failed batch wrote nothing.
        return {};
    }
}

TableActionResult Action_Cust_Ghct(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireOccupied(owner, tile, QStringLiteral("请选择的开单餐桌！")))
        return {};
    return guardedMove(owner, [&]() -> TableActionResult {
        TFrmCustGH dialog(data, tile->bh, tile->djbh, owner);
        if (ModalRunner::exec(dialog) != QDialog::Accepted)
            return {};
        // The batch checks again the states the dialog saw. A table taken meanwhile makes it throw
        // BatchRefused to guardedMove.
        changeTable(data.cn(), {tile->djbh, tile->bh, dialog.target()});
        // Both tables are repainted, and the board selects the new one, where the party now sits.
        return {true, tile->djbh, {tile->bh, dialog.target()}, dialog.target()};
    });
}

TableActionResult Action_Cust_HB(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireOccupied(owner, tile, QStringLiteral("此餐台未使用，不能合并账单！")))
        return {};
    return guardedMove(owner, [&]() -> TableActionResult {
        // Asked of the server before the dialog opens, because only a table alone on its bill may
        // merge.
        if (billIsLinked(data.cn(), tile->djbh)) {
            MessageBox::warning(owner, QStringLiteral("提示"), QStringLiteral("此餐台已联单，不能合并账单！"));
            return {};
        }
        TFrmCustHB dialog(data, tile->bh, tile->djbh, owner);
        if (ModalRunner::exec(dialog) != QDialog::Accepted)
            return {};
        mergeBills(data.cn(), {tile->bh, tile->djbh, dialog.targetTable(), dialog.targetBill()});
        // The result names the target's bill, which the moved table now carries, and keeps this
        // tile selected.
        return {true, dialog.targetBill(), {tile->bh}, tile->bh};
    });
}

TableActionResult Action_Cust_CF(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile)
{
    if (!requireOccupied(owner, tile, QStringLiteral("餐台未开单！")))
        return {};
    return guardedMove(
        owner,
        [&]() -> TableActionResult {
            if (!billIsLinked(data.cn(), tile->djbh)) {
                MessageBox::warning(owner, QStringLiteral("提示"), QStringLiteral("该餐台未联单，不能拆分账单！"));
                return {};
            }
            if (MessageBox::question(owner, QStringLiteral("询问"),
                                     QStringLiteral("确认把【") + tile->bh +
                                         QStringLiteral("】拆分账单，单独结账吗？")) != QMessageBox::Yes)
                return {};
            // `newBill` stays empty because splitBillNumbered draws the number in the same run.
            // The new header's time comes from the server clock.
            const BillSplit split{tile->bh, tile->djbh, QString(), data.GetServerDateTime(),
                                  settings().CurrentUserName};
            const QString newBill = splitBillNumbered(data.cn(), split);
            return {true, newBill, {tile->bh}, tile->bh};
        },
        QStringLiteral("拆分账单失败！"));
}

TableActionResult Action_Cust_KC(QWidget* owner, TData& data, const std::optional<SelectedTable>&)
{
    QString billNo;
    try {
        // The number is drawn from the server date before any dialog opens, so the ordering dialog
        // writes under it.
        billNo = newBillNumber(data.cn(), data.GetServerDate());
        bool ordered = false;
        {
            // The scope destroys the ordering dialog before checkout opens. Both dialogs use the
            // take-away word as their table.
            TFrmCustXF dialog(data, TakeAwayTable, billNo, owner);
            ordered = ModalRunner::exec(dialog) == QDialog::Accepted;
        }
        // A save refused half-way may have left the header: nothing of an unfinished sale stays.
        if (!ordered) {
            dropTakeAway(owner, data, billNo);
            // Returns at once, so checkout never opens for a sale that was not ordered.
            return {true, billNo, {}, {}};
        }
        TFrmCustJZ checkout(data, TakeAwayTable, billNo, owner);
        // Cancelling checkout drops the ordered sale as well, so an unpaid take-away is not kept.
        if (ModalRunner::exec(checkout) != QDialog::Accepted)
            dropTakeAway(owner, data, billNo);
    } catch (const std::exception& e) {
        showError(owner, e);
        // An empty number means the draw itself failed, so there is nothing to drop.
        if (!billNo.isEmpty())
            dropTakeAway(owner, data, billNo);
    }
    // No table changed, but the ordering dialog borrowed the board's line list: it is read again.
    return {!billNo.isEmpty(), billNo, {}, {}};
}

} // namespace lumo::client
