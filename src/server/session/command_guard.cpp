/*
 * Refuses text starting with UPDATE, in any case, unless SET appears anywhere in it; all other
 * text passes.
 */
#include "server/session/command_guard.h"

namespace lumo::server::session {

bool commandAllowed(const QString& sql)
{
    if (sql.left(6).toUpper() != QLatin1String("UPDATE"))
        return true;
    return sql.toUpper().contains(QLatin1String("SET"));
}

} // namespace lumo::server::session
