/*
 * Turns one table opening into a single batch for runBatch: the header insert or edit, the take-up
 * of the main table's booking, one guarded occupy statement per table, and a closing count check.
 * That check refuses the whole batch when any table did not take the bill. newBillNumber supplies
 * the bill number before the batch is built, and tableTakenMessage is the text for that refusal.
 */
#include "client/frontdesk/tables/store/bill_opening.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/session/bill_number.h"

namespace lumo::client {

QList<BatchStatement> billOpeningStatements(const BillOpening& opening)
{
    QList<BatchStatement> statements;
    if (opening.newBill) {
        statements.append({QStringLiteral("INSERT INTO CY_KDZB (DJBH, RQ, CTBH, BKSL, ServerName, BZ, JSR) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {opening.billNo, opening.openedAt, opening.mainTable, opening.guests, opening.waiter,
                            opening.note, opening.operatorName}});
    } else {
        // An existing header keeps its date, main table and operator; only guests, waiter and note
        // are rewritten.
        statements.append({QStringLiteral("UPDATE CY_KDZB SET BKSL = ?, ServerName = ?, BZ = ? WHERE DJBH = ?"),
                           {opening.guests, opening.waiter, opening.note, opening.billNo}});
    }
    // A reserved main table: its booking is taken up with the opening, so a cancelled opening keeps it.
    statements.append(
        {QStringLiteral("UPDATE CY_YD SET S1 = ? WHERE F_HouseTableName = ? AND S1 = ? AND EXISTS "
                        "(SELECT 1 FROM CY_HouseTable WHERE BH = ? AND Status = ?)"),
         {tables::BookingOpened, opening.mainTable, tables::BookingWaiting, opening.mainTable, tables::TableReserved}});
    // marks gets one "?" per table, so the IN list has as many placeholders as there are tables.
    // For example, tables {A1, A2} give "BH IN (?,?)" with parameters billNo, occupied, A1, A2, 2.
    QStringList marks;
    QVariantList tables;
    for (const QString& table : opening.tables) {
        // The OR DJBH = ? branch lets a table that already carries this bill be rewritten. A table
        // occupied by another bill matches no row and is left as it was, which the count check
        // below then catches.
        statements.append({QStringLiteral("UPDATE CY_HouseTable SET MasterBH = ?, Status = ?, DJBH = ? "
                                          "WHERE BH = ? AND (Status IN (?, ?) OR DJBH = ?)"),
                           {opening.mainTable, tables::TableOccupied, opening.billNo, table, tables::TableFree,
                            tables::TableReserved, opening.billNo}});
        marks.append(QStringLiteral("?"));
        tables.append(table);
    }
    // The order must follow the placeholders: bill number, occupied state, each table number, then
    // the expected count.
    QVariantList params{opening.billNo, tables::TableOccupied};
    params.append(tables);
    params.append(tables.size());
    statements.append(
        requireCondition(QStringLiteral("(SELECT count(*) FROM CY_HouseTable WHERE DJBH = ? AND Status = ? "
                                        "AND BH IN (%1)) = ?")
                             .arg(marks.join(QLatin1Char(','))),
                         params, kTableTakenReason));
    return statements;
}

void openBill(ServerConnection& connection, const BillOpening& opening)
{
    runBatch(connection, billOpeningStatements(opening));
}

QString tableTakenMessage()
{
    return QStringLiteral("所选餐台已被其他工作站开单，本次开单未保存！请刷新台位后重新选择。");
}

QString newBillNumber(ServerConnection& connection, const QString& openedAt)
{
    return nextBillNo(connection, QStringLiteral("CY"), openedAt, QStringLiteral("CYKD"), false);
}

} // namespace lumo::client
