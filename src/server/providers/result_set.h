#pragma once

#include "server/engine/connection.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

// Turning statement results into the protocol's field lists and rows.
namespace lumo::server::providers {

// The protocol's field type for a declared column type ("TEXT(50)" -> text, size 50).
QString fieldTypeOf(const QString& declType, int* size = nullptr);

// {name, type, size, table, column, key, required} for every result column. Expression columns
// take their type from the first row when one is at hand (`firstRow`, may be null).
QCborArray describeFields(const engine::Statement& statement, const QCborArray* firstRow = nullptr);

// The current row of a statement as a CBOR array in column order.
QCborArray currentRow(const engine::Statement& statement);

// Steps up to `count` rows (-1: all) into `rows`; returns true when the statement is exhausted.
bool readRows(engine::Statement& statement, qint64 count, QCborArray* rows);

} // namespace lumo::server::providers
