#pragma once

#include "client/session/batch.h"

#include <functional>
#include <stdexcept>

namespace lumo::client {

// A statement that fails, and so rolls the whole batch back, unless `condition` holds at that
// point of the transaction. SQLite has no RAISE outside triggers; a JSON path error is a
// run-time error that carries our reason in its message.
BatchStatement requireCondition(const QString& condition, const QVariantList& params, const QString& reason);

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

// Tests change a batch before it is sent (to make one fail half-way).
using BatchTestHook = std::function<void(QList<BatchStatement>&)>;
void setBatchTestHook(BatchTestHook hook);

} // namespace lumo::client
