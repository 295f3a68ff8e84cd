/*
 * Picks the tile colour for a table state, and a caption colour that stays readable on it.
 */
#include "client/frontdesk/tables/ui/tile_colours.h"

#include "client/frontdesk/tables/store/states.h"

namespace lumo::client::board {

std::optional<QColor> stateColour(const QString& state)
{
    if (state == tables::TableFree)
        return QColor(0, 128, 0);
    if (state == tables::TableOccupied)
        return QColor(0, 0, 255);
    if (state == tables::TableReserved)
        return QColor(128, 255, 0);
    return std::nullopt;
}

QColor defaultTileColour()
{
    return QColor(0, 128, 0);
}

QColor captionColour(const QColor& background)
{
    // Weighted brightness on the 0–255 scale: reserved (128, 255, 0) gives about 188, above 150,
    // so the caption is black; free (0, 128, 0) gives about 75, so it is white.
    const double luminance = 0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    return luminance > 150 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace lumo::client::board
