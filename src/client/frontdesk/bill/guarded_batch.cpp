/*
 * Sends a list of SQL statements to the server as one ExecuteBatch call and turns a guard failure
 * into BatchRefused. requireCondition builds a guard statement that yields 1 when its condition
 * holds and otherwise calls json_extract with the reason, marked by kReasonPrefix, as the path;
 * runBatch looks for that marked text between single quotes in the server's error message. A
 * process-wide hook, set by setBatchTestHook, sees the statements before they are sent.
 */
#include "client/frontdesk/bill/guarded_batch.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QCborMap>
#include <QRegularExpression>

namespace lumo::client {

namespace {

const QString kReasonPrefix = QStringLiteral("lumo-refused:");

BatchTestHook& testHook()
{
    static BatchTestHook hook;
    return hook;
}

} // namespace

BatchStatement requireCondition(const QString& condition, const QVariantList& params, const QString& reason)
{
    // The reason is appended after the condition's own parameters, so it binds to the last ? in
    // the SQL.
    QVariantList all = params;
    all.append(kReasonPrefix + reason);
    return {QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE json_extract('{}', ?) END").arg(condition), all};
}

BatchRefused::BatchRefused(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , m_reason(reason)
{
}

QList<BatchResult> runBatch(ServerConnection& connection, QList<BatchStatement> statements)
{
    if (testHook())
        testHook()(statements);
    QCborArray wire;
    for (const BatchStatement& statement : statements) {
        QCborMap entry;
        entry.insert(QStringLiteral("sql"), statement.sql);
        entry.insert(QStringLiteral("params"), protocol::toCborArray(statement.params));
        wire.append(entry);
    }
    QCborMap args;
    args.insert(QStringLiteral("statements"), wire);
    QCborMap reply;
    try {
        reply = connection.call(protocol::op::ExecuteBatch, args);
    } catch (const ServerError& error) {
        // The capture stops at the first single quote, so a reason containing one comes back cut
        // short. Any other server error is rethrown unchanged.
        static const QRegularExpression refused(QStringLiteral("'%1([^']*)'").arg(kReasonPrefix));
        const QRegularExpressionMatch match = refused.match(error.message());
        if (match.hasMatch())
            throw BatchRefused(match.captured(1));
        throw;
    }
    QList<BatchResult> results;
    // Results follow the reply's order; an entry without rowsAffected or rows gives 0 and no rows.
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

void setBatchTestHook(BatchTestHook hook)
{
    testHook() = std::move(hook);
}

} // namespace lumo::client
