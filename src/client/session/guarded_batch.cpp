/*
 * Builds guarded batch statements and turns the server's refusals into BatchRefused.
 * requireCondition puts a tagged reason last in a SELECT's parameters, and its false branch hands
 * that text to json_extract as a path, so the engine's error quotes it. refusalReason finds the
 * tag in the error text again. runBatch and callOperation rethrow matching errors as BatchRefused
 * and let every other ServerError through; runBatch first lets an installed test hook edit the
 * statements.
 */
#include "client/session/guarded_batch.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QRegularExpression>
#include <QUuid>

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
    QVariantList all = params;
    all.append(kReasonPrefix + reason);
    // The condition's own placeholders come first in the SQL, so the reason goes after them:
    // params [5] are sent as [5, "lumo-refused:" + reason].
    return {QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE json_extract('{}', ?) END").arg(condition), all};
}

std::optional<QString> refusalReason(const QString& errorMessage)
{
    // Matches only when the message has the tagged path in single quotes; the capture stops at the
    // next single quote.
    static const QRegularExpression refused(QStringLiteral("'%1([^']*)'").arg(kReasonPrefix));
    const QRegularExpressionMatch match = refused.match(errorMessage);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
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
    try {
        return executeBatch(connection, statements);
    } catch (const ServerError& error) {
        if (const std::optional<QString> reason = refusalReason(error.message()))
            throw BatchRefused(*reason);
        throw;
    }
}

QCborMap callOperation(ServerConnection& connection, const QString& op, QCborMap args)
{
    // A new key for each callOperation, but ServerConnection::call retries with these same args,
    // so a retry carries the same key.
    args.insert(protocol::key::RequestKey, QUuid::createUuid().toString(QUuid::WithoutBraces));
    try {
        return connection.call(op, args);
    } catch (const ServerError& error) {
        if (error.code() == protocol::error::Refused || error.code() == protocol::error::Forbidden)
            throw BatchRefused(error.message());
        throw;
    }
}

void setBatchTestHook(BatchTestHook hook)
{
    testHook() = std::move(hook);
}

} // namespace lumo::client
