#include "client/frontdesk/tables/ui/bill_actions.h"

#include "client/ui/modal_runner.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/frm_cust_kd.h"
#include "client/frontdesk/tables/ui/frm_cust_xf.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

namespace lumo::client {

namespace {

bool requireTile(QWidget* owner, const std::optional<SelectedTable>& tile)
{
    if (tile)
        return true;
    MessageBox::warning(owner, QStringLiteral("提示"), QStringLiteral("请选择餐桌！"));
    return false;
}

void showError(QWidget* owner, const std::exception& e)
{
    MessageBox::error(owner, QString::fromStdString(e.what()));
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
    if (tile->status == tables::TableReserved) {
        if (MessageBox::question(owner, QStringLiteral("询问"), QStringLiteral("此餐台已经预订，确定开台吗？")) !=
            QMessageBox::Yes)
            return {};
    }
    try {
        // The booking is taken up now, even if the dialog is then cancelled.
        if (tile->status == tables::TableReserved)
            takeUpReservation(data.cn(), tile->bh);
        TFrmCustKD dialog(data, tile->bh, tile->djbh, owner);
        if (ModalRunner::exec(dialog) != QDialog::Accepted)
            return {};
        return {true, dialog.billNo(), dialog.selectedTables()};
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
        const bool saved = ModalRunner::exec(dialog) == QDialog::Accepted;
        return {saved, tile->djbh, {tile->bh}};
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
        return {true, tile->djbh, dialog.freedTables()};
    } catch (const std::exception& e) {
        showError(owner, e);
        return {};
    }
}

} // namespace lumo::client
