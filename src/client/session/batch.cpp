#include "client/session/batch.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QCborMap>

namespace lumo::client {

QList<BatchResult> executeBatch(ServerConnection& connection, const QList<BatchStatement>& statements)
{
    QCborArray wire;
    for (const BatchStatement& statement : statements) {
        QCborMap entry;
        entry.insert(QStringLiteral("sql"), statement.sql);
        entry.insert(QStringLiteral("params"), protocol::toCborArray(statement.params));
        wire.append(entry);
    }
    QCborMap args;
    args.insert(QStringLiteral("statements"), wire);
    const QCborMap reply = connection.call(protocol::op::ExecuteBatch, args);
    QList<BatchResult> results;
    for (const QCborValue& item : reply.value(QStringLiteral("results")).toArray()) {
        const QCborMap map = item.toMap();
        BatchResult result;
        result.rowsAffected = map.value(QStringLiteral("rowsAffected")).toInteger();
        for (const QCborValue& row : map.value(QStringLiteral("rows")).toArray())
            result.rows.append(protocol::fromCborArray(row.toArray()));
        results.append(result);
    }
    return results;
}

} // namespace lumo::client
