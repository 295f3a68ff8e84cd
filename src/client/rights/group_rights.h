#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace lumo::client {

class ServerConnection;

// Every rights row of this system carries this company code.
inline const QString RightsCompanyCode = QStringLiteral("LUMO");

// One function a group is granted: its node in the function tree, the menu or window object it
// opens, and the items (actions) allowed in it.
struct GrantedFunction {
    QString nodeNo;
    QString objectName;
    QString funcItems;
};

// "应用": the group's rights become exactly `granted`, dated `today`, in one transaction.
void saveGroupRights(ServerConnection& connection, qint64 group, const QList<GrantedFunction>& granted,
                     const QDate& today);

// Removes a user group together with its rights, in one transaction.
void deleteUserGroup(ServerConnection& connection, qint64 group);

} // namespace lumo::client
