#pragma once

#include "server/engine/connection.h"
#include "server/providers/provider.h"

#include <QCborArray>
#include <QCborMap>

#include <functional>

namespace lumo::server::providers {

struct ApplyResult {
    QString table; // the base table written
    int errorCount = 0;
    QCborArray errors;    // {index, message}
    QCborArray refreshed; // {index, values: {field: value}}
};

// Applies a client's change log to the base table of `query` (the table of its first column):
// one INSERT, UPDATE or DELETE per change, each required to touch exactly one row. Failing rows
// are reported; when their number exceeds maxErrors (-1: no limit) the whole apply is rolled
// back, else it is committed. Runs in its own immediate transaction on `db`; `beforeCommit`, when
// given, runs inside it with the result about to be committed (and not for a rolled-back apply).
ApplyResult applyChanges(engine::Connection& db, const QString& query, UpdateMode mode, const QCborArray& changes,
                         int maxErrors, const std::function<void(const ApplyResult&)>& beforeCommit = {});

} // namespace lumo::server::providers
