#pragma once

#include "client/session/wire_rows.h"

#include <QCborMap>
#include <QString>

#include <deque>

namespace lumo::client {

// One caller's calls sent ahead of need (a dataset reading its cursor ahead), oldest first.
// The server answers in order, so whichever wait on the connection reads an answer keeps it
// here until the caller takes it (ServerConnection::takeAnswer).
class PostedCalls {
public:
    qsizetype count() const { return static_cast<qsizetype>(m_calls.size()); }
    bool isEmpty() const { return m_calls.empty(); }

private:
    friend class ServerConnection;
    struct Call {
        qint64 id = 0;
        QString op;
        bool answered = false;
        QCborMap reply; // with its rows apart, as splitReply leaves it
        WireRows rows;
    };
    std::deque<Call> m_calls;
};

} // namespace lumo::client
