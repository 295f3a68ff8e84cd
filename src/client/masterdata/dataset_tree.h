#pragma once

#include "client/masterdata/tree_rules.h"

#include <QString>

class QStandardItemModel;
class QStandardItem;
class QTreeView;
class QWidget;

namespace lumo::client {

class ClientDataSet;

// Which fields make a dataset a tree.
struct TreeFields {
    QString key;
    QString parent;
    QString display;
};

// Rebuilds `model` from every row: children under the row whose key is their ParentCode,
// siblings by display name. Each item holds its key in Qt::UserRole.
void fillTreeModel(QStandardItemModel& model, ClientDataSet& dataSet, const TreeFields& fields);
ParentLinks parentLinks(ClientDataSet& dataSet, const TreeFields& fields);
QStandardItem* findTreeItem(QStandardItemModel& model, const QString& key);
// The read-only, headerless tree view of a dataset tree, showing `model`: a node with children
// shows an open folder when expanded and a closed one when collapsed, a leaf a page. With
// exclusive expansion, opening a branch closes its open siblings.
enum class TreeExpansion { Free, Exclusive };
QTreeView* newDataSetTreeView(QWidget* parent, QStandardItemModel* model,
                              TreeExpansion expansion = TreeExpansion::Exclusive);
// Opens the branches down to `depth` (every branch for -1), as a window does when it shows its
// tree; exclusive expansion governs only what the person opens afterwards.
void expandTree(QTreeView* view, int depth = -1);

} // namespace lumo::client
