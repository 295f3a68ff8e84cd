/*
 * Walks the parent links up from the proposed parent, treating an empty or "0" parent as the top;
 * reaching the node or a repeated key means a cycle.
 */
#include "client/masterdata/tree_rules.h"

#include <QSet>

namespace lumo::client {

bool wouldCreateCycle(const ParentLinks& links, const QString& node, const QString& newParent)
{
    QSet<QString> seen;
    QString current = newParent;
    while (!current.isEmpty() && current != QLatin1String("0")) {
        if (current == node || seen.contains(current))
            return true;
        seen.insert(current);
        current = links.value(current);
    }
    return false;
}

} // namespace lumo::client
