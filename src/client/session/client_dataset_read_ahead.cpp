// A dataset read packet after packet (a grid scrolling through) sends the next Fetches of its
// cursor before it needs them, so that a packet is on its way while the one before is used.
#include "client/session/client_dataset.h"

#include "client/session/posted_calls.h"
#include "client/session/server_connection.h"

#include <algorithm>

namespace lumo::client {

namespace {

// Fetches in flight at most, and the rows they may ask for together: rows read ahead cost the
// server work and this side memory, and packets larger than that gain little, their own work
// outweighing the round trip.
constexpr int kMaxReadAhead = 4;
constexpr int kMaxRowsAhead = 200;

// None while a grid fills its first screens, then 1, 2, 4 ... as packets keep being taken.
int readAheadAfter(int packetsTaken, int packetRecords)
{
    if (packetsTaken < 2)
        return 0;
    return std::min({kMaxReadAhead, kMaxRowsAhead / packetRecords, 1 << std::min(packetsTaken - 2, 16)});
}

} // namespace

FetchResult ClientDataSet::takePacket()
{
    ServerConnection& server = connection();
    FetchResult result = m_readAhead && !m_readAhead->isEmpty()
                             ? takeFetched(server, *m_readAhead)
                             : fetchRows(server, m_cursor, m_packetRecords > 0 ? m_packetRecords : -1);
    ++m_packetsTaken;
    if (result.eof)
        dropReadAhead(); // those sent after the last packet find the cursor closed
    else
        readAhead();
    return result;
}

void ClientDataSet::readAhead()
{
    if (m_packetRecords <= 0)
        return;
    const int wanted = readAheadAfter(m_packetsTaken, m_packetRecords);
    if (wanted == 0)
        return;
    if (!m_readAhead)
        m_readAhead = std::make_shared<PostedCalls>();
    // Nothing is sent when the connection is down: the next packet is fetched then as ever.
    for (qsizetype sent = m_readAhead->count(); sent < wanted; ++sent)
        fetchAhead(connection(), m_cursor, m_packetRecords, m_readAhead);
}

void ClientDataSet::dropReadAhead()
{
    m_packetsTaken = 0;
    if (m_readAhead && !m_readAhead->isEmpty() && m_connection)
        m_connection->dropAnswers(*m_readAhead);
}

} // namespace lumo::client
