#pragma once

#include <QString>

namespace lumo::client {

class ServerConnection;

// Goods categories (Pub_ItemType) as the category dialog and the goods tree change them. Each
// runs as one checked statement: a refusal throws with the server's message.
void addItemType(ServerConnection& connection, const QString& name); // at the top of the tree
void renameItemType(ServerConnection& connection, const QString& key, const QString& name);
void deleteItemType(ServerConnection& connection, const QString& key);

} // namespace lumo::client
