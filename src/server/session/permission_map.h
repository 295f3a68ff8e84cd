#pragma once

#include <QSet>
#include <QString>

// Who may do what, in one place: the right each operation needs, the tables and columns a
// client's statements may write and with which right, and the tables that need a right to read.
// The dispatcher asks it before an operation runs; the authorizer asks it while a client's
// statement compiles. Rights are ObjectNames of Sys_GroupFuncRight; the administrator holds all.
namespace lumo::server::session {

struct ClientStanding;

// The operations whose right does not depend on their arguments; empty: any signed-in user.
QString operationRight(const QString& op);

// Document audits: the item a step needs within the document's object ("Auditing2", "UnAudit").
QString auditItem(int level);
inline const QString kUnauditItem = QStringLiteral("UnAudit");

// The Chinese caption of a right, for refusals.
QString rightCaption(const QString& right);
// "没有“顾客结账”权限，不能执行此操作".
QString missingRightMessage(const QString& right);

enum class WriteAction { Insert, Update, Delete };

// Why `who` may not write `column` (empty for a whole row) of `table` with a client statement;
// empty when it may.
QString writeRefusal(const ClientStanding& who, WriteAction action, const QString& table, const QString& column);

// Why `who` may not read `table`; empty when it may.
QString readRefusal(const ClientStanding& who, const QString& table);

} // namespace lumo::server::session
