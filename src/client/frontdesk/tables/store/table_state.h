#pragma once

#include <QString>
#include <QStringList>

#include "client/frontdesk/tables/store/states.h"

#include <optional>

// What a table's state means on the board: its tile caption and which table actions it allows.
// The states are those of states.h; "全部" is the board's filter for every state.
namespace lumo::client::board {

inline const QString StateAll = QStringLiteral("全部");

// Four lines, the first blank: table number, room, state.
QString tileCaption(const QString& bh, const QString& housemc, const QString& state);

// Actions that only make sense on a table with an open bill, and the one that opens a bill.
// Menu items named here as well as actions, because two of them are greyed on their own.
const QStringList& occupiedTableActions();
inline const QString OpenTableAction = QStringLiteral("Action_Cust_KD");
inline const QString OrderAction = QStringLiteral("Action_Cust_XF");

// Whether the occupied-table actions are enabled for a selected table in `state` (the open
// action gets the opposite); none for an unknown state, which leaves the actions as they are.
std::optional<bool> occupiedActionsEnabled(const QString& state);

// The action a double click on a tile runs; empty for an unknown state.
QString doubleClickAction(const QString& state);

} // namespace lumo::client::board
