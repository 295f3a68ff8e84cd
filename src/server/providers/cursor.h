#pragma once

#include "server/engine/connection.h"

#include <QCborArray>

namespace lumo::server::providers {

class FieldListCache;
class ReplyBudget;

// An open query whose rows a client takes in packets. It looks one row ahead (the statement
// stays on the row not yet taken), so that the packet that holds the last row already says eof.
class Cursor {
public:
    // `fields` (may be null) keeps the field lists of statements opened before.
    Cursor(QString provider, engine::Statement statement, FieldListCache* fields = nullptr);

    QString provider() const { return m_provider; }
    // The field list, as protocol::encodedItem when it came written from the cache.
    QCborValue fields() const { return m_fields; }
    bool eof() const { return m_eof; }

    // The next `count` rows (-1: all that remain), charged to `budget` when given, written
    // straight from the statement as CBOR (protocol::encodedItem).
    QCborValue fetch(qint64 count, ReplyBudget* budget = nullptr);

private:
    bool advance();

    QString m_provider;
    engine::Statement m_statement;
    QCborValue m_fields;
    bool m_haveAhead = false;
    bool m_eof = false;
};

} // namespace lumo::server::providers
