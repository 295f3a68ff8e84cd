#pragma once

#include "client/session/field.h"

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QVariantList>

namespace lumo::client {

// Where a result column's values go in a dataset row, and the type they are kept as.
struct WireColumn {
    int field = -1; // -1: dropped
    FieldType type = FieldType::Unknown;
};

// The rows of an Open or Fetch reply, kept as the CBOR array they arrived in until someone
// reads them: a dataset decodes each value straight into the type its field keeps, with no
// intermediate values on the way (a grid of 100,000 rows pays for nothing else).
class WireRows {
public:
    WireRows() = default;
    // `bytes` from `begin` to `end` is one CBOR array of row arrays, checked by splitReply;
    // `offsets`, when given, where each of its rows begins.
    WireRows(QByteArray bytes, qsizetype begin, qsizetype end, qsizetype count, QList<qsizetype> offsets = {});

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Each row as `width` values, column i at columns[i].field as columns[i].type holds it:
    // the same values as coerceToFieldType(protocol::fromCbor(value), type).
    QList<QVariantList> decode(const QList<WireColumn>& columns, qsizetype width) const;
    // Where each row begins, for decodeRowAt: a dataset keeps these instead of values.
    QList<qsizetype> rowOffsets() const;
    // The same rows without the offsets splitReply noted, for a holder that keeps its own.
    WireRows withoutRowOffsets() const;
    // The row that begins at `offset` (one of rowOffsets), as decode gives it.
    QVariantList decodeRowAt(qsizetype offset, const QList<WireColumn>& columns, qsizetype width) const;
    // Only the value decodeRowAt would put at `field` of that row, the rest of it skipped.
    QVariant valueAt(qsizetype offset, const QList<WireColumn>& columns, int field) const;
    // valueAt(...).toDouble(), read without building the value where the wire holds a number.
    double numberAt(qsizetype offset, const QList<WireColumn>& columns, int field) const;
    // Each row's values as they travel (protocol::fromCbor).
    QList<QVariantList> toList() const;
    QVariantList first() const;
    // The rows after the first `from` (all of them for from <= 0, none past the end).
    WireRows mid(qsizetype from) const;

private:
    QByteArray m_bytes;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    qsizetype m_count = 0;
    QList<qsizetype> m_offsets; // empty: found by scanning when asked
};

// The rows of one reply held by a dataset whose rows decode when first read, with where their
// values go.
struct WirePacket {
    WireRows rows;
    QList<WireColumn> columns;
    qsizetype width = 0;
};

// A reply frame's body with the rows of its result set apart: `reply` is the frame without
// them (its result's "rows" an empty array) and `rows` holds them undecoded. False when the
// body is not well-formed CBOR or not one item.
bool splitReply(const QByteArray& body, QCborMap* reply, WireRows* rows, QString* problem);

} // namespace lumo::client
