/*
 * Wraps two server requests used by the user windows: a password change sent as a protocol
 * operation, and a new group ID drawn from the MaxBillNo counter row in one batch.
 */
#include "client/masterdata/users/user_accounts.h"

#include "client/session/batch.h"
#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborMap>

namespace lumo::client {

void setUserPassword(ServerConnection& connection, qint64 userId, const QString& password)
{
    QCborMap args;
    args.insert(protocol::key::UserId, userId);
    args.insert(protocol::key::Password, password);
    // The reply is not read; refusals reach the caller as thrown errors.
    connection.call(protocol::op::SetUserPassword, args);
}

qint64 nextGroupId(ServerConnection& connection)
{
    // The counter keeps the last ID issued; it starts above the groups that exist.
    const QList<BatchResult> results = executeBatch(
        connection, {{QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) "
                                     "VALUES ('AppUserGroup', (SELECT ifnull(max(ID), 0) + 1 FROM AppUserGroup)) "
                                     "ON CONFLICT(TableName) DO UPDATE SET MaxNo = "
                                     "max(ifnull(MaxNo, 0), (SELECT ifnull(max(ID), 0) FROM AppUserGroup)) + 1 "
                                     "RETURNING MaxNo"),
                      {}}});
    // The upsert sets MaxNo to max(ID)+1 on first use; otherwise to the larger of the stored value
    // and max(ID), plus one. With a stored 7 and max ID 9 it gives 10; with a stored 12 it gives
    // 13. No returned row throws.
    if (results.isEmpty() || results.last().rows.isEmpty())
        throw DataSetError(QStringLiteral("用户组编号无法分配"));
    return results.last().rows.first().value(0).toLongLong();
}

} // namespace lumo::client
