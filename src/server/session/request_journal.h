#pragma once

#include <QCborMap>
#include <QString>

#include <optional>

namespace lumo::server::engine {
class Connection;
}

namespace lumo::server::session {

// The replies of the actions a client keyed (ExecuteBatch, Apply), kept in the account set beside
// the rows they wrote: a client whose reply was lost with its connection sends the action again
// with the same key and gets the first reply instead of a second run. A key counts per user, so
// one user's key never answers another's action. Callers hold the database's write gate, which
// makes looking up and recording one step against every other writer.
class RequestJournal {
public:
    static constexpr int MaxKeyLength = 64;
    static constexpr qint64 KeepSeconds = 24 * 60 * 60; // a reconnect comes within minutes
    static constexpr int KeepCount = 50000;             // bounds the table on a busy day

    // Null when the request carries no key; throws std::invalid_argument for a key that is not one.
    static std::optional<QString> keyOf(const QCborMap& args);

    explicit RequestJournal(engine::Connection& db);
    // The reply recorded for this user's key, if the action already ran.
    std::optional<QCborMap> recorded(qint64 userId, const QString& key);
    // Records the reply; run inside the action's own transaction, so both stand or fall together.
    void record(qint64 userId, const QString& key, const QCborMap& reply);

private:
    engine::Connection& m_db;
};

} // namespace lumo::server::session
