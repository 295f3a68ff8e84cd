/*
 * Counts connections per peer address and in total under one mutex. An address keeps an entry only
 * while its count is above zero.
 */
#include "server/app/guest_connections.h"

namespace lumo::server::app {

bool GuestConnections::admit(const QString& address)
{
    const std::lock_guard lock(m_mutex);
    // operator[] inserts a zero entry for a new address; a refusal removes it again so refused
    // peers leave nothing behind.
    int& fromAddress = m_byAddress[address];
    if (m_total >= m_bounds.total || fromAddress >= m_bounds.perAddress) {
        if (fromAddress == 0)
            m_byAddress.remove(address);
        return false;
    }
    ++fromAddress;
    ++m_total;
    return true;
}

void GuestConnections::release(const QString& address)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return;
    if (--it.value() <= 0)
        m_byAddress.erase(it);
    --m_total;
}

} // namespace lumo::server::app
