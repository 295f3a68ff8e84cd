/*
 * Keeps a hash-chained journal of writes in main.AppJournal and checks it. appendJournal takes the
 * rows the connection's triggers noted and reads the newest entry's ID and Hash. It then inserts
 * the next entry, with that Hash as its PrevHash and a SHA-256 over its own columns. verifyJournal
 * reads entries in ID order and recomputes both links. Both functions rely on hashOf and the
 * kColumns order, so the two must stay in step.
 */
#include "server/session/journal.h"

#include "server/engine/connection.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

namespace lumo::server::session {

namespace {

// An entry's columns as stored, in UTF-8 (the rows of a large audit are tens of kilobytes: they are
// hashed and written as the triggers made them).
struct Stored {
    qint64 id = 0;
    QByteArray at, accountNo, userCode, userName, peer, action, tables, statement, rows;
};

// What the hash covers: every column but the hash itself, in a fixed order, each field's length
// first so that no two different entries can read the same.
QByteArray hashOf(const QByteArray& previous, const Stored& e)
{
    // Each field goes in as its byte length, a colon, then its bytes, so "abc" adds 3:abc and an
    // empty field adds 0:. This way (ab, c) and (a, bc) hash as 2:ab1:c and 1:a2:bc. The result is
    // a 64-character lowercase hex digest.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& field : {previous, QByteArray::number(e.id), e.at, e.accountNo, e.userCode, e.userName,
                                    e.peer, e.action, e.tables, e.statement, e.rows}) {
        hash.addData(QByteArray::number(field.size()) + ':');
        hash.addData(field);
    }
    return hash.result().toHex();
}

// One column order is shared by the insert and by verifyJournal's select; positions 1 to 12 are
// the bind and read indexes used there.
const QString kColumns =
    QStringLiteral("ID, At, AccountNo, UserCode, UserName, Peer, Action, Tables, Statement, Rows, PrevHash, Hash");

} // namespace

namespace {

void appendReadable(QString* out, const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Array: {
        out->append(QLatin1Char('['));
        const QCborArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out->append(QLatin1Char(','));
            appendReadable(out, array.at(i));
        }
        out->append(QLatin1Char(']'));
        return;
    }
    case QCborValue::Map: {
        out->append(QLatin1Char('{'));
        bool first = true;
        const QCborMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out->append(QLatin1Char(','));
            first = false;
            appendReadable(out, it.key());
            out->append(QLatin1Char(':'));
            appendReadable(out, it.value());
        }
        out->append(QLatin1Char('}'));
        return;
    }
    case QCborValue::String: {
        out->append(QLatin1Char('"'));
        for (const QChar c : value.toString()) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out->append(QLatin1Char('\\')).append(c);
            else if (c.unicode() < 0x20)
                out->append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                out->append(c);
        }
        out->append(QLatin1Char('"'));
        return;
    }
    case QCborValue::ByteArray:
        out->append(QStringLiteral("x'%1'").arg(QString::fromLatin1(value.toByteArray().toHex())));
        return;
    case QCborValue::Integer:
        out->append(QString::number(value.toInteger()));
        return;
    case QCborValue::Double:
        out->append(QString::number(value.toDouble(), 'g', 17));
        return;
    case QCborValue::True:
    case QCborValue::False:
        out->append(value.isTrue() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QCborValue::Null:
    case QCborValue::Undefined:
        out->append(QStringLiteral("null"));
        return;
    default:
        out->append(value.toDiagnosticNotation(QCborValue::Compact));
        return;
    }
}

} // namespace

QString readableText(const QCborValue& value)
{
    QString out;
    appendReadable(&out, value);
    return out;
}

// Results are cached per thread, keyed by the exact text. Once the cache holds more than 512
// texts, it is emptied whole before the new one is added.
QStringList writtenTables(const QString& sql)
{
    // A workstation sends the same few texts all evening: each is read once per thread.
    thread_local QHash<QString, QStringList> known;
    if (const auto it = known.constFind(sql); it != known.constEnd())
        return *it;
    if (known.size() > 512)
        known.clear();
    // Matches the verb, then an optional main. prefix and an optional opening quote, bracket or
    // backtick, and captures the word after them. "update or replace [Stock] set" gives Stock, and
    // "INSERT INTO main.VIP" gives VIP.
    static const QRegularExpression written(
        QStringLiteral(
            "\\b(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)"
            "\\s+(?:main\\s*\\.\\s*)?[\"\\[`]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = written.globalMatch(sql); it.hasNext();) {
        const QString table = it.next().captured(1);
        // A table written twice, in any case, is listed once, with its first spelling.
        if (!tables.contains(table, Qt::CaseInsensitive))
            tables << table;
    }
    known.insert(sql, tables);
    return tables;
}

void appendJournal(engine::Connection& db, const JournalAuthor& author, JournalEntry entry)
{
    const QList<QByteArray> rows = db.takeJournalRows();
    Stored e;
    QByteArray previous;
    {
        // The newest entry supplies the chain's previous hash. With an empty table, e.id stays 0
        // and previous stays empty, so the first entry gets ID 1 and an empty PrevHash, which
        // hashes as 0:.
        engine::Statement last =
            db.prepareOwn(QStringLiteral("SELECT ID, Hash FROM main.AppJournal ORDER BY ID DESC LIMIT 1"));
        if (last.step()) {
            e.id = last.value(0).toLongLong();
            previous = last.utf8(1);
        }
    }
    ++e.id;
    // The time is local and to the second; the hash covers this text, not the instant.
    e.at = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    e.accountNo = author.accountNo.toUtf8();
    e.userCode = author.userCode.toUtf8();
    e.userName = author.userName.toUtf8();
    e.peer = author.peer.toUtf8();
    e.action = entry.action.toUtf8();
    // Each noted row is read as beginning with this text, and its table name runs to the next
    // quote. For {"table":"VIP",...} the prefix is 10 bytes, the closing quote is at 13, and
    // mid(10, 3) gives VIP; names already in the list in any case are skipped.
    const QByteArray tableStart = QByteArrayLiteral("{\"table\":\"");
    for (const QByteArray& row : rows) {
        const qsizetype end = row.indexOf('"', tableStart.size());
        const QString table = QString::fromLatin1(row.mid(tableStart.size(), end - tableStart.size()));
        if (!table.isEmpty() && !entry.tables.contains(table, Qt::CaseInsensitive))
            entry.tables << table;
    }
    e.tables = entry.tables.join(QLatin1Char(',')).toUtf8();
    e.statement = entry.statement.toUtf8();
    if (!rows.isEmpty())
        e.rows = '[' + rows.join(',') + ']';
    engine::Statement insert = db.prepareOwn(
        QStringLiteral("INSERT INTO main.AppJournal (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns));
    insert.bind(1, e.id);
    // Binds indexes 2 to 11 in kColumns order, ending with PrevHash, so the Hash lands at 12.
    int index = 2;
    for (const QByteArray* field : {&e.at, &e.accountNo, &e.userCode, &e.userName, &e.peer, &e.action, &e.tables,
                                    &e.statement, &e.rows, &previous})
        insert.bindUtf8(index++, *field);
    insert.bindUtf8(index, hashOf(previous, e));
    while (insert.step()) {
    }
}

// Stops at the first entry whose PrevHash differs from the Hash before it, or whose own hash does
// not recompute. entries counts every entry read up to and including that one; firstBadId stays
// empty when the whole chain holds.
JournalCheck verifyJournal(engine::Connection& db)
{
    JournalCheck check;
    engine::Statement read = db.prepare(QStringLiteral("SELECT %1 FROM main.AppJournal ORDER BY ID").arg(kColumns));
    QByteArray previous;
    while (read.step()) {
        Stored e;
        e.id = read.value(0).toLongLong();
        QByteArray* fields[] = {&e.at,     &e.accountNo, &e.userCode,  &e.userName, &e.peer,
                                &e.action, &e.tables,    &e.statement, &e.rows};
        for (int i = 0; i < 9; ++i)
            *fields[i] = read.utf8(i + 1);
        const QByteArray storedPrevious = read.utf8(10);
        const QByteArray storedHash = read.utf8(11);
        ++check.entries;
        if (storedPrevious != previous) {
            check.firstBadId = e.id;
            check.reason = QStringLiteral("前一条记录的校验值不符（之前的记录被删除、插入或修改）");
            return check;
        }
        if (hashOf(previous, e) != storedHash) {
            check.firstBadId = e.id;
            check.reason = QStringLiteral("记录内容与其校验值不符（记录被修改）");
            return check;
        }
        // The next entry must point at the hash stored here, which has just been shown to match.
        previous = storedHash;
    }
    return check;
}

} // namespace lumo::server::session
