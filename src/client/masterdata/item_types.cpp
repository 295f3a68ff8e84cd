/*
 * Writes the goods categories of Pub_ItemType through executeBatch, one parameterized statement
 * per call; keys arrive as text and are bound as 64-bit integers.
 */
#include "client/masterdata/item_types.h"

#include "client/session/batch.h"

namespace lumo::client {

void addItemType(ServerConnection& connection, const QString& name)
{
    // The new key is the largest existing one plus one, or 1 when the table is empty, worked out
    // inside the insert itself.
    executeBatch(connection, {{QStringLiteral("insert into Pub_ItemType (ItemType, TypeName) "
                                              "values ((select ifnull(max(ItemType), 0) + 1 from Pub_ItemType), ?)"),
                               {name}}});
}

void renameItemType(ServerConnection& connection, const QString& key, const QString& name)
{
    executeBatch(connection, {{QStringLiteral("update Pub_ItemType set TypeName = ? where ItemType = ?"),
                               {name, key.toLongLong()}}});
}

void deleteItemType(ServerConnection& connection, const QString& key)
{
    executeBatch(connection, {{QStringLiteral("delete from Pub_ItemType where ItemType = ?"), {key.toLongLong()}}});
}

} // namespace lumo::client
