#include "client/ui/ruled_grid.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace lumo::client {

RuledGrid::RuledGrid(QWidget* parent)
    : QTableView(parent)
{
    setGridStyle(Qt::NoPen);
}

void RuledGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (showGrid() && gridStyle() == Qt::NoPen && itemDelegate())
        drawGridLines();
}

// As QTableView does for each part of the region it paints (the painter is clipped to it): a
// line along the last pixel row of each shown row and the last pixel column of each shown
// column, over the cells' extent only, and none at all without a row in view.
void RuledGrid::drawGridLines()
{
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    const bool rightToLeft = isRightToLeft();
    QRect cells = viewport()->rect();
    cells.setBottom(std::min(cells.bottom(), rows->length() - rows->offset() - 1));
    // The columns end this far from the view's leading edge (their last pixel, left to right).
    const int columnsEnd = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    if (rightToLeft)
        cells.setLeft(std::max(cells.left(), viewport()->width() - columnsEnd));
    else
        cells.setRight(std::min(cells.right(), columnsEnd));
    if (!cells.isValid())
        return;
    const int top = rows->visualIndexAt(cells.top());
    if (top < 0)
        return;
    int bottom = rows->visualIndexAt(cells.bottom());
    if (bottom < 0)
        bottom = rows->count() - 1;
    int left = columns->visualIndexAt(cells.left());
    int right = columns->visualIndexAt(cells.right());
    if (rightToLeft)
        std::swap(left, right);
    if (left < 0)
        left = 0;
    if (right < 0)
        right = columns->count() - 1;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    for (int visual = top; visual <= bottom; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (!rows->isSectionHidden(row))
            painter.fillRect(cells.left(), rowViewportPosition(row) + rowHeight(row) - 1, cells.width(), 1, color);
    }
    for (int visual = left; visual <= right; ++visual) {
        const int column = columns->logicalIndex(visual);
        if (columns->isSectionHidden(column))
            continue;
        const int x = columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
        painter.fillRect(x, cells.top(), 1, cells.height(), color);
    }
}

} // namespace lumo::client
