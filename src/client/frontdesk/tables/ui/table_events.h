#pragma once

#include <QObject>

namespace lumo::client {

// Changes of a table's state made by windows other than the board (the reservations), which the
// board follows: a count moves in the legend and the tile is redrawn when it is shown.
class TableEvents : public QObject {
    Q_OBJECT
public:
    static TableEvents& instance();

signals:
    // The table (CY_HouseTable.ID) went from free to reserved.
    void tableReserved(qint64 tableId);
    // The table went from reserved back to free.
    void tableReleased(qint64 tableId);
};

} // namespace lumo::client
