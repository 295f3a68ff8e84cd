#pragma once

#include "client/session/batch.h"

#include <QCborMap>

#include <functional>
#include <optional>
#include <stdexcept>

namespace lumo::client {

// A statement that fails, and so rolls the whole batch back, unless `condition` holds at that
// point of the transaction. SQLite has no RAISE outside triggers; a JSON path error is a
// run-time error that carries our reason in its message.
BatchStatement requireCondition(const QString& condition, const QVariantList& params, const QString& reason);

// The reason a requireCondition statement gave, found in the engine's error message; none when
// the message is another failure's. The server's operations read their refusals with it too.
std::optional<QString> refusalReason(const QString& errorMessage);

// A batch rolled back because a requireCondition statement found its condition false.
class BatchRefused : public std::runtime_error {
public:
    explicit BatchRefused(const QString& reason);
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// Runs the statements in one server transaction, all or nothing. Throws BatchRefused for a
// failed condition and ServerError for anything else the server refused.
QList<BatchResult> runBatch(ServerConnection& connection, QList<BatchStatement> statements);

// Calls one of the server's operations that keep the books (checkout, audit ...) with a request
// key of its own, so that a retry after a lost answer runs it once. A refusal (the state the
// window saw has changed, or a right is missing) throws BatchRefused with the server's Chinese
// reason; anything else throws ServerError.
QCborMap callOperation(ServerConnection& connection, const QString& op, QCborMap args);

// Tests change a batch before it is sent (to make one fail half-way).
using BatchTestHook = std::function<void(QList<BatchStatement>&)>;
void setBatchTestHook(BatchTestHook hook);

} // namespace lumo::client
