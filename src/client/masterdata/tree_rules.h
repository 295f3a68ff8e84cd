#pragma once

#include <QHash>
#include <QString>

namespace lumo::client {

// Parent links of a tree (key -> ParentCode; a top-level row maps to an empty or 0 parent).
using ParentLinks = QHash<QString, QString>;

// True when giving `node` the parent `newParent` would make the node its own ancestor: the new
// parent is the node itself or lies below it. Broken data that already loops counts as a cycle.
bool wouldCreateCycle(const ParentLinks& links, const QString& node, const QString& newParent);

} // namespace lumo::client
