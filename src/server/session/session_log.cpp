#include "server/session/session_log.h"

namespace lumo::server::session {

void SessionLog::append(const QString& entry)
{
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        QString text = entry + QStringLiteral("\r\n\r\n") + m_text;
        text.truncate(MaxLength);
        m_text = std::move(text);
        listener = m_listener;
    }
    if (listener)
        listener(entry);
}

QString SessionLog::text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void SessionLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_text.clear();
}

void SessionLog::setListener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

} // namespace lumo::server::session
