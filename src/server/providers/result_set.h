#pragma once

#include <stdexcept>

#include "server/engine/connection.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>

// Turning statement results into the protocol's field lists and rows.
namespace lumo::server::providers {

// The protocol's field type for a declared column type ("TEXT(50)" -> text, size 50).
QString fieldTypeOf(const QString& declType, int* size = nullptr);

// {name, type, size, table, column, key, required} for every result column. Expression columns
// take their type from the first row when one is at hand (`firstRow`, may be null).
QCborArray describeFields(const engine::Statement& statement, const QCborArray* firstRow = nullptr);

// The field lists one session has described, already written as CBOR, by database, statement
// text and the types its untyped columns took from the first row: a statement opened again
// (a stock figure, a lookup) is described once. Cleared with the session's compiled statements.
class FieldListCache {
public:
    // What one session may keep: a client choosing its statements must not grow it further.
    static constexpr qsizetype MaxBytes = 1024 * 1024;

    // describeFields of `statement` as one CBOR item; `onRow`: it stands on its first row.
    QByteArray encodedFields(const engine::Statement& statement, bool onRow);
    qsizetype bytes() const { return m_bytes; }
    void clear()
    {
        m_lists.clear();
        m_bytes = 0;
    }

private:
    QHash<QByteArray, QByteArray> m_lists;
    qsizetype m_bytes = 0;
};

// A reply that would not fit in a frame: refused before it is built, not after.
class ReplyTooLarge : public std::runtime_error {
public:
    ReplyTooLarge();
};

// The bytes one reply may still carry, charged with each row as it is read; a row past the
// budget throws ReplyTooLarge. Charges are the rows' encoded sizes, give or take a few bytes.
class ReplyBudget {
public:
    explicit ReplyBudget(qint64 bytes)
        : m_left(bytes)
    {
    }
    void charge(qint64 bytes);

private:
    qint64 m_left;
};

// The current row of a statement as a CBOR array in column order; adds its encoded size to
// *bytes when given.
QCborArray currentRow(const engine::Statement& statement, qint64* bytes = nullptr);

// Appends the current row to `out` as a CBOR array in column order, the same values currentRow
// gives already encoded; adds its encoded size to *bytes when given.
void appendCurrentRow(const engine::Statement& statement, QByteArray* out, qint64* bytes = nullptr);

// Steps up to `count` rows (-1: all) into `rows`; returns true when the statement is exhausted.
bool readRows(engine::Statement& statement, qint64 count, QCborArray* rows, ReplyBudget* budget = nullptr);

} // namespace lumo::server::providers
