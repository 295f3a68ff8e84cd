#pragma once

#include <QString>

namespace lumo::client {

class ServerConnection;

// "恢复": forgets the column layout saved for a table, so its window shows the default again.
// A refusal throws with the server's message.
void resetColumnLayout(ServerConnection& connection, const QString& tableName);

} // namespace lumo::client
