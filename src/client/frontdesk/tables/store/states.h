#pragma once

#include <QString>

// The words the system stores for the state of a table (CY_HouseTable.Status), of a bill
// (CY_KDZB.Status) and of a reservation (CY_YD.S1), each defined once. Statements take them as
// parameters; SQL never spells them.
namespace lumo::client::tables {

inline const QString TableFree = QStringLiteral("空闲");
inline const QString TableOccupied = QStringLiteral("占用");
inline const QString TableReserved = QStringLiteral("预订");

inline const QString BillOpen; // empty while the guests are at the table
inline const QString BillSettled = QStringLiteral("已结账单");
inline const QString BillFree = QStringLiteral("免费账单");
inline const QString BillOnAccount = QStringLiteral("挂账账单");

inline const QString BookingWaiting = QStringLiteral("预订");
inline const QString BookingOpened = QStringLiteral("已开单");

// Text columns of the bill (CY_KDZB.ServerName and BZ, CY_KD.S1) hold at most this many
// characters; their editors take no more.
inline constexpr int BillTextLength = 50;

} // namespace lumo::client::tables
