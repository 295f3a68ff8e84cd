#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <mutex>

namespace lumo::server::session {

// The log of every statement the sessions run: newest entry first, at most 10240 characters.
// Written from every session's thread; a listener (the log window, or stdout) is told of each
// entry and must do its own hand-over to its thread.
class SessionLog {
public:
    static constexpr qsizetype MaxLength = 10240;

    void append(const QString& entry);
    QString text() const;
    void clear();

    using Listener = std::function<void(const QString& entry)>;
    void setListener(Listener listener);

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_entries; // newest first
    qsizetype m_length = 0;        // of the entries with their separators
    Listener m_listener;
};

} // namespace lumo::server::session
