#pragma once

#include "client/session/guarded_batch.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace lumo::client {

class ServerConnection;

// Reservations (CY_YD) and the state of the table each books. Saving, moving and cancelling a
// reservation change the table in the same transaction: a booked table is "预订" exactly while
// a waiting reservation names it (and nobody has sat down at it).

// What the reservation dialog records; dates as the wire carries them.
struct Reservation {
    QVariant id; // null for a new reservation
    QString name;
    QString phone;
    QString room;
    QString table;
    QVariant bookedDate; // F_YDDate
    QVariant bookedAt;   // F_YDTime
    QVariant arrivalDate;
    QVariant arrivalAt;
    QVariant deposit;
    QString message;
};

inline const QString kTableNotFreeReason = QStringLiteral("table-not-free");
inline const QString kBookingChangedReason = QStringLiteral("booking-changed");

// A new reservation takes a free table; a changed one keeps its table, or takes a free one and
// gives the old one back (unless another waiting reservation still holds it). `previousTable` is
// the table the dialog loaded; empty for a new reservation.
QList<BatchStatement> saveReservationStatements(const Reservation& reservation, const QString& previousTable);
// The reservation goes and its table is free again (unless another waiting reservation holds it
// or guests sit there).
QList<BatchStatement> cancelReservationStatements(qint64 id);

// What a reservation changed on the board, by CY_HouseTable.ID.
struct ReservationOutcome {
    qint64 id = 0; // the reservation's
    QList<qint64> reservedTables;
    QList<qint64> freedTables;
};

// Throw BatchRefused (reasons above) or ServerError; nothing is written then.
ReservationOutcome saveReservation(ServerConnection& connection, const Reservation& reservation,
                                   const QString& previousTable);
ReservationOutcome cancelReservation(ServerConnection& connection, qint64 id);

QString reservationRefusalMessage(const QString& reason);

// The reservations not yet taken up, in the order they were made.
QString reservationListSql();
QVariantList reservationListParams();
// Rooms for the room list, and the free tables of one room.
QString reservationRoomsSql();
QString freeTablesOfRoomSql();

} // namespace lumo::client
