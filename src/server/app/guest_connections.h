#pragma once

#include <QHash>
#include <QString>

#include <mutex>

namespace lumo::server::app {

// Connections on which nobody has signed in yet. Anyone who reaches the port can open them, so
// they are bounded per address and in all; a signed-in session no longer counts.
class GuestConnections {
public:
    struct Bounds {
        int perAddress = 16;
        int total = 128;
    };
    GuestConnections() = default;
    explicit GuestConnections(Bounds bounds)
        : m_bounds(bounds)
    {
    }

    // False when a bound is reached: the connection is turned away.
    bool admit(const QString& address);
    void release(const QString& address);

private:
    Bounds m_bounds;
    std::mutex m_mutex;
    QHash<QString, int> m_byAddress;
    int m_total = 0;
};

} // namespace lumo::server::app
