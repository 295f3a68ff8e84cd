/*
 * Gives every tile the same fixed size and places each shown item at the tilePosition of its
 * number among the shown items, counting from 1. Sizing uses that same count, and the layout owns
 * and deletes every item it was given.
 */
#include "client/frontdesk/tables/ui/tile_layout.h"

#include "client/frontdesk/tables/store/board_model.h"

namespace lumo::client {

TileLayout::TileLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

TileLayout::~TileLayout()
{
    // Items added here belong to the layout, so they go with it.
    qDeleteAll(m_items);
}

void TileLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* TileLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* TileLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int TileLayout::shownCount() const
{
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            ++shown;
    }
    return shown;
}

QSize TileLayout::sizeHint() const
{
    const int shown = shownCount();
    if (shown == 0)
        return {0, 0};
    // The width reaches the last tile of the widest row, numbered `columns`, and the height
    // reaches the last shown tile; each adds one tile and 5 pixels.
    const int columns = std::min(shown, board::TilesPerRow);
    const board::TilePosition last = board::tilePosition(shown);
    const board::TilePosition rowEnd = board::tilePosition(columns);
    return {rowEnd.left + board::TileWidth + 5, last.top + board::TileHeight + 5};
}

QSize TileLayout::minimumSize() const
{
    return sizeHint();
}

void TileLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    int n = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Numbering counts only shown items, so a hidden tile leaves no gap in the grid.
        const board::TilePosition at = board::tilePosition(++n);
        item->setGeometry(QRect(rect.topLeft() + QPoint(at.left, at.top), QSize(board::TileWidth, board::TileHeight)));
    }
}

} // namespace lumo::client
