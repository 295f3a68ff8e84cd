#pragma once

#include <QString>

namespace lumo::server::providers {

// Columns that no client statement may read or write: the password hashes. The session's
// authorizer makes them read as NULL, and an apply never sends them back.
inline bool isSecretColumn(const QString& table, const QString& column)
{
    return table.compare(QLatin1String("AppUser"), Qt::CaseInsensitive) == 0 &&
           column.compare(QLatin1String("uPassword"), Qt::CaseInsensitive) == 0;
}

// The schema's trigger that refuses a client's INSERT carrying a password or replacing a user.
inline constexpr char kPasswordGuardTrigger[] = "AppUser_password_guard";

} // namespace lumo::server::providers
