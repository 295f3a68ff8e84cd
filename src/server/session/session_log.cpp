#include "server/session/session_log.h"

namespace lumo::server::session {

namespace {
const QString kSeparator = QStringLiteral("\r\n\r\n");
} // namespace

// Every statement of every session passes here under one lock: an entry is only queued; the
// text is put together when someone reads it.
void SessionLog::append(const QString& entry)
{
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        // Nothing past the limit is ever shown, so a huge client statement is not kept whole.
        m_entries.push_front(entry.size() > MaxLength ? entry.left(MaxLength) : entry);
        m_length += m_entries.front().size() + kSeparator.size();
        // The oldest entry goes once it starts past the limit: nothing of it would be shown.
        while (m_entries.size() > 1 && m_length - (m_entries.back().size() + kSeparator.size()) >= MaxLength) {
            m_length -= m_entries.back().size() + kSeparator.size();
            m_entries.pop_back();
        }
        listener = m_listener;
    }
    if (listener)
        listener(entry);
}

QString SessionLog::text() const
{
    std::lock_guard lock(m_mutex);
    QString text;
    text.reserve(std::min(m_length, MaxLength));
    for (const QString& entry : m_entries) {
        if (text.size() >= MaxLength)
            break;
        text += entry;
        text += kSeparator;
    }
    text.truncate(MaxLength);
    return text;
}

void SessionLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_length = 0;
}

void SessionLog::setListener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

} // namespace lumo::server::session
