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
};

// "顾客开单": a free or reserved table (a reserved one after a question).
TableActionResult Action_Cust_KD(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "增加消费": an occupied table.
TableActionResult Action_Cust_XF(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);
// "顾客结账": an occupied table.
TableActionResult Action_Cust_JZ(QWidget* owner, TData& data, const std::optional<SelectedTable>& tile);

} // namespace lumo::client
