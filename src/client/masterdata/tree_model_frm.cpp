/*
 * Edits a hierarchical master-data table: a tree of nodes built from the dataset's key and parent
 * fields on the left, and a grid page and a form page over the same dataset on the right. The
 * first show calls prepare, which runs FormShow once; FormShow opens dsMast, saves its event
 * handlers, installs this window's hooks, binds grid and form, and builds the tree. Toolbar
 * actions run inside guarded, and a save posts the row and applies it to the server at once,
 * rebuilding the tree only on success. releaseDataSet, reached from done and the destructor, puts
 * the saved handlers back and closes the dataset, once. m_moving mutes the tree's selection
 * handler while the tree is changed from code.
 */
#include "client/masterdata/tree_model_frm.h"

#include "client/masterdata/field_binder.h"
#include "client/masterdata/grid_output.h"
#include "client/masterdata/grid_tools.h"
#include "client/masterdata/tree_rules.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/grid_sort.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QFormLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumo::client {

TTreeModelFrm::TTreeModelFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TreeModelFrm"));
    setWindowTitle(QStringLiteral("TreeModelFrm"));
    binder = new FieldBinder(this);
    buildLayout();
    resize(716, 392);
}

TTreeModelFrm::~TTreeModelFrm()
{
    releaseDataSet();
}

void TTreeModelFrm::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is added to the dialog itself, so with WidgetWithChildrenShortcut its key works
    // wherever focus sits inside the dialog; actions created without a key get no shortcut.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        return a;
    };
    acModify = action("acModify", QStringLiteral("编辑"));
    acInsert = action("acInsert", QStringLiteral("增加"), QKeySequence(Qt::CTRL | Qt::Key_N));
    acSave = action("acSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    asCancelDS = action("asCancelDS", QStringLiteral("取消"));
    acDelete = action("acDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D));
    acSearch = action("acSearch", QStringLiteral("查找"));
    acAll = action("acAll", QStringLiteral("过滤"));
    acPrint = action("acPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P));
    aSelectExit = action("aSelectExit", QStringLiteral("选中"));
    acReturn = action("acReturn", QStringLiteral("返回"), QKeySequence(Qt::Key_Escape));
    acPrior = action("acPrior", QStringLiteral("前条"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    acNext = action("acNext", QStringLiteral("后条"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    // Only these eight actions get plain buttons; select, return, prior and next are placed
    // separately or reached only by their keys.
    const std::pair<const char*, QAction*> buttons[] = {
        {"btnModify", acModify}, {"BtnNew", acInsert},    {"BtnSave", acSave}, {"BtnCancel", asCancelDS},
        {"BtnDelete", acDelete}, {"btnSearch", acSearch}, {"btnAll", acAll},   {"btnPrint", acPrint}};
    for (const auto& [name, a] : buttons) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(a);
        ToolBar1->addWidget(b);
    }
    btnExcel = new QToolButton(ToolBar1);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnExcel->setText(QStringLiteral("数据导出"));
    auto* popOut = new QMenu(this);
    popOut->setObjectName(QStringLiteral("PopOut"));
    pmnExcel = popOut->addAction(QStringLiteral("导出为Excel"));
    pmnExcel->setObjectName(QStringLiteral("pmnExcel"));
    pmnText = popOut->addAction(QStringLiteral("导出为SQL文本"));
    pmnText->setObjectName(QStringLiteral("pmnText"));
    btnExcel->setMenu(popOut);
    btnExcel->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(btnExcel);
    btnSelectExit = new QToolButton(ToolBar1);
    btnSelectExit->setObjectName(QStringLiteral("btnSelectExit"));
    btnSelectExit->setDefaultAction(aSelectExit);
    // addWidget returns the toolbar's action for the button; hiding it keeps the select button out
    // of sight until SetSelectMode shows it.
    ToolBar1->addWidget(btnSelectExit)->setVisible(false);
    BtnExit = new QToolButton(ToolBar1);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setDefaultAction(acReturn);
    ToolBar1->addWidget(BtnExit);
    outer->addWidget(ToolBar1);

    auto* splitter = new QSplitter(this);
    treeModel = new QStandardItemModel(this);
    stDBTree1 = newDataSetTreeView(splitter, treeModel);
    RzPageTree = new QTabWidget(splitter);
    RzPageTree->setObjectName(QStringLiteral("RzPageTree"));
    TabSheetLB = new QWidget(RzPageTree);
    TabSheetLB->setObjectName(QStringLiteral("TabSheetLB"));
    auto* listBox = new QVBoxLayout(TabSheetLB);
    DBGrid1 = new QTableView(TabSheetLB);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    listBox->addWidget(DBGrid1);
    TabSheetZL = new QWidget(RzPageTree);
    TabSheetZL->setObjectName(QStringLiteral("TabSheetZL"));
    detailLayout = new QFormLayout(TabSheetZL);
    RzPageTree->addTab(TabSheetLB, QStringLiteral("列表"));
    RzPageTree->addTab(TabSheetZL, QStringLiteral("详细资料"));
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    // Every handler goes through guarded and receives this window, so the derived windows'
    // overrides run through the same guard.
    auto on = [this](QAction* a, auto body) {
        connect(a, &QAction::triggered, this, [this, body] { guarded(this, [this, body] { body(this); }); });
    };
    on(acModify, [](TTreeModelFrm* w) { w->acModifyExecute(); });
    on(acInsert, [](TTreeModelFrm* w) { w->acInsertExecute(); });
    on(acSave, [](TTreeModelFrm* w) { w->acSaveExecute(); });
    on(asCancelDS, [](TTreeModelFrm* w) { w->asCancelDSExecute(); });
    on(acDelete, [](TTreeModelFrm* w) { w->acDeleteExecute(); });
    on(acReturn, [](TTreeModelFrm* w) { w->acReturnExecute(); });
    on(acPrior, [](TTreeModelFrm* w) { w->acPriorExecute(); });
    on(aSelectExit, [](TTreeModelFrm* w) { w->aSelectExitExecute(); });
    // The search text and column start empty on each search; nothing is kept between searches.
    on(acSearch, [](TTreeModelFrm* w) {
        QString text;
        int column = 0;
        if (w->dsMast && w->dsMast->Active())
            FindInGrid(w->DBGrid1, *w->dsMast, &text, &column);
    });
    on(acAll, [](TTreeModelFrm* w) {
        if (w->dsMast && w->dsMast->Active())
            FilterGrid(w->DBGrid1, *w->dsMast);
    });
    on(acPrint, [](TTreeModelFrm* w) { previewGrid(w, w->DBGrid1, w->windowTitle()); });
    on(pmnExcel, [](TTreeModelFrm* w) { exportGridToFile(w, w->DBGrid1, w->windowTitle()); });
    // The last argument tells the export whether the dataset holds any row.
    on(pmnText, [](TTreeModelFrm* w) {
        // No caption condition here: the trees are always master data.
        exportTableAsSqlText(w, QStringLiteral("资料"), w->TableName, w->dsMast && !w->dsMast->IsEmpty());
    });
    connect(stDBTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Changes made by rebuildTree, or by the revert below, must not move the dataset.
                if (m_moving)
                    return;
                // While a row is in Insert or Edit, the tree selection is put back, so the dataset
                // never leaves a half-edited row.
                if (dsMast && (dsMast->State() == DataSetState::Insert || dsMast->State() == DataSetState::Edit)) {
                    MessageBox::warning(this, QStringLiteral("提示"),
                                        QStringLiteral("数据处于编辑状态，不能移动节点！"));
                    // m_moving is raised around the revert so that this same handler ignores it.
                    m_moving = true;
                    stDBTree1->setCurrentIndex(previous);
                    m_moving = false;
                    return;
                }
                if (current.isValid())
                    guarded(this, [this] { LocateNode(); });
            });
    // In select mode a double click returns the row; otherwise it switches to the detail page for
    // editing.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (SelectMode)
            aSelectExitExecute();
        else
            guarded(this, [this] { acModifyExecute(); });
    });
    // The grid's model is dsMast, so a header's column index is taken as the field index; clicks
    // past FieldCount are ignored.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (dsMast && column < dsMast->FieldCount())
            guarded(this, [this, column] { GridSortByColumn(*dsMast, dsMast->FieldDefAt(column).name); });
    });
}

// Only turning select mode on changes the toolbar; turning it off just clears the flag.
void TTreeModelFrm::SetSelectMode(bool on)
{
    SelectMode = on;
    if (on) {
        // The toolbar's last action holds BtnExit, so the one before it holds btnSelectExit.
        ToolBar1->actions().at(ToolBar1->actions().size() - 2)->setVisible(true);
        aSelectExit->setText(QStringLiteral("选中退出"));
        acReturn->setText(QStringLiteral("取消退出"));
    }
}

void TTreeModelFrm::addDetail(const QString& label, QWidget* editor, const QString& field)
{
    detailLayout->addRow(label, editor);
    binder->bind(editor, field);
}

// FormShow runs only on the first call, however often the dialog is shown.
void TTreeModelFrm::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    FormShow();
}

void TTreeModelFrm::showEvent(QShowEvent* event)
{
    guarded(this, [this] { prepare(); });
    TGlobal::instance().windows().ShowWindow(1, windowTitle());
    QDialog::showEvent(event);
}

void TTreeModelFrm::FormShow()
{
    // Opens on the list page. With a known work area the window takes two thirds of it, e.g. a
    // width of 1200 gives 1200 - 400 = 800.
    RzPageTree->setCurrentIndex(0);
    const ClientSettings& s = settings();
    if (s.WorkAreaHeight > 0 && s.WorkAreaWidth > 0)
        resize(s.WorkAreaWidth - s.WorkAreaWidth / 3, s.WorkAreaHeight - s.WorkAreaHeight / 3);
    // Derived windows create dsMast before calling this; without one nothing is bound.
    if (!dsMast)
        return;
    if (!dsMast->Active())
        dsMast->Open();
    // installEvents overwrites five handlers, so the old ones are kept here for releaseDataSet to
    // restore.
    SaveDataSetEvents(*dsMast, m_savedEvents);
    installEvents();
    DBGrid1->setModel(dsMast);
    binder->setDataSet(dsMast);
    connect(dsMast, &ClientDataSet::stateChanged, this, [this] { dsMastDataChange(); });
    // Moves the grid's cursor to the dataset's row, keeping the current column; with no current
    // column (-1) it uses column 0.
    connect(dsMast, &ClientDataSet::currentRowChanged, this, [this](int row) {
        if (row >= 0 && DBGrid1->model())
            DBGrid1->setCurrentIndex(dsMast->index(row, std::max(0, DBGrid1->currentIndex().column())));
    });
    // The grid drives the dataset only while browsing; SetRecNo is 1-based, so grid row 0 is
    // record 1.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (index.isValid() && dsMast->State() == DataSetState::Browse && index.row() != dsMast->CurrentRow())
            dsMast->SetRecNo(index.row() + 1);
    });
    rebuildTree();
    dsMastDataChange();
    DBGrid1->resizeColumnsToContents();
}

// Each hook forwards to a virtual method, so a derived window only overrides the method.
void TTreeModelFrm::installEvents()
{
    DataSetEvents& events = dsMast->Events();
    events.BeforeInsert = [this](ClientDataSet& d) { BeforeInsert(d); };
    events.AfterInsert = [this](ClientDataSet& d) { AfterInsert(d); };
    events.BeforeEdit = [this](ClientDataSet& d) { BeforeEdit(d); };
    events.BeforePost = [this](ClientDataSet& d) { BeforePost(d); };
    events.AfterPost = [this](ClientDataSet& d) { AfterPost(d); };
}

// The selected key is kept across the refill and chosen again; if that key is no longer in the
// tree nothing is selected, and the first top node is chosen only when there was no selection.
void TTreeModelFrm::rebuildTree()
{
    if (!dsMast)
        return;
    const QString key = selectedKey();
    m_moving = true;
    fillTreeModel(*treeModel, *dsMast, Tree);
    expandTree(stDBTree1);
    if (!key.isEmpty())
        selectNode(key);
    else if (treeModel->rowCount() > 0)
        stDBTree1->setCurrentIndex(treeModel->index(0, 0));
    m_moving = false;
}

// The node's key is read from Qt::UserRole and its caption from Qt::DisplayRole.
QString TTreeModelFrm::selectedKey() const
{
    return stDBTree1->currentIndex().data(Qt::UserRole).toString();
}

QString TTreeModelFrm::selectedText() const
{
    return stDBTree1->currentIndex().data(Qt::DisplayRole).toString();
}

// Counts the parents above the node, e.g. a child of a child of a top node gives 2.
int TTreeModelFrm::selectedLevel() const
{
    QModelIndex index = stDBTree1->currentIndex();
    if (!index.isValid())
        return -1;
    int level = 0;
    for (index = index.parent(); index.isValid(); index = index.parent())
        ++level;
    return level;
}

void TTreeModelFrm::selectNode(const QString& key)
{
    if (QStandardItem* item = findTreeItem(*treeModel, key))
        stDBTree1->setCurrentIndex(item->index());
}

void TTreeModelFrm::LocateNode()
{
    const QString key = selectedKey();
    if (dsMast && !key.isEmpty())
        dsMast->Locate(Tree.key, key);
}

// While editing, only save and cancel are enabled; in browse mode it is the other way round.
void TTreeModelFrm::dsMastDataChange()
{
    const bool editing = dsMast && (dsMast->State() == DataSetState::Insert || dsMast->State() == DataSetState::Edit);
    acSave->setEnabled(editing);
    asCancelDS->setEnabled(editing);
    for (QAction* a : {acInsert, acDelete, acPrint, acModify, acSearch, acAll})
        a->setEnabled(!editing);
    btnExcel->setEnabled(!editing);
}

// Returns true (and warns) only when the field exists and is blank after trimming; an unknown
// field returns false, so the caller does not abort.
bool TTreeModelFrm::CheckNotEmpty(const QString& field, QWidget* editor)
{
    const Field f = dsMast->FindField(field);
    if (!f.isValid() || !f.AsString().trimmed().isEmpty())
        return false;
    MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("字段 [%1] 不能为空！").arg(f.DisplayLabel()));
    if (editor && editor->isVisible() && editor->isEnabled())
        editor->setFocus();
    return true;
}

// The key before the edit is kept so BeforePost and duplicate checks can tell the row's own old
// key from another row's.
void TTreeModelFrm::BeforeEdit(ClientDataSet& dataSet)
{
    OldKey = dataSet.FieldByName(Tree.key).AsString();
}

void TTreeModelFrm::BeforePost(ClientDataSet& dataSet)
{
    // A node may not hang below itself or one of its descendants.
    const QString node = dataSet.FieldByName(Tree.key).AsString();
    const QString parent = dataSet.FieldByName(Tree.parent).AsString();
    ParentLinks links = parentLinks(dataSet, Tree);
    // If the key changed in this edit, the children are relinked to the new key before the walk.
    // E.g. editing key 5 to 7 while node 9 has parent 5: the link becomes 9 -> 7, so choosing 9 as
    // parent walks 9 -> 7, which is the node itself.
    if (!OldKey.isEmpty() && OldKey != node) {
        // Children still point at the old key until it is saved.
        for (auto it = links.begin(); it != links.end(); ++it) {
            if (it.value() == OldKey)
                it.value() = node;
        }
        links.remove(OldKey);
    }
    // A cycle stops the post; acSaveExecute treats the AbortOperation from Post as a failed save.
    if (wouldCreateCycle(links, node, parent)) {
        MessageBox::warning(this, QStringLiteral("录入错误"), QStringLiteral("上级不能是本节点或它的下级节点！"));
        Abort();
    }
}

void TTreeModelFrm::acInsertExecute()
{
    RzPageTree->setCurrentIndex(1);
    dsMast->Append();
    dsMastDataChange();
}

void TTreeModelFrm::acModifyExecute()
{
    RzPageTree->setCurrentIndex(1);
}

// Returns false when the post is aborted (the row stays in edit) or the server refuses the change;
// true otherwise.
bool TTreeModelFrm::acSaveExecute()
{
    if (dsMast->State() == DataSetState::Insert || dsMast->State() == DataSetState::Edit) {
        try {
            dsMast->Post();
        } catch (const AbortOperation&) {
            return false;
        }
    }
    bool ok = true;
    // Nothing is sent when the change log is empty; ApplyUpdates returning 0 means no change was
    // refused.
    if (dsMast->ChangeCount() > 0 && !applyChanges()) {
        ok = false;
        const UpdateStatus refused = dsMast->CurrentUpdateStatus();
        if (refused == UpdateStatus::Modified || refused == UpdateStatus::Inserted) {
            // The refused row goes back into edit with what was typed, keyed as before the edit,
            // so the user can mend it or cancel.
            const QString oldKey = OldKey;
            dsMast->Edit();
            OldKey = oldKey;
        } else {
            dsMast->CancelUpdates(); // a refused delete shows the row again
        }
    }
    dsMastDataChange();
    // The tree is rebuilt only after a save the server accepted, so it never shows rows that are
    // not stored.
    if (ok)
        rebuildTree();
    return ok;
}

bool TTreeModelFrm::applyChanges()
{
    try {
        return dsMast->ApplyUpdates(-1) == 0;
    } catch (const DataSetError& error) {
        // Nobody was there to reconcile: say why, and keep the change for the caller to put back.
        MessageBox::error(this, QString::fromUtf8(error.what()));
        return false;
    }
}

// Cancel drops the row being edited; CancelUpdates also drops posted changes that never reached
// the server.
void TTreeModelFrm::asCancelDSExecute()
{
    dsMast->Cancel();
    if (dsMast->ChangeCount() > 0)
        dsMast->CancelUpdates();
    dsMastDataChange();
}

// Deletes only a leaf: after a confirmation the row is deleted and saved at once.
void TTreeModelFrm::acDeleteExecute()
{
    const QModelIndex node = stDBTree1->currentIndex();
    if (!node.isValid())
        return;
    if (treeModel->hasChildren(node)) {
        MessageBox::critical(this, QStringLiteral("删除出错"), QStringLiteral("存在子节点，不能删除！"));
        return;
    }
    if (dsMast->IsEmpty())
        return;
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The grid may sit on another row, so the dataset is first moved to the selected node's row.
    LocateNode();
    dsMast->Delete();
    acSaveExecute();
}

// With a pending edit or unsent changes the user confirms, then a save runs; if it fails the
// dialog stays open.
void TTreeModelFrm::acReturnExecute()
{
    const bool editing = dsMast && (dsMast->State() == DataSetState::Insert || dsMast->State() == DataSetState::Edit);
    if (editing || (dsMast && dsMast->ChangeCount() > 0)) {
        if (MessageBox::question(this, QStringLiteral("退出"), QStringLiteral("确定要退出吗?")) != QMessageBox::Yes)
            return;
        if (!acSaveExecute())
            return;
    }
    reject();
}

// acPrior is disabled on the first record, e.g. RecNo 1 after the move.
void TTreeModelFrm::acPriorExecute()
{
    // While a row is being edited the move waits for save or cancel.
    if (dsMast->State() != DataSetState::Browse)
        return;
    dsMast->Prior();
    acPrior->setEnabled(dsMast->RecNo() > 1);
    acNext->setEnabled(true);
}

void TTreeModelFrm::GetSearchModalValue()
{
    SelectedID = dsMast->FieldByName(Tree.key).AsString();
    SelectedName = dsMast->FieldByName(Tree.display).AsString();
}

// Sets Selected and copies the current row's key and display text before the dialog is accepted.
void TTreeModelFrm::aSelectExitExecute()
{
    Selected = true;
    GetSearchModalValue();
    accept();
}

// Releasing here restores the dataset on accept and on reject alike, before the dialog closes.
void TTreeModelFrm::done(int result)
{
    releaseDataSet();
    QDialog::done(result);
}

void TTreeModelFrm::releaseDataSet()
{
    // m_closed makes a second call a no-op, and m_prepared skips a window whose FormShow never
    // ran.
    if (!m_closed && m_prepared && dsMast) {
        m_closed = true;
        // A pending edit is cancelled before the handlers are restored and the dataset is closed,
        // so no hook of this window runs on that row.
        if (dsMast->State() != DataSetState::Browse && dsMast->Active())
            dsMast->Cancel();
        RestoreDataSetEvents(*dsMast, m_savedEvents);
        // Form and grid are unbound before Close so neither reads a closed dataset.
        binder->setDataSet(nullptr);
        DBGrid1->setModel(nullptr);
        dsMast->Close();
        TGlobal::instance().windows().ShowWindow(-1, windowTitle());
    }
}

} // namespace lumo::client
