/*
 * Runs the rights assignment dialog, with a group grid, a function tree and an operation tree side
 * by side. Selecting a group row loads the function tree with that group's grants. Selecting a
 * function fills the operation tree, and the numbers of checked operations are written back into
 * the function node's FuncItems data as a comma list. Check changes spread down each subtree and
 * up to the ancestors, and m_updating silences the itemChanged handlers while the code itself sets
 * check states. Apply collects the checked functions that have an object name and replaces the
 * group's rights on the server; adding or editing a group goes through the callback given to
 * setGroupDialog.
 */
#include "client/rights/popedom_window.h"

#include "client/rights/group_rights.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/button_row.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// The group edit callback stays empty until setGroupDialog is called, and openGroupDialog checks
// for that before using it.
TfrmPopedom::GroupDialog g_groupDialog;

// Sets every descendant of item, but not item itself, to state, depth-first. Each child is passed
// to `each` after its own state is set and before its children are visited.
void setSubtree(QTreeWidgetItem* item, Qt::CheckState state, const std::function<void(QTreeWidgetItem*)>& each)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        child->setCheckState(0, state);
        if (each)
            each(child);
        setSubtree(child, state, each);
    }
}

// Checking a node checks its ancestors; unchecking the last checked child unchecks the parent.
void propagateUp(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& unchecked)
{
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        // The item's state stays fixed through the loop. If it is checked, every ancestor is
        // checked. If it is not, the climb stops at the first ancestor that still has a checked
        // child; otherwise that ancestor is unchecked, `unchecked` is called on it, and the next
        // ancestor up is tested.
        if (item->checkState(0) == Qt::Checked) {
            parent->setCheckState(0, Qt::Checked);
            continue;
        }
        bool anyChecked = false;
        for (int i = 0; i < parent->childCount() && !anyChecked; ++i)
            anyChecked = parent->child(i)->checkState(0) == Qt::Checked;
        if (anyChecked)
            break;
        parent->setCheckState(0, Qt::Unchecked);
        if (unchecked)
            unchecked(parent);
    }
}

} // namespace

void TfrmPopedom::setGroupDialog(GroupDialog dialog)
{
    g_groupDialog = std::move(dialog);
}

TfrmPopedom::TfrmPopedom(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_groups(new QTableView(this))
    , m_functions(new QTreeWidget(this))
    , m_operations(new QTreeWidget(this))
    , m_apply(new QPushButton(QStringLiteral("应用[&A]"), this))
{
    setObjectName(QStringLiteral("frmPopedom"));
    setWindowTitle(QStringLiteral("权限分配"));
    resize(708, 455);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* add = toolbar->addAction(QStringLiteral("增加用户组 "));
    add->setObjectName(QStringLiteral("aNew"));
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    m_modify = toolbar->addAction(QStringLiteral("修改用户组  "));
    m_modify->setObjectName(QStringLiteral("aModify"));
    m_delete = toolbar->addAction(QStringLiteral("删除用户组"));
    m_delete->setObjectName(QStringLiteral("aDel"));
    m_delete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    toolbar->addSeparator();
    QAction* exit = toolbar->addAction(QStringLiteral(" 返回 "));
    exit->setObjectName(QStringLiteral("aExit"));
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    // 'A' opens the group dialog to add a group, 'M' to modify the selected one.
    connect(add, &QAction::triggered, this, [this] { openGroupDialog(QLatin1Char('A')); });
    connect(m_modify, &QAction::triggered, this, [this] { openGroupDialog(QLatin1Char('M')); });
    connect(m_delete, &QAction::triggered, this, &TfrmPopedom::deleteGroup);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    m_groups->setObjectName(QStringLiteral("DBGrid1"));
    m_groups->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groups->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groups->verticalHeader()->hide();
    m_groups->horizontalHeader()->setStretchLastSection(true);
    // A double-click counts as modify, which openGroupDialog ignores while the modify action is
    // disabled.
    connect(m_groups, &QTableView::doubleClicked, this, [this] { openGroupDialog(QLatin1Char('M')); });

    m_functions->setObjectName(QStringLiteral("fcTreeView1"));
    m_functions->setHeaderHidden(true);
    // The filter turns the Y and N keys into check and uncheck on the function tree.
    m_functions->installEventFilter(this);
    m_operations->setObjectName(QStringLiteral("fcTreeView2"));
    m_operations->setHeaderHidden(true);
    connect(m_functions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { functionChecked(item); });
    // The previous node's operations are stored before the new node's operations are shown. During
    // tree loads the handler does nothing, because m_updating is set.
    connect(m_functions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (m_updating)
            return;
        storeOperations();
        fillOperationTree(current);
    });
    connect(m_operations, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { operationChecked(item); });

    m_apply->setObjectName(QStringLiteral("btnApply"));
    // Apply stays disabled until a check state changes.
    m_apply->setEnabled(false);
    // Neither button is an auto-default, so pressing Enter in the trees neither applies nor
    // closes.
    m_apply->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnCancel"));
    close->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &TfrmPopedom::applyRights);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_groups);
    splitter->addWidget(m_functions);
    splitter->addWidget(m_operations);
    splitter->setSizes({200, 260, 240});
    auto* buttons = rightAlignedButtons({m_apply, close});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

TfrmPopedom::~TfrmPopedom()
{
    // The grid's model is TData's shared dataset, which remains after this dialog is gone, so it
    // is detached from the view here.
    m_groups->setModel(nullptr);
}

void TfrmPopedom::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Groups are reloaded on every show.
    openGroups();
}

void TfrmPopedom::openGroups()
{
    ClientDataSet& groups = m_data.dataSet(QStringLiteral("AppUserGroup"));
    // The view is detached before the dataset is closed and reopened. If the open fails, the grid
    // is left without a model.
    m_groups->setModel(nullptr);
    groups.Close();
    try {
        groups.Open();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    m_groups->setModel(&groups);
    // Only gName and mc are shown, matched in any letter case, and each gets its caption.
    for (int column = 0; column < groups.FieldCount(); ++column) {
        const QString name = groups.FieldDefAt(column).name;
        const bool shown = name.compare(QLatin1String("gName"), Qt::CaseInsensitive) == 0 ||
                           name.compare(QLatin1String("mc"), Qt::CaseInsensitive) == 0;
        m_groups->setColumnHidden(column, !shown);
        if (name.compare(QLatin1String("gName"), Qt::CaseInsensitive) == 0)
            groups.FieldDefAt(column).displayLabel = QStringLiteral("用户组");
        else if (name.compare(QLatin1String("mc"), Qt::CaseInsensitive) == 0)
            groups.FieldDefAt(column).displayLabel = QStringLiteral("所属部门");
    }
    // setModel gives the view a new selection model, so the row signal is connected again after
    // each open.
    connect(m_groups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { selectGroup(current.row()); });
    updateGroupActions();
    // The trees are loaded for the first group, or for ID 0 when there are no groups, and the
    // grid's selection then follows.
    selectGroup(groups.IsEmpty() ? -1 : 0);
    if (!groups.IsEmpty())
        m_groups->selectRow(0);
}

void TfrmPopedom::updateGroupActions()
{
    ClientDataSet& groups = m_data.dataSet(QStringLiteral("AppUserGroup"));
    const bool any = groups.Active() && !groups.IsEmpty();
    m_modify->setEnabled(any);
    m_delete->setEnabled(any);
}

void TfrmPopedom::selectGroup(int row)
{
    ClientDataSet& groups = m_data.dataSet(QStringLiteral("AppUserGroup"));
    // Grid rows count from 0 and RecNo counts from 1, so row 2 becomes SetRecNo(3). An
    // out-of-range row falls back to ID "0", for which the query finds no grants.
    if (row >= 0 && row < groups.RecordCount()) {
        groups.SetRecNo(row + 1);
        m_groupId = groups.FieldByName(QStringLiteral("ID")).AsString();
        m_groupName = groups.FieldByName(QStringLiteral("gName")).AsString();
    } else {
        m_groupId = QStringLiteral("0");
        m_groupName.clear();
    }
    loadFunctionTree();
}

void TfrmPopedom::loadFunctionTree()
{
    // m_shownNode is cleared because clear() deletes the item it pointed to. m_updating keeps the
    // handlers quiet while the tree is rebuilt.
    m_updating = true;
    m_shownNode = nullptr;
    m_operations->clear();
    m_functions->clear();
    ClientDataSet& work = m_data.dataSet(QStringLiteral("Tmpl"));
    const QString sql = QStringLiteral(
        "select F.FuncNodeNo,F.FuncNodeName,F.PrevNodeNo,F.ObjectType,F.ObjectName,U.UserGroupNo,U.FuncItems "
        "from Sys_FuncTree_erp F left outer join (select * from Sys_GroupFuncRight where CompanyCode=? and "
        "UserGroupNo=?) U on F.FuncNodeNo=U.FuncNodeNo order by F.FuncNodeNo");
    // If the query fails, the trees stay empty and the flag is reset.
    if (!OpenSQL(work, sql, true, {RightsCompanyCode, m_groupId.toLongLong()})) {
        m_updating = false;
        return;
    }
    work.FetchAll();
    QList<QTreeWidgetItem*> nodes;
    for (work.First(); !work.Eof(); work.Next()) {
        auto* node = new QTreeWidgetItem(QStringList{work.FieldByName(QStringLiteral("FuncNodeName")).AsString()});
        node->setData(0, NodeNo, work.FieldByName(QStringLiteral("FuncNodeNo")).AsString());
        node->setData(0, PrevNodeNo, work.FieldByName(QStringLiteral("PrevNodeNo")).AsString());
        node->setData(0, ObjectType, work.FieldByName(QStringLiteral("ObjectType")).AsString());
        node->setData(0, ObjectName, work.FieldByName(QStringLiteral("ObjectName")).AsString());
        node->setData(0, FuncItems, work.FieldByName(QStringLiteral("FuncItems")).AsString());
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        // The left join leaves UserGroupNo null when the group has no row for that node, and such
        // nodes start unchecked.
        node->setCheckState(0, work.FieldByName(QStringLiteral("UserGroupNo")).IsNull() ? Qt::Unchecked : Qt::Checked);
        nodes.append(node);
    }
    work.Close();
    // Every node is created first and then linked by PrevNodeNo. A node whose parent number is
    // missing, or equals its own, becomes a top-level item. Siblings keep the FuncNodeNo order of
    // the query.
    QHash<QString, QTreeWidgetItem*> byNumber;
    for (QTreeWidgetItem* node : nodes)
        byNumber.insert(node->data(0, NodeNo).toString(), node);
    for (QTreeWidgetItem* node : nodes) {
        QTreeWidgetItem* parent = byNumber.value(node->data(0, PrevNodeNo).toString());
        if (parent && parent != node)
            parent->addChild(node);
        else
            m_functions->addTopLevelItem(node);
    }
    m_functions->expandAll();
    m_updating = false;
    // A freshly loaded tree has nothing to apply.
    m_apply->setEnabled(false);
}

// Returns every FuncItemNo for the object type, or an empty list if the query fails.
QStringList TfrmPopedom::operationsOf(const QString& objectType)
{
    QStringList numbers;
    ClientDataSet* work = GetTempDataSet();
    if (OpenSQL(*work, QStringLiteral("select FuncItemNo from Sys_FuncItem where ObjectType=?"), true, {objectType})) {
        for (work->First(); !work->Eof(); work->Next())
            numbers.append(work->FieldByName(QStringLiteral("FuncItemNo")).AsString());
        work->Close();
    }
    return numbers;
}

void TfrmPopedom::fillOperationTree(QTreeWidgetItem* node)
{
    // The caller's flag is restored afterwards rather than cleared, since this method also runs
    // while a handler holds it.
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_operations->clear();
    m_shownNode = node;
    // A null or unchecked node leaves the operation tree empty.
    if (node && node->checkState(0) == Qt::Checked) {
        // SkipEmptyParts makes an empty FuncItems string give no granted numbers at all.
        const QStringList granted = node->data(0, FuncItems).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        ClientDataSet* work = GetTempDataSet();
        if (OpenSQL(*work,
                    QStringLiteral("select FuncItemNo,FuncItemName,PrevItemNo,FuncItemDesc from Sys_FuncItem where "
                                   "ObjectType=?"),
                    true, {node->data(0, ObjectType).toString()})) {
            QList<QTreeWidgetItem*> items;
            QHash<QString, QTreeWidgetItem*> byNumber;
            for (work->First(); !work->Eof(); work->Next()) {
                const QString number = work->FieldByName(QStringLiteral("FuncItemNo")).AsString();
                auto* item = new QTreeWidgetItem(
                    QStringList{work->FieldByName(QStringLiteral("FuncItemName")).AsString() + QStringLiteral(": ") +
                                work->FieldByName(QStringLiteral("FuncItemDesc")).AsString()});
                item->setData(0, NodeNo, number);
                item->setData(0, PrevNodeNo, work->FieldByName(QStringLiteral("PrevItemNo")).AsString());
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, granted.contains(number) ? Qt::Checked : Qt::Unchecked);
                items.append(item);
                byNumber.insert(number, item);
            }
            work->Close();
            // The operations are linked into a tree the same way as the functions.
            for (QTreeWidgetItem* item : items) {
                QTreeWidgetItem* parent = byNumber.value(item->data(0, PrevNodeNo).toString());
                if (parent && parent != item)
                    parent->addChild(item);
                else
                    m_operations->addTopLevelItem(item);
            }
            if (m_operations->topLevelItemCount() > 0)
                m_operations->topLevelItem(0)->setExpanded(true);
        }
    }
    m_updating = wasUpdating;
}

void TfrmPopedom::storeOperations()
{
    // Only a checked node's operations are stored. An unchecked node's FuncItems are cleared in
    // functionChecked instead.
    if (!m_shownNode || m_shownNode->checkState(0) != Qt::Checked)
        return;
    QStringList checked;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
        if (item->checkState(0) == Qt::Checked)
            checked.append(item->data(0, NodeNo).toString());
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    for (int i = 0; i < m_operations->topLevelItemCount(); ++i)
        collect(m_operations->topLevelItem(i));
    // The numbers are joined in depth-first order, parents before children.
    m_shownNode->setData(0, FuncItems, checked.join(QLatin1Char(',')));
}

// Checking a function grants every operation of its object type to it and to all its descendants;
// unchecking clears their FuncItems. Ancestors that propagateUp unchecks lose their FuncItems too,
// while ancestors it checks keep theirs. operationsOf runs one query per node affected.
void TfrmPopedom::functionChecked(QTreeWidgetItem* item)
{
    if (m_updating)
        return;
    m_updating = true;
    const Qt::CheckState state = item->checkState(0);
    const auto grant = [this, state](QTreeWidgetItem* node) {
        node->setData(0, FuncItems,
                      state == Qt::Checked ? operationsOf(node->data(0, ObjectType).toString()).join(QLatin1Char(','))
                                           : QString());
    };
    grant(item);
    setSubtree(item, state, grant);
    propagateUp(item, [](QTreeWidgetItem* parent) { parent->setData(0, FuncItems, QString()); });
    m_updating = false;
    // The operation tree is rebuilt when the change involves the current or shown node, or when
    // the shown node has just become unchecked.
    if (item == m_functions->currentItem() || m_shownNode == item ||
        (m_shownNode && m_shownNode->checkState(0) != Qt::Checked))
        fillOperationTree(m_functions->currentItem());
    m_apply->setEnabled(true);
}

void TfrmPopedom::operationChecked(QTreeWidgetItem* item)
{
    if (m_updating)
        return;
    m_updating = true;
    // Operations spread their state down and up in the same way, without any item data, and are
    // then stored into the shown function node.
    setSubtree(item, item->checkState(0), nullptr);
    propagateUp(item, nullptr);
    m_updating = false;
    storeOperations();
    m_apply->setEnabled(true);
}

bool TfrmPopedom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_functions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* current = m_functions->currentItem();
        // Y checks and N unchecks the current function. setCheckState raises itemChanged, so
        // functionChecked then handles the change. Returning true keeps the key from reaching the
        // tree.
        if (current && (key == Qt::Key_Y || key == Qt::Key_N)) {
            current->setCheckState(0, key == Qt::Key_Y ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPopedom::applyRights()
{
    // The operations on screen are stored first so that they are part of what gets saved.
    storeOperations();
    QList<GrantedFunction> granted;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* node) {
        // Checked nodes with an empty ObjectName are walked for their children but are not saved
        // themselves.
        if (node->checkState(0) == Qt::Checked && !node->data(0, ObjectName).toString().isEmpty()) {
            granted.append({node->data(0, NodeNo).toString(), node->data(0, ObjectName).toString(),
                            node->data(0, FuncItems).toString()});
        }
        for (int i = 0; i < node->childCount(); ++i)
            collect(node->child(i));
    };
    for (int i = 0; i < m_functions->topLevelItemCount(); ++i)
        collect(m_functions->topLevelItem(i));
    try {
        saveGroupRights(m_data.cn(), m_groupId.toLongLong(), granted, QDate::currentDate());
    } catch (const ServerError& e) {
        MessageBox::error(this, e.message());
        return;
    }
    m_apply->setEnabled(false);
}

void TfrmPopedom::openGroupDialog(QChar mode)
{
    // Modify does nothing while there is no group to modify.
    if (mode == QLatin1Char('M') && !m_modify->isEnabled())
        return;
    if (!g_groupDialog) {
        MessageBox::information(this, windowTitle(), QStringLiteral("“用户组别”窗口尚未提供。"));
        return;
    }
    // A true return reloads the groups, which also rebuilds the trees and drops any rights changes
    // not yet applied.
    if (g_groupDialog(this, m_data, mode))
        openGroups();
}

void TfrmPopedom::deleteGroup()
{
    ClientDataSet& groups = m_data.dataSet(QStringLiteral("AppUserGroup"));
    // An ID of "0" means no group is selected.
    if (!groups.Active() || groups.IsEmpty() || m_groupId == QLatin1String("0"))
        return;
    // A group that users still name in gName cannot be deleted.
    if (QueryValue(QStringLiteral("select count(*) from AppUser where gName = ?"), {m_groupName}).toLongLong() > 0) {
        MessageBox::warning(this, QStringLiteral("资料删除"), QStringLiteral("用户组被【用户管理】引用,不能删除！"));
        return;
    }
    // The confirmation defaults to No.
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除此用户组别吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        deleteUserGroup(m_data.cn(), m_groupId.toLongLong());
    } catch (const ServerError& e) {
        MessageBox::error(this, e.message());
        return;
    }
    // After a deletion the grid reloads and the first group, if any, is selected.
    openGroups();
}

} // namespace lumo::client
