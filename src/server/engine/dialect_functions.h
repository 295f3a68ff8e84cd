#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;

namespace lumo::server::engine {

// Registers switch(c1, v1, c2, v2, ...), val(text) and format(value, pattern) on a connection.
void registerDialectFunctions(sqlite3* db);

// The pure rules behind the SQL functions, shared with tests.
double valOf(const QString& text);
QVariant formatValue(const QVariant& value, const QString& pattern);

} // namespace lumo::server::engine
