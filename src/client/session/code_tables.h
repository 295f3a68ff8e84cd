#pragma once

#include <QStringList>

namespace lumo::client {

class ClientDataSet;

// The code table (a Pub_Project node's caption) behind a code combo box, by the box's
// component name ("KHFL" -> "客户分类"); empty for an unknown name.
QString CodeTableCaption(const QString& componentName);
// The TypeName of every child of the node captioned `caption`, in the order returned.
QStringList FillCodeItems(const QString& caption, ClientDataSet& work);
// A box reloads when it holds fewer than two items, and units of measure reload every time.
bool CodeComboNeedsReload(int itemCount, const QString& caption);

} // namespace lumo::client
