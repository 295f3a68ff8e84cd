/*
 * Packs each statement's SQL and parameters into a CBOR array and sends them as one ExecuteBatch
 * call with a fresh request key. The reply's results come back in the order received.
 */
#include "client/session/batch.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QCborMap>
#include <QUuid>

namespace lumo::client {

namespace key = protocol::key;

QList<BatchResult> executeBatch(ServerConnection& connection, const QList<BatchStatement>& statements)
{
    QCborArray wire;
    for (const BatchStatement& statement : statements) {
        QCborMap entry;
        entry.insert(key::Sql, statement.sql);
        entry.insert(key::Params, protocol::toCborArray(statement.params));
        wire.append(entry);
    }
    QCborMap args;
    args.insert(key::Statements, wire);
    // Sent again after a reconnect, the batch is answered from the server's record, not rerun.
    args.insert(key::RequestKey, QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QCborMap reply = connection.call(protocol::op::ExecuteBatch, args);
    QList<BatchResult> results;
    // If Results is missing, the list is empty. A result without RowsAffected counts 0, and one
    // without Rows has no rows.
    for (const QCborValue& item : reply.value(key::Results).toArray()) {
        const QCborMap map = item.toMap();
        BatchResult result;
        result.rowsAffected = map.value(key::RowsAffected).toInteger();
        // Each row is decoded from its CBOR array into a QVariantList.
        for (const QCborValue& row : map.value(key::Rows).toArray())
            result.rows.append(protocol::fromCborArray(row.toArray()));
        results.append(result);
    }
    return results;
}

} // namespace lumo::client
