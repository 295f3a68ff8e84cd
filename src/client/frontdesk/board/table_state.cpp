/*
 * Maps the stored table-state texts to board colours, tile captions and action choices; each
 * function compares the text against the three known states and has a fallback for anything else.
 */
#include "client/frontdesk/board/table_state.h"

namespace lumo::client::board {

std::optional<QColor> stateColour(const QString& state)
{
    if (state == StateFree)
        return QColor(0, 128, 0);
    if (state == StateOccupied)
        return QColor(0, 0, 255);
    if (state == StateReserved)
        return QColor(128, 255, 0);
    return std::nullopt;
}

QColor defaultTileColour()
{
    return QColor(0, 128, 0);
}

QColor captionColour(const QColor& background)
{
    // Weighted brightness on a 0 to 255 scale: reserved (128, 255, 0) gives about 188, so black;
    // free gives about 75 and occupied about 29, so white.
    const double luminance = 0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    return luminance > 150 ? QColor(Qt::black) : QColor(Qt::white);
}

QString tileCaption(const QString& bh, const QString& housemc, const QString& state)
{
    // The first of the four lines is a single space.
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
    // Free and reserved tables have no open bill, so the bill actions are off.
    if (state == StateFree || state == StateReserved)
        return false;
    if (state == StateOccupied)
        return true;
    return std::nullopt;
}

QString doubleClickAction(const QString& state)
{
    if (state == StateFree || state == StateReserved)
        return OpenTableAction;
    if (state == StateOccupied)
        return OrderAction;
    return QString();
}

} // namespace lumo::client::board
