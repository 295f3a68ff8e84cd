#pragma once

#include <QApplication>

namespace lumo::client {

// The hourglass while a window is built or a long call runs; gone when the holder ends, also
// when what it covers throws.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace lumo::client
