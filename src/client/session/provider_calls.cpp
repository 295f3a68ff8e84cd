/*
 * Turns typed provider requests into CBOR argument maps for the server's Open, Fetch, Close and
 * Apply operations and reads the replies back into result structs. Outgoing values pass through
 * toWireValue and protocol::toCbor, and returned values pass through protocol::fromCbor. Result
 * rows stay in WireRows as ServerConnection splits them off. A Fetch can run synchronously, or be
 * posted with fetchAhead and collected later by takeFetched through a shared PostedCalls queue,
 * oldest first. Close is posted without waiting for its answer.
 */
#include "client/session/provider_calls.h"

#include "client/session/field.h"
#include "client/session/posted_calls.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QCborMap>
#include <QUuid>

namespace lumo::client {

namespace key = protocol::key;
namespace fieldkey = protocol::fieldkey;
namespace changekind = protocol::changekind;

namespace {

// The order is kept, because the values fill the "?" placeholders in sequence.
QCborArray wireValues(const QVariantList& values)
{
    QCborArray array;
    for (const QVariant& value : values)
        array.append(protocol::toCbor(toWireValue(value)));
    return array;
}

QCborMap wireMap(const QVariantMap& values)
{
    QCborMap map;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        map.insert(it.key(), protocol::toCbor(toWireValue(it.value())));
    return map;
}

QVariantMap variantMap(const QCborMap& map)
{
    QVariantMap values;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        values.insert(it.key().toString(), protocol::fromCbor(it.value()));
    return values;
}

QList<WireField> fieldsOf(const QCborMap& result)
{
    // A missing field list gives an empty list, and missing entries read as empty text, 0 or
    // false.
    const QCborArray wireFields = result.value(key::Fields).toArray();
    QList<WireField> fields;
    fields.reserve(wireFields.size());
    for (const QCborValue& item : wireFields) {
        const QCborMap wire = item.toMap();
        WireField field;
        field.name = wire.value(fieldkey::Name).toString();
        field.type = wire.value(fieldkey::Type).toString();
        field.size = static_cast<int>(wire.value(fieldkey::Size).toInteger());
        field.table = wire.value(fieldkey::Table).toString();
        field.column = wire.value(fieldkey::Column).toString();
        field.key = wire.value(fieldkey::Key).toBool();
        field.required = wire.value(fieldkey::Required).toBool();
        fields.append(field);
    }
    return fields;
}

// Modify leaves the switch, so every kind maps to a name, and any value outside the enum is also
// sent as Update.
QString kindName(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Insert:
        return changekind::Insert;
    case UpdateKind::Delete:
        return changekind::Delete;
    case UpdateKind::Modify:
        break;
    }
    return changekind::Update;
}

} // namespace

OpenResult openProvider(ServerConnection& connection, const OpenRequest& request)
{
    QCborMap args;
    args.insert(key::Provider, request.provider);
    // A blank or whitespace-only command text is left out, so the server uses the provider's own
    // query.
    if (!request.commandText.trimmed().isEmpty())
        args.insert(key::CommandText, request.commandText);
    if (!request.params.isEmpty())
        args.insert(key::Params, wireValues(request.params));
    // Always sent, including -1 for all rows.
    args.insert(key::PacketRecords, request.packetRecords);
    OpenResult result;
    // Passing result.rows makes the connection leave the rows undecoded in WireRows.
    const QCborMap reply = connection.call(protocol::op::Open, args, &result.rows);
    // A missing cursor reads as 0, the value meaning nothing is kept open.
    result.cursor = reply.value(key::Cursor).toInteger();
    result.fields = fieldsOf(reply);
    result.eof = reply.value(key::Eof).toBool();
    return result;
}

namespace {

QCborMap fetchArgs(qint64 cursor, qint64 count)
{
    QCborMap args;
    args.insert(key::Cursor, cursor);
    args.insert(key::Count, count);
    return args;
}

} // namespace

FetchResult fetchRows(ServerConnection& connection, qint64 cursor, qint64 count)
{
    FetchResult result;
    const QCborMap reply = connection.call(protocol::op::Fetch, fetchArgs(cursor, count), &result.rows);
    result.eof = reply.value(key::Eof).toBool();
    return result;
}

void fetchAhead(ServerConnection& connection, qint64 cursor, qint64 count, const std::shared_ptr<PostedCalls>& calls)
{
    // Returns at once. The answer is matched to the queued call by its request id and is taken
    // back strictly oldest first, so takeFetched must be called once for each fetchAhead.
    connection.postAhead(protocol::op::Fetch, fetchArgs(cursor, count), calls);
}

FetchResult takeFetched(ServerConnection& connection, PostedCalls& calls)
{
    FetchResult result;
    // takeAnswer pops the oldest posted call and throws ServerError when none is queued or its
    // session is gone.
    const QCborMap reply = connection.takeAnswer(calls, &result.rows);
    result.eof = reply.value(key::Eof).toBool();
    return result;
}

void releaseCursor(ServerConnection& connection, qint64 cursor)
{
    QCborMap args;
    args.insert(key::Cursor, cursor);
    // Sent without flushing and without waiting; nothing is sent when the connection is down.
    connection.post(protocol::op::Close, args);
}

OpenResult openFirstPacket(ServerConnection& connection, const OpenRequest& request)
{
    OpenResult result = openProvider(connection, request);
    // Cursor 0 means nothing is open, so only a live cursor is released.
    if (result.cursor != 0) {
        releaseCursor(connection, result.cursor);
        result.cursor = 0;
    }
    return result;
}

ApplyResult applyChanges(ServerConnection& connection, const ApplyRequest& request)
{
    QCborArray changes;
    // Indexes in the reply refer to positions in this array, which is the order of
    // request.changes.
    for (const RowChange& change : request.changes) {
        QCborMap wire;
        wire.insert(key::Kind, kindName(change.kind));
        wire.insert(key::Old, wireMap(change.oldValues));
        wire.insert(key::New, wireMap(change.newValues));
        changes.append(wire);
    }
    QCborMap args;
    args.insert(key::Provider, request.provider);
    if (!request.commandText.trimmed().isEmpty())
        args.insert(key::CommandText, request.commandText);
    args.insert(key::MaxErrors, request.maxErrors);
    args.insert(key::Changes, changes);
    args.insert(key::RequestKey,
                QUuid::createUuid().toString(QUuid::WithoutBraces)); // applied once, however often sent
    // Not given a rows buffer: the reply carries only counts, messages and refreshed values.
    const QCborMap reply = connection.call(protocol::op::Apply, args);

    ApplyResult result;
    result.errorCount = static_cast<int>(reply.value(key::ErrorCount).toInteger());
    // Only the listed errors are read, so errorCount may differ from errors.size().
    for (const QCborValue& item : reply.value(key::Errors).toArray()) {
        const QCborMap error = item.toMap();
        result.errors.append({error.value(key::Index).toInteger(), error.value(key::Message).toString()});
    }
    for (const QCborValue& item : reply.value(key::Refreshed).toArray()) {
        // Refreshed values go through variantMap, so they come back as plain variants keyed by
        // field name.
        const QCborMap refreshed = item.toMap();
        result.refreshed.append(
            {refreshed.value(key::Index).toInteger(), variantMap(refreshed.value(key::Values).toMap())});
    }
    return result;
}

} // namespace lumo::client
