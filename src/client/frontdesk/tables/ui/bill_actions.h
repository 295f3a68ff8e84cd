#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace lumo::client {

class TData;

// The board's selected tile as the table actions need it.
struct SelectedTable {
    QString id;
    QString bh;
    QString status;
    QString djbh;
};

// What an action changed: the board reloads from the database when `changed` is set.
struct TableActionResult {
    bool changed = false;
    QString billNo;
    QStringList tables; // opened or freed
    QString select;     // the table the board selects afterwards (a moved party's new table)
};

// "顾客开单": a free or reserved table (a reserved one after a question).
TableActionResult Action_Cust_KD(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "增加消费": an occupied table.
TableActionResult Action_Cust_XF(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "顾客结账": an occupied table.
TableActionResult Action_Cust_JZ(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "房台更换": the party of an occupied table moves to a free one.
TableActionResult Action_Cust_Ghct(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "合并账单": a table alone on its bill joins another table's bill.
TableActionResult Action_Cust_HB(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "拆分账单": a linked table leaves its bill with its own lines.
TableActionResult Action_Cust_CF(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "快餐外卖": a sale without a table, ordered and settled at once, or dropped whole.
TableActionResult Action_Cust_KC(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);

} // namespace lumo::client
