/*
 * Writes one table's state to CY_HouseTable. The statement is chosen by the state, so the bill and
 * main-table columns always match it.
 */
#include "client/frontdesk/tables/store/table_status.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/session/data_helpers.h"

namespace lumo::client {

bool writeTableStatus(qint64 tableId, const QString& tableCode, const QString& state, const QString& billNo)
{
    if (state == tables::TableOccupied) {
        // MasterBH takes the table's own code, so a table occupied here starts as the main table
        // of its bill.
        return ExecSQL(QStringLiteral("update CY_HouseTable set Status = ?, DJBH = ?, MasterBH = ? where ID = ?"),
                       {state, billNo, tableCode, tableId});
    }
    if (state == tables::TableFree) {
        return ExecSQL(QStringLiteral("update CY_HouseTable set Status = ?, DJBH = '', MasterBH = '' where ID = ?"),
                       {state, tableId});
    }
    if (state == tables::TableReserved)
        return ExecSQL(QStringLiteral("update CY_HouseTable set Status = ?, DJBH = '' where ID = ?"), {state, tableId});
    return ExecSQL(QStringLiteral("update CY_HouseTable set Status = ? where ID = ?"), {state, tableId});
}

} // namespace lumo::client
