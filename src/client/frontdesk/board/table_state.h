#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// What a table's state means on the board: its colour, its tile caption and which table
// actions it allows. The states are the texts stored in CY_HouseTable.Status.
namespace lumo::client::board {

inline const QString StateFree = QStringLiteral("空闲");
inline const QString StateOccupied = QStringLiteral("占用");
inline const QString StateReserved = QStringLiteral("预订");
inline const QString StateAll = QStringLiteral("全部");

// The tile colour of a state; none for a text that is no known state (the tile keeps its colour).
std::optional<QColor> stateColour(const QString& state);
QColor defaultTileColour();
// White on the dark state colours, black on the light one (reserved), so captions stay readable.
QColor captionColour(const QColor& background);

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
