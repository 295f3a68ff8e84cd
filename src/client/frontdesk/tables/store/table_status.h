#pragma once

#include <QString>

namespace lumo::client {

// Writes one table's state: occupied with its bill and itself as the main table, free without a
// bill, reserved without a bill but with its main table kept; any other word as it is. False
// when the server refused the statement.
bool writeTableStatus(qint64 tableId, const QString& tableCode, const QString& state, const QString& billNo);

} // namespace lumo::client
