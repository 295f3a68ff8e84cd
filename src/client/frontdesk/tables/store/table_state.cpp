/*
 * Maps a table's state word to what the board shows and allows: the tile's caption, whether the
 * occupied-table actions are on, and what a double click runs. Free and reserved tables are
 * treated alike and occupied ones the other way. Any other word gets no answer, so the caller
 * leaves the board as it is.
 */
#include "client/frontdesk/tables/store/table_state.h"

namespace lumo::client::board {

QString tileCaption(const QString& bh, const QString& housemc, const QString& state)
{
    // The leading space and newline make the blank first line that the tile's link marker sits in.
    return QStringLiteral(" \n") + bh + QLatin1Char('\n') + housemc + QLatin1Char('\n') + state;
}

const QStringList& occupiedTableActions()
{
    static const QStringList names = {
        QStringLiteral("Action_Cust_JZ"), QStringLiteral("Action_Cust_XF"), QStringLiteral("Action_Cust_Ghct"),
        QStringLiteral("Action_Cust_HB"), QStringLiteral("Action_Cust_CF"), QStringLiteral("menuCust_Xgdj"),
        QStringLiteral("menuCust_Ghct"),
    };
    return names;
}

std::optional<bool> occupiedActionsEnabled(const QString& state)
{
    if (state == tables::TableFree || state == tables::TableReserved)
        return false;
    if (state == tables::TableOccupied)
        return true;
    return std::nullopt;
}

QString doubleClickAction(const QString& state)
{
    if (state == tables::TableFree || state == tables::TableReserved)
        return OpenTableAction;
    if (state == tables::TableOccupied)
        return OrderAction;
    return QString();
}

} // namespace lumo::client::board
