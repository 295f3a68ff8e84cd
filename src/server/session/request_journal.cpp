/*
 * Stores each keyed action's reply as CBOR bytes in main.Lumo_RequestLog, under the user's ID and
 * key, and finds it again. keyOf validates the key from the request, recorded returns a stored
 * reply, and record inserts a reply and then prunes old rows.
 */
#include "server/session/request_journal.h"

#include "common/protocol.h"
#include "server/engine/connection.h"

#include <QCborValue>
#include <QDateTime>

#include <stdexcept>

namespace lumo::server::session {

using namespace lumo::protocol;

// An absent or null key means no key. Anything else must be a string of 1 to 64 characters, or
// this throws.
std::optional<QString> RequestJournal::keyOf(const QCborMap& args)
{
    const QCborValue value = args.value(key::RequestKey);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    if (!value.isString() || text.isEmpty() || text.size() > MaxKeyLength)
        throw std::invalid_argument("a request key is text of 1 to 64 characters");
    return text;
}

RequestJournal::RequestJournal(engine::Connection& db)
    : m_db(db)
{
}

std::optional<QCborMap> RequestJournal::recorded(qint64 userId, const QString& key)
{
    engine::Statement read =
        m_db.prepareOwn(QStringLiteral("SELECT Reply FROM main.Lumo_RequestLog WHERE UserID = ? AND RequestKey = ?"));
    read.bindAll({userId, key});
    if (!read.step())
        return std::nullopt;
    return QCborValue::fromCbor(read.value(0).toByteArray()).toMap();
}

void RequestJournal::record(qint64 userId, const QString& key, const QCborMap& reply)
{
    // One timestamp serves both the new row's CreatedAt and the age cut, which drops rows older
    // than a day.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto run = [this](const QString& sql, const QVariantList& params) {
        engine::Statement statement = m_db.prepareOwn(sql);
        statement.bindAll(params);
        while (statement.step()) {
        }
    };
    run(QStringLiteral("INSERT INTO main.Lumo_RequestLog (UserID, RequestKey, Reply, CreatedAt) VALUES (?, ?, ?, ?)"),
        {userId, key, QCborValue(reply).toCbor(), now});
    // Two bounded deletes, each on its own index (an OR of both would scan the table on every
    // keyed write).
    run(QStringLiteral("DELETE FROM main.Lumo_RequestLog WHERE CreatedAt < ?"), {now - KeepSeconds});
    // Keeps only rowids above the newest minus KeepCount: with a newest rowid of 60000, rows up to
    // 10000 are deleted.
    run(QStringLiteral("DELETE FROM main.Lumo_RequestLog WHERE rowid <= "
                       "(SELECT max(rowid) FROM main.Lumo_RequestLog) - ?"),
        {KeepCount});
}

} // namespace lumo::server::session
