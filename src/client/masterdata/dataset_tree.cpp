/*
 * Turns a flat dataset of rows with a key, a parent key and a display text into a
 * QStandardItemModel tree, and builds the tree views that show it. readNodes pulls every row;
 * fillTreeModel sorts the rows, makes one item per key with the key in Qt::UserRole, and hangs
 * each item under its parent unless wouldCreateCycle finds a loop in the parent links. The view
 * shows folder or file icons and can keep one branch open per level; expandTree and findTreeItem
 * work on the finished model.
 */
#include "client/masterdata/dataset_tree.h"

#include "client/session/client_dataset.h"

#include <QCollator>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace lumo::client {

namespace {

struct Node {
    QString key;
    QString parent;
    QString text;
};

// Fetches every row first. Without a key or display field it returns no nodes; a missing parent
// field gives every node an empty parent.
QList<Node> readNodes(ClientDataSet& dataSet, const TreeFields& fields)
{
    QList<Node> nodes;
    dataSet.FetchAll();
    const int key = dataSet.FieldIndex(fields.key);
    const int parent = dataSet.FieldIndex(fields.parent);
    const int display = dataSet.FieldIndex(fields.display);
    if (key < 0 || display < 0)
        return nodes;
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        auto cell = [&](int column) {
            return column < 0 ? QString() : dataSet.data(dataSet.index(row, column), Qt::EditRole).toString();
        };
        nodes.append({cell(key), cell(parent), cell(display)});
    }
    return nodes;
}

} // namespace

ParentLinks parentLinks(ClientDataSet& dataSet, const TreeFields& fields)
{
    ParentLinks links;
    for (const Node& node : readNodes(dataSet, fields))
        links.insert(node.key, node.parent);
    return links;
}

void fillTreeModel(QStandardItemModel& model, ClientDataSet& dataSet, const TreeFields& fields)
{
    model.clear();
    QList<Node> nodes = readNodes(dataSet, fields);
    QCollator collator;
    // stable_sort orders by locale-aware text and keeps dataset order for equal texts. Since
    // children are appended in this order, every level comes out sorted.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&collator](const Node& a, const Node& b) { return collator.compare(a.text, b.text) < 0; });
    QHash<QString, QStandardItem*> items;
    for (const Node& node : nodes) {
        auto* item = new QStandardItem(node.text);
        item->setData(node.key, Qt::UserRole);
        item->setEditable(false);
        items.insert(node.key, item);
    }
    // Builds a key-to-parent map from a second pass over the rows; the cycle check walks this map.
    const ParentLinks links = parentLinks(dataSet, fields);
    for (const Node& node : nodes) {
        // An unknown parent key gives nullptr, so that row goes at the top level.
        QStandardItem* parent = items.value(node.parent);
        // A row that would hang below itself is shown at the top rather than lost.
        if (parent && !wouldCreateCycle(links, node.key, node.parent))
            parent->appendRow(items.value(node.key));
        else
            model.appendRow(items.value(node.key));
    }
}

namespace {

// Leaves get a file icon; nodes with children get an open or a closed folder depending on whether
// they are expanded. All icons use the style's small icon size.
class TreeNodeIconDelegate : public QStyledItemDelegate {
public:
    explicit TreeNodeIconDelegate(QTreeView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QStyle::StandardPixmap image = QStyle::SP_FileIcon;
        if (index.model()->hasChildren(index))
            image = m_view->isExpanded(index) ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_view->style()->standardIcon(image, nullptr, m_view);
        const int size = m_view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_view);
        option->decorationSize = QSize(size, size);
    }

private:
    QTreeView* m_view;
};

} // namespace

QTreeView* newDataSetTreeView(QWidget* parent, QStandardItemModel* model, TreeExpansion expansion)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("stDBTree1"));
    view->setHeaderHidden(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(new TreeNodeIconDelegate(view));
    view->setModel(model);
    if (expansion == TreeExpansion::Exclusive) {
        // In exclusive mode, expanding a node collapses its expanded siblings, so only one branch
        // per level is open.
        QObject::connect(view, &QTreeView::expanded, view, [view](const QModelIndex& opened) {
            const QModelIndex parentIndex = opened.parent();
            const QAbstractItemModel* items = opened.model();
            for (int row = 0; row < items->rowCount(parentIndex); ++row) {
                const QModelIndex sibling = items->index(row, 0, parentIndex);
                if (sibling != opened && view->isExpanded(sibling))
                    view->collapse(sibling);
            }
        });
    }
    return view;
}

void expandTree(QTreeView* view, int depth)
{
    // Signals are blocked while expanding, so the exclusive handler does not collapse siblings
    // during expandAll. A negative depth expands everything.
    const QSignalBlocker quiet(view);
    if (depth < 0)
        view->expandAll();
    else
        view->expandToDepth(depth);
}

QStandardItem* findTreeItem(QStandardItemModel& model, const QString& key)
{
    // Searches every level for the first exact match of the key; on an empty model the start index
    // is invalid and the function returns nullptr.
    const QModelIndexList found =
        model.match(model.index(0, 0), Qt::UserRole, key, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : model.itemFromIndex(found.first());
}

} // namespace lumo::client
