// A partly fetched dataset across a reconnect: the server's cursor went with the old session,
// the rows and the change log are the client's and stay.
#include "client/session/client_dataset.h"

#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"

#include <climits>

namespace lumo::client {

bool ClientDataSet::cursorLost() const
{
    // A cursor number of an earlier session may name another dataset's cursor in this one.
    return !m_connection || m_connection->session() != m_cursorSession;
}

FetchResult ClientDataSet::nextRows()
{
    if (cursorLost()) {
        dropReadAhead(); // sent in the session that is gone
        return reopenCursor();
    }
    try {
        return takePacket();
    } catch (const ServerError& e) {
        dropReadAhead();
        if (!e.connectionLost() || !connection().recover())
            throw;
    }
    return reopenCursor();
}

// Opens the query again on the new session and passes over the rows already here. The place is
// found by count, so rows another workstation added or removed before it meanwhile shift it.
FetchResult ClientDataSet::reopenCursor()
{
    const qint64 packet = m_packetRecords > 0 ? m_packetRecords : 0;
    const qint64 wanted = packet > 0 ? m_fetched + packet : -1;
    OpenResult reopened = openProvider(connection(), openRequest(wanted > INT_MAX ? -1 : static_cast<int>(wanted)));
    if (reopened.fields.size() != m_wireToField.size()) {
        if (reopened.cursor != 0)
            releaseCursor(connection(), reopened.cursor);
        throw DataSetError(QStringLiteral("%1: 数据的结构已经改变，请重新打开").arg(objectName()));
    }
    m_cursor = reopened.cursor;
    m_cursorSession = connection().session();
    FetchResult result;
    result.rows = reopened.rows.mid(qMin<qint64>(m_fetched, reopened.rows.size()));
    result.eof = reopened.eof || reopened.cursor == 0;
    return result;
}

} // namespace lumo::client
