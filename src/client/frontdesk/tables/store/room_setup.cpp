/*
 * Runs RoomSetup's deletes and lookups on the server connection through executeBatch. Each call is
 * its own transaction. A delete's own WHERE clause refuses rows that carry an open bill. When
 * nothing was deleted, a second query lists the room's or table's open tables, which tells a
 * refusal (OpenBill) from a row already gone (NotFound). refusalText turns the result into the
 * message shown.
 */
#include "client/frontdesk/tables/store/room_setup.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/session/batch.h"

namespace lumo::client {

namespace {

// A table carries an open bill while it holds a bill number or is marked occupied.
const QString kOpenBill = QStringLiteral("(ifnull(DJBH, '') <> '' or Status = ?)");

// One transaction; the rows each statement changed.
QList<qint64> runBatch(ServerConnection& connection, const QList<BatchStatement>& statements)
{
    // One count per statement, in statement order.
    QList<qint64> affected;
    for (const BatchResult& result : executeBatch(connection, statements))
        affected.append(result.rowsAffected);
    return affected;
}

QList<QVariantList> selectRows(ServerConnection& connection, const QString& sql, const QVariantList& params)
{
    // The rows of the single statement, or an empty list if no result came back.
    return executeBatch(connection, {{sql, params}}).value(0).rows;
}

} // namespace

QStringList RoomSetup::openTables(const QString& where, qint64 key)
{
    QStringList tables;
    // %1 is spliced in as a column name, so callers pass only the fixed names "HouseID" or "ID".
    // kOpenBill's placeholder takes TableOccupied after the key.
    const QString sql =
        QStringLiteral("select BH from CY_HouseTable where %1 = ? and %2 order by BH").arg(where, kOpenBill);
    for (const QVariantList& row : selectRows(m_connection, sql, {key, tables::TableOccupied}))
        tables.append(row.value(0).toString());
    return tables;
}

RoomSetup::DeleteResult RoomSetup::deleteRoom(qint64 roomId)
{
    // The room goes only when none of its tables has an open bill; its tables go only when
    // the room went.
    const QList<qint64> affected =
        runBatch(m_connection, {{QStringLiteral("delete from CY_House where ID = ? and not exists "
                                                "(select 1 from CY_HouseTable where HouseID = ? and %1)")
                                     .arg(kOpenBill),
                                 {roomId, roomId, tables::TableOccupied}},
                                {QStringLiteral("delete from CY_HouseTable where HouseID = ? and not exists "
                                                "(select 1 from CY_House where ID = ?)"),
                                 {roomId, roomId}}});
    // Only the room's delete count decides the outcome. If room 7 still has a table with a bill
    // number, the first statement deletes nothing, and the second finds the room still there, so
    // it keeps the tables too.
    if (affected.value(0) > 0)
        return {Outcome::Deleted, {}};
    // An empty list means no open bill blocked the delete, so the room was already missing.
    QStringList open = openTables(QStringLiteral("HouseID"), roomId);
    return {open.isEmpty() ? Outcome::NotFound : Outcome::OpenBill, open};
}

RoomSetup::DeleteResult RoomSetup::deleteTable(qint64 tableId)
{
    const QList<qint64> affected =
        runBatch(m_connection, {{QStringLiteral("delete from CY_HouseTable where ID = ? and not %1").arg(kOpenBill),
                                 {tableId, tables::TableOccupied}}});
    if (affected.value(0) > 0)
        return {Outcome::Deleted, {}};
    QStringList open = openTables(QStringLiteral("ID"), tableId);
    return {open.isEmpty() ? Outcome::NotFound : Outcome::OpenBill, open};
}

bool RoomSetup::tableCodeTaken(const QString& bh, qint64 tableId)
{
    // The number is trimmed before the comparison, and any matching row means it is taken.
    return !selectRows(m_connection, QStringLiteral("select 1 from CY_HouseTable where BH = ? and ID <> ?"),
                       {bh.trimmed(), tableId})
                .isEmpty();
}

QString RoomSetup::refusalText(const DeleteResult& result, bool room)
{
    if (result.outcome == Outcome::NotFound)
        return QStringLiteral("该资料已被删除，请刷新后再试！");
    if (room) {
        // The numbers of the blocking tables are joined with commas, for example "A1,A2".
        return QStringLiteral("该房间类型的餐台【%1】尚有未结账单，不能删除！")
            .arg(result.openTables.join(QLatin1Char(',')));
    }
    return QStringLiteral("该餐台尚有未结账单，不能删除！");
}

} // namespace lumo::client
