/*
 * Builds the guarded batches that save, move and cancel a reservation in CY_YD, changing the state
 * of its table in CY_HouseTable in the same transaction. It runs them with runBatch and reads the
 * affected IDs from the RETURNING rows. Each batch begins with requireCondition checks, and
 * reservationRefusalMessage turns their refusal reasons into text. Status words from states.h are
 * always bound as parameters. The list functions supply the dialog's queries.
 */
#include "client/frontdesk/tables/store/reservations.h"

#include "client/frontdesk/tables/store/states.h"

namespace lumo::client {

namespace {

BatchStatement requireTableFree(const QString& table)
{
    return requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_HouseTable WHERE BH = ? AND Status = ?)"),
                            {table, tables::TableFree}, kTableNotFreeReason);
}

BatchStatement reserveTable(const QString& table)
{
    // Status = ? in the WHERE clause means only a table that is still free turns reserved. Its
    // RETURNING ID becomes one of the outcome's reservedTables.
    return {QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = '' WHERE BH = ? AND Status = ? RETURNING ID"),
            {tables::TableReserved, table, tables::TableFree}};
}

// A reserved table that no waiting reservation but `reservationId` names is free again.
BatchStatement releaseTable(const QString& tableExpression, const QVariant& tableParam, const QVariant& reservationId)
{
    // The table is given as SQL spliced into %1, either "?" or a subquery, and tableParam binds to
    // it. Its placeholder sits between the two Status placeholders and the S1 one, so the
    // parameter order must follow. Only a table still reserved is freed, so one where guests now
    // sit is left alone.
    return {QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = '', MasterBH = '' WHERE Status = ? AND "
                           "BH = %1 AND NOT EXISTS (SELECT 1 FROM CY_YD WHERE F_HouseTableName = CY_HouseTable.BH "
                           "AND S1 = ? AND ID <> ?) RETURNING ID")
                .arg(tableExpression),
            {tables::TableFree, tables::TableReserved, tableParam, tables::BookingWaiting, reservationId}};
}

QList<qint64> ids(const BatchResult& result)
{
    QList<qint64> found;
    // Each row's first column becomes an ID; a value that is not a number gives 0.
    for (const QVariantList& row : result.rows)
        found.append(row.value(0).toLongLong());
    return found;
}

} // namespace

QList<BatchStatement> saveReservationStatements(const Reservation& r, const QString& previousTable)
{
    // The order here follows the column order of both the INSERT and the UPDATE below.
    const QVariantList values{r.name,     r.phone,       r.room,      r.table,   r.bookedDate,
                              r.bookedAt, r.arrivalDate, r.arrivalAt, r.deposit, r.message};
    // For a new reservation, the batch checks the table is free, inserts the row and reserves the
    // table. The ID is max+1 taken inside the transaction, so it is 1 on an empty CY_YD.
    if (r.id.isNull()) {
        QVariantList params = values;
        params.append(tables::BookingWaiting);
        return {
            requireTableFree(r.table),
            {QStringLiteral("INSERT INTO CY_YD (ID, F_Name, F_Phone, F_HouseName, F_HouseTableName, F_YDDate, "
                            "F_YDTime, F_DDDate, F_DDTime, F_JE, F_BZ, S1) SELECT ifnull(max(ID), 0) + 1, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ? FROM CY_YD RETURNING ID"),
             params},
            reserveTable(r.table),
        };
    }
    // The comparison ignores case, so changing "a1" to "A1" is not a move.
    const bool moved = r.table.compare(previousTable, Qt::CaseInsensitive) != 0;
    // The reservation must still be waiting at the table the dialog loaded. ifnull lets a null
    // table name compare with previousTable.
    QList<BatchStatement> statements{
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_YD WHERE ID = ? AND S1 = ? AND "
                                        "ifnull(F_HouseTableName, '') = ?)"),
                         {r.id, tables::BookingWaiting, previousTable}, kBookingChangedReason),
    };
    if (moved)
        statements.append(requireTableFree(r.table));
    QVariantList params = values;
    params.append(r.id);
    statements.append({QStringLiteral("UPDATE CY_YD SET F_Name = ?, F_Phone = ?, F_HouseName = ?, F_HouseTableName = "
                                      "?, F_YDDate = ?, F_YDTime = ?, F_DDDate = ?, F_DDTime = ?, F_JE = ?, F_BZ = ? "
                                      "WHERE ID = ? RETURNING ID"),
                       params});
    // The new table is reserved first. The release skips this reservation's own ID, so the old
    // table stays reserved only while another waiting reservation names it.
    if (moved) {
        statements.append(reserveTable(r.table));
        statements.append(releaseTable(QStringLiteral("?"), previousTable, r.id));
    }
    return statements;
}

QList<BatchStatement> cancelReservationStatements(qint64 id)
{
    // The release comes before the DELETE because its subquery reads the table name from the
    // reservation row.
    return {
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_YD WHERE ID = ? AND S1 = ?)"),
                         {id, tables::BookingWaiting}, kBookingChangedReason),
        releaseTable(QStringLiteral("(SELECT F_HouseTableName FROM CY_YD WHERE ID = ?)"), id, id),
        {QStringLiteral("DELETE FROM CY_YD WHERE ID = ?"), {id}},
    };
}

ReservationOutcome saveReservation(ServerConnection& connection, const Reservation& reservation,
                                   const QString& previousTable)
{
    const QList<BatchStatement> statements = saveReservationStatements(reservation, previousTable);
    const QList<BatchResult> results = runBatch(connection, statements);
    ReservationOutcome outcome;
    const bool isNew = reservation.id.isNull();
    // The statement count tells the cases apart: a new save has 3 statements, an unmoved save 2,
    // and a moved one 5. So for a move, the reservation's row is result 2, the reserved tables
    // result 3 and the freed tables result 4.
    const bool moved = !isNew && statements.size() > 3;
    // Results in statement order: checks, the reservation row, then the tables.
    const int row = isNew ? 1 : (moved ? 2 : 1);
    // If no row came back, the ID is 0.
    outcome.id = ids(results.at(row)).value(0);
    if (isNew || moved)
        outcome.reservedTables = ids(results.at(row + 1));
    if (moved)
        outcome.freedTables = ids(results.at(row + 2));
    return outcome;
}

ReservationOutcome cancelReservation(ServerConnection& connection, qint64 id)
{
    const QList<BatchResult> results = runBatch(connection, cancelReservationStatements(id));
    ReservationOutcome outcome;
    outcome.id = id;
    // Result 1 is the release, which comes after the check.
    outcome.freedTables = ids(results.at(1));
    return outcome;
}

QString reservationRefusalMessage(const QString& reason)
{
    if (reason == kTableNotFreeReason)
        return QStringLiteral("目标餐台不存在或处于非空闲状态！");
    if (reason == kBookingChangedReason)
        return QStringLiteral("此预订已被其他工作站修改、开单或取消，本次操作未保存！请刷新列表后重试。");
    // Any other reason is passed through as it is.
    return reason;
}

QString reservationListSql()
{
    return QStringLiteral("select * from CY_YD where S1 = ? order by ID");
}

QVariantList reservationListParams()
{
    return {tables::BookingWaiting};
}

QString reservationRoomsSql()
{
    return QStringLiteral(" select Mc from CY_House order by id");
}

QString freeTablesOfRoomSql()
{
    // This binds the table status and then the room name. reservationRoomsSql takes no parameters.
    return QStringLiteral("select b.BH from CY_House a inner join CY_HouseTable b on a.id = b.HouseID "
                          "where b.Status = ? and a.MC = ? order by b.BH");
}

} // namespace lumo::client
