#include "client/masterdata/column_layouts.h"

#include "client/session/batch.h"

namespace lumo::client {

void resetColumnLayout(ServerConnection& connection, const QString& tableName)
{
    executeBatch(connection, {{QStringLiteral("delete from TableColumns where TableName = ?"), {tableName}}});
}

} // namespace lumo::client
