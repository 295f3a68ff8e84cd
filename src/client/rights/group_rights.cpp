/*
 * Builds the rights batches the rights window sends: one replaces a group's function grants, the
 * other removes a group together with its grants.
 */
#include "client/rights/group_rights.h"

#include "client/session/batch.h"

namespace lumo::client {

void saveGroupRights(ServerConnection& connection, qint64 group, const QList<GrantedFunction>& granted,
                     const QDate& today)
{
    // The grant date is stored as yyyy-MM-dd text.
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    QList<BatchStatement> statements;
    // All of the group's rows are deleted before the inserts, so the stored grants end up being
    // exactly `granted`. An empty list leaves the group with no rows.
    statements.append({QStringLiteral("delete from Sys_GroupFuncRight where CompanyCode=? and UserGroupNo=?"),
                       {RightsCompanyCode, group}});
    for (const GrantedFunction& function : granted) {
        // The six values follow the table's column order: company, group, node, object, items,
        // date.
        statements.append({QStringLiteral("insert into Sys_GroupFuncRight values(?,?,?,?,?,?)"),
                           {RightsCompanyCode, group, function.nodeNo, function.objectName, function.funcItems, day}});
    }
    executeBatch(connection, statements);
}

void deleteUserGroup(ServerConnection& connection, qint64 group)
{
    // The group row and its rights rows go in the same batch.
    executeBatch(connection, {{QStringLiteral("delete from AppUserGroup where ID=?"), {group}},
                              {QStringLiteral("delete from Sys_GroupFuncRight where CompanyCode=? and UserGroupNo=?"),
                               {RightsCompanyCode, group}}});
}

} // namespace lumo::client
