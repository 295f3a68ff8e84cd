#pragma once

#include <QCborValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumo::server::engine {
class Connection;
}

// The journal of every write a session makes: who (user, workstation), when, on which account
// set, what (the operation with its arguments, or the client's statements), and for the money
// and stock tables each changed row's key with its old and new values. Each entry carries the
// hash of the one before, so an entry changed, removed or inserted afterwards with a database
// tool breaks the chain at that point. Entries are written in the transaction of the change
// they tell of, through the server's own statements; no client statement writes them.
namespace lumo::server::session {

struct JournalAuthor {
    QString accountNo;
    QString userCode;
    QString userName;
    QString peer;
};

struct JournalEntry {
    QString action;    // "结账", "审核", "ExecuteBatch", "Apply pCY_KD" ...
    QString statement; // the operation's arguments, or the statements with their parameters
    QStringList tables;
};

// Appends `entry` with the rows the connection's triggers noted since the last entry, chained to
// the last entry. Call inside the write transaction, just before it commits.
void appendJournal(engine::Connection& db, const JournalAuthor& author, JournalEntry entry);

// A value as the journal shows it: JSON-like, the text as it is (Chinese stays readable), bytes
// in hexadecimal.
QString readableText(const QCborValue& value);

// The tables a statement's text writes, for the journal's filter (INSERT INTO, UPDATE, DELETE
// FROM, REPLACE INTO).
QStringList writtenTables(const QString& sql);

struct JournalCheck {
    qint64 entries = 0;
    std::optional<qint64> firstBadId; // the first entry that does not verify
    QString reason;
};

// Walks the chain from the first entry.
JournalCheck verifyJournal(engine::Connection& db);

} // namespace lumo::server::session
