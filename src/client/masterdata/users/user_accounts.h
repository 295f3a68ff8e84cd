#pragma once

#include <QString>

namespace lumo::client {

class ServerConnection;

// Sets another user's password through the server (holders of mnuUser or SYS); the client
// never writes the password column itself. Server refusals throw.
void setUserPassword(ServerConnection& connection, qint64 userId, const QString& password);

// The next group ID: above every ID ever issued, so a deleted group's ID (and rights rows
// that might still name it) never passes to a new group.
qint64 nextGroupId(ServerConnection& connection);

} // namespace lumo::client
