#pragma once

#include "client/session/dataset_events.h"
#include "client/session/wire_rows.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace lumo::client {

class PostedCalls;
class ServerConnection;

// The provider calls (Open, Fetch, Close, Apply) as typed functions, so that the request and
// reply maps are built in one place. Values go out as the wire carries them (date-times as
// text) and come back as plain variants; a failed call throws ServerError.

// One entry of a field list, as the server describes a result column.
struct WireField {
    QString name;
    QString type; // one of protocol::fieldtype
    int size = 0;
    QString table; // where the column comes from; empty for an expression
    QString column;
    bool key = false;
    bool required = false;
};

struct OpenRequest {
    QString provider;
    QString commandText;    // empty: the provider's own query
    QVariantList params;    // for the "?" placeholders, in order
    int packetRecords = -1; // rows in the first packet; -1 all
};

struct OpenResult {
    qint64 cursor = 0; // 0 when the server keeps nothing open
    QList<WireField> fields;
    WireRows rows; // in field order
    bool eof = true;
};

struct FetchResult {
    WireRows rows;
    bool eof = true;
};

// One logged change: the original values locate the row, the new ones are written.
struct RowChange {
    UpdateKind kind = UpdateKind::Modify;
    QVariantMap oldValues; // field -> value as fetched; empty for an insert
    QVariantMap newValues; // field -> value written; empty for a delete
};

struct ApplyRequest {
    QString provider;
    QString commandText; // empty: the provider's own query
    int maxErrors = -1;  // refused rows beyond this roll everything back; -1 no limit
    QList<RowChange> changes;
};

struct ApplyResult {
    struct Refused {
        qsizetype index = 0; // into ApplyRequest::changes
        QString message;
    };
    struct Refreshed {
        qsizetype index = 0;
        QVariantMap values; // field -> value the server assigned (autonumbers)
    };
    int errorCount = 0;
    QList<Refused> errors;
    QList<Refreshed> refreshed;
};

OpenResult openProvider(ServerConnection& connection, const OpenRequest& request);
// The next `count` rows of an open cursor (-1 all); the server closes it at the end.
FetchResult fetchRows(ServerConnection& connection, qint64 cursor, qint64 count);
// Sends the same Fetch ahead of need, for takeFetched to give its rows later.
void fetchAhead(ServerConnection& connection, qint64 cursor, qint64 count, const std::shared_ptr<PostedCalls>& calls);
// The rows of the oldest Fetch of `calls`, as fetchRows would have given them.
FetchResult takeFetched(ServerConnection& connection, PostedCalls& calls);
// Lets the server forget a cursor the caller will not read to the end; waits for no answer.
void releaseCursor(ServerConnection& connection, qint64 cursor);
// Opens, keeps the first packet and leaves nothing open on the server.
OpenResult openFirstPacket(ServerConnection& connection, const OpenRequest& request);
ApplyResult applyChanges(ServerConnection& connection, const ApplyRequest& request);

} // namespace lumo::client
