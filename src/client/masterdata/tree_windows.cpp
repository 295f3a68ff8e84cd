/*
 * Adds to TTreeModelFrm the editors the tree windows share (code, name, a parent picker and a
 * status check box), a dataset the window owns, duplicate-key checks and a gate before deletes.
 * The department, goods-category and code-list windows set Tree, TableName and bindings in their
 * constructors; in FormShow each creates its dataset before calling the base FormShow, then
 * chooses the grid columns. Their BeforePost overrides run their own checks before the base cycle
 * check, and their acDeleteExecute overrides pass leafToDelete and a reference check before the
 * base delete.
 */
#include "client/masterdata/tree_windows.h"

#include "client/masterdata/delete_reference_prompt.h"
#include "client/masterdata/field_binder.h"
#include "client/masterdata/reference_checks.h"
#include "client/masterdata/search_modal.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "client/ui/picker_keys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace lumo::client {

TreeWindowBase::TreeWindowBase(QWidget* parent)
    : TTreeModelFrm(parent)
{
    // The editors are created here but placed on the detail page by each derived constructor,
    // which binds them to its own fields.
    edNo = new QLineEdit(TabSheetZL);
    edNo->setObjectName(QStringLiteral("edNo"));
    edName = new QLineEdit(TabSheetZL);
    edName->setObjectName(QStringLiteral("edName"));
    auto* parentBox = new QWidget(TabSheetZL);
    auto* parentRow = new QHBoxLayout(parentBox);
    parentRow->setContentsMargins(0, 0, 0, 0);
    RzDBButtonEdit1 = new QLineEdit(parentBox);
    RzDBButtonEdit1->setObjectName(QStringLiteral("RzDBButtonEdit1"));
    RzDBButtonEdit1->setReadOnly(true);
    parentButton = new QPushButton(QStringLiteral("..."), parentBox);
    parentButton->setObjectName(QStringLiteral("RzDBButtonEdit1Button"));
    openPickerByKeyboard(RzDBButtonEdit1, parentButton);
    // The button is made just wide enough for "..." plus 16 pixels.
    parentButton->setFixedWidth(parentButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    parentRow->addWidget(RzDBButtonEdit1, 1);
    parentRow->addWidget(parentButton);
    ZT = new QCheckBox(QStringLiteral("非使用中"), TabSheetZL);
    ZT->setObjectName(QStringLiteral("ZT"));
    // A parent picked in the modal picker is written into the current row; a cancelled picker
    // changes nothing.
    connect(parentButton, &QPushButton::clicked, this, [this] {
        TSearchItemTypeFrm picker(this);
        picker.SetSearchKind(pickerKind());
        if (ModalRunner::exec(picker) == QDialog::Accepted)
            setParentNode(picker.ResultKey, picker.ResultText);
    });
    // The parent editor lives beside its button.
    m_parentBox = parentBox;
}

TreeWindowBase::~TreeWindowBase()
{
    releaseDataSet();
}

// Must run before TTreeModelFrm::FormShow, which does nothing without dsMast. The dataset has no
// Qt parent, so m_own alone owns it, and it talks to the server over the data module's connection.
void TreeWindowBase::createDataSet(const QString& name, const QString& provider, const QString& commandText)
{
    TData* module = TData::current();
    m_own = std::make_unique<ClientDataSet>(name);
    m_own->setParent(nullptr);
    m_own->SetRemoteServer(&module->cn());
    m_own->SetProviderName(provider);
    m_own->SetCommandText(commandText);
    m_own->Events().OnReconcileError = &TData::ReconcileError; // refusals are reconciled as everywhere
    dsMast = m_own.get();
}

// A browsing row is put into edit first, which fires BeforeEdit and records OldKey.
void TreeWindowBase::setParentNode(const QString& key, const QString& name)
{
    if (dsMast->State() == DataSetState::Browse)
        dsMast->Edit();
    dsMast->FieldByName(Tree.parent).SetAsString(key);
    dsMast->FieldByName(QStringLiteral("ParentName")).SetAsString(name);
}

void TreeWindowBase::newKey(const QString& sql, const QString& field)
{
    FillFieldsFromSQL(sql, *dsMast, field, false);
}

// The || stops at the first blank field, so only one warning is shown; a blank field is reported
// before the duplicate check.
void TreeWindowBase::checkKeyAndName(const QString& keyField, const QString& nameField, const QString& keySql,
                                     const QString& takenMessage)
{
    if (CheckNotEmpty(keyField, edNo) || CheckNotEmpty(nameField, edName))
        Abort();
    if (keyTaken(keySql, takenMessage))
        Abort();
}

// Returns true only when a row exists and the selected node is a leaf, with the dataset moved onto
// that node.
bool TreeWindowBase::leafToDelete()
{
    if (!dsMast || dsMast->IsEmpty())
        return false;
    // A node with children is refused by the base before any reference is looked at.
    if (treeModel->hasChildren(stDBTree1->currentIndex())) {
        // The qualified call reaches the base delete, which shows its child-node message, without
        // dispatching back into the derived override.
        TreeWindowBase::acDeleteExecute();
        return false;
    }
    LocateNode();
    return true;
}

// The query returns the typed key if a row holds it. A returned key equal to OldKey is the row's
// own stored key, so an unchanged key is not taken; changing key 3 to an existing 4 returns "4" !=
// "3" and counts as taken.
bool TreeWindowBase::keyTaken(const QString& sql, const QString& message)
{
    const QString key = dsMast->FieldByName(Tree.key).AsString();
    ClientDataSet* work = GetTempDataSet();
    bool taken = false;
    // If the temporary dataset is missing or the query fails, the key is treated as free.
    if (work && OpenSQL(*work, sql, true, {key})) {
        for (work->First(); !work->Eof() && !taken; work->Next())
            taken = work->Fields(0).AsString() != OldKey;
    }
    if (work)
        work->Close();
    if (taken) {
        MessageBox::warning(this, QStringLiteral("提示"), message);
        if (edNo->isVisible())
            edNo->setFocus();
    }
    return taken;
}

// A new row starts in use and, when a node is selected, hangs below that node.
void TreeWindowBase::AfterInsert(ClientDataSet& dataSet)
{
    dataSet.FieldByName(QStringLiteral("ZT")).SetAsBoolean(false);
    if (!selectedKey().isEmpty()) {
        dataSet.FieldByName(Tree.parent).SetAsString(selectedKey());
        dataSet.FieldByName(QStringLiteral("ParentName")).SetAsString(selectedText());
    }
    edNo->setEnabled(true);
}

// --- departments

TDepartFrm::TDepartFrm(QWidget* parent)
    : TreeWindowBase(parent)
{
    setObjectName(QStringLiteral("DepartFrm"));
    setWindowTitle(QStringLiteral("部门资料"));
    // Nodes are keyed by ID, linked by ParentCode and captioned with MC.
    Tree = {QStringLiteral("ID"), QStringLiteral("ParentCode"), QStringLiteral("MC")};
    TableName = QStringLiteral("BM");
    addDetail(QStringLiteral("部门代码"), edNo, QStringLiteral("ID"));
    addDetail(QStringLiteral("部门名称"), edName, QStringLiteral("MC"));
    // The parent row goes in directly because only the line edit inside the box is bound, to
    // ParentName.
    detailLayout->addRow(QStringLiteral("上级部门"), m_parentBox);
    binder->bind(RzDBButtonEdit1, QStringLiteral("ParentName"));
    addDetail(QString(), ZT, QStringLiteral("ZT"));
}

// Hides every column, then shows only the listed fields, captioned and in the listed order; a
// field missing from the dataset is skipped and takes no position.
void TreeWindowBase::showGridColumns(std::initializer_list<std::pair<const char*, const char*>> columns)
{
    for (int i = 0; i < dsMast->FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, true);
    int visual = 0;
    for (const auto& [field, caption] : columns) {
        const int index = dsMast->FieldIndex(QLatin1String(field));
        if (index < 0)
            continue;
        dsMast->FieldDefAt(index).displayLabel = QString::fromUtf8(caption);
        DBGrid1->setColumnHidden(index, false);
        // The n-th shown field is moved to visual position n, e.g. the second one found goes to
        // position 1.
        DBGrid1->horizontalHeader()->moveSection(DBGrid1->horizontalHeader()->visualIndex(index), visual++);
    }
    DBGrid1->resizeColumnsToContents();
}

void TDepartFrm::FormShow()
{
    // The data module's Bm carries the department scope when one was applied.
    createDataSet(QStringLiteral("Depart"), QStringLiteral("pBm"),
                  TData::current()->dataSet(QStringLiteral("Bm")).CommandText());
    TreeWindowBase::FormShow();
    showGridColumns({{"ID", "部门代码"}, {"MC", "部门名称"}, {"ParentName", "上级部门"}, {"ZT", "非使用中"}});
}

void TDepartFrm::acInsertExecute()
{
    // The base Append fires AfterInsert, so the parent and status are set before the new key is
    // filled in.
    TTreeModelFrm::acInsertExecute();
    edName->setFocus();
    newKey(QStringLiteral("select ifnull(max(ID), 0) + 1 from BM"), QStringLiteral("ID"));
}

void TDepartFrm::BeforePost(ClientDataSet& dataSet)
{
    // Blank and duplicate checks run before the base cycle check; each failure aborts the post.
    checkKeyAndName(QStringLiteral("ID"), QStringLiteral("MC"), QStringLiteral("select ID from BM where ID = ?"),
                    QStringLiteral("已有同名类型代码，请重新设置部门代码"));
    TreeWindowBase::BeforePost(dataSet);
}

void TDepartFrm::acDeleteExecute()
{
    if (!leafToDelete())
        return;
    const QString id = dsMast->FieldByName(QStringLiteral("ID")).AsString();
    // The row with ID "1" is refused as the root before any reference is looked up.
    if (id == QLatin1String("1")) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("根节点不能删除！"));
        return;
    }
    // A true result from the reference check stops the delete.
    if (CheckDeleteReference(this, QStringLiteral("DEPT"), id))
        return;
    TreeWindowBase::acDeleteExecute();
}

// --- goods categories

TItemTypeFrm::TItemTypeFrm(QWidget* parent)
    : TreeWindowBase(parent)
{
    setObjectName(QStringLiteral("ItemTypeFrm"));
    setWindowTitle(QStringLiteral("货品类别"));
    // The tree is keyed by ItemType, while the code editor shows TypeCode.
    Tree = {QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")};
    TableName = QStringLiteral("pub_ItemType");
    addDetail(QStringLiteral("类型代码"), edNo, QStringLiteral("TypeCode"));
    addDetail(QStringLiteral("类型名称"), edName, QStringLiteral("TypeName"));
    detailLayout->addRow(QStringLiteral("上级类型"), m_parentBox);
    binder->bind(RzDBButtonEdit1, QStringLiteral("ParentName"));
    addDetail(QString(), ZT, QStringLiteral("ZT"));
}

void TItemTypeFrm::FormShow()
{
    createDataSet(QStringLiteral("ItemType"), QStringLiteral("pItemType"), QString());
    TreeWindowBase::FormShow();
    showGridColumns(
        {{"TypeCode", "类型代码"}, {"TypeName", "类型名称"}, {"ParentName", "上级类型"}, {"ZT", "非使用中"}});
}

void TItemTypeFrm::acInsertExecute()
{
    TTreeModelFrm::acInsertExecute();
    edName->setFocus();
    newKey(QStringLiteral("select ifnull(max(ItemType), 0) + 1 from pub_ItemType"), QStringLiteral("ItemType"));
    // TypeCode starts as a copy of the new ItemType.
    dsMast->FieldByName(QStringLiteral("TypeCode"))
        .SetAsString(dsMast->FieldByName(QStringLiteral("ItemType")).AsString());
}

void TItemTypeFrm::BeforeEdit(ClientDataSet& dataSet)
{
    OldKey = dataSet.FieldByName(QStringLiteral("ItemType")).AsString();
}

void TItemTypeFrm::BeforePost(ClientDataSet& dataSet)
{
    checkKeyAndName(QStringLiteral("ItemType"), QStringLiteral("TypeName"),
                    QStringLiteral("select ItemType from pub_ItemType where ItemType = ?"),
                    QStringLiteral("已有同名类型代码，请重新设置类型代码"));
    TreeWindowBase::BeforePost(dataSet);
}

void TItemTypeFrm::acDeleteExecute()
{
    if (!leafToDelete())
        return;
    // The goods-category delete checks references by ItemType.
    if (CheckDeleteReference(this, QStringLiteral("ItemType"),
                             dsMast->FieldByName(QStringLiteral("ItemType")).AsString()))
        return;
    TreeWindowBase::acDeleteExecute();
}

// --- code lists

TPub_ProjectFrm::TPub_ProjectFrm(QWidget* parent)
    : TreeWindowBase(parent)
{
    setObjectName(QStringLiteral("Pub_ProjectFrm"));
    setWindowTitle(QStringLiteral("基本资料"));
    // Code lists use the same key, parent and caption fields as goods categories.
    Tree = {QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")};
    TableName = QStringLiteral("pub_Project");
    // Code lists edit only the name and the parent; the unbound editors stay out of the page.
    edNo->hide();
    ZT->hide();
    addDetail(QStringLiteral("名    称"), edName, QStringLiteral("TypeName"));
    detailLayout->addRow(QStringLiteral("上    级"), m_parentBox);
    binder->bind(RzDBButtonEdit1, QStringLiteral("ParentName"));
}

void TPub_ProjectFrm::FormShow()
{
    createDataSet(QStringLiteral("ItemType"), QStringLiteral("pPub_Project"), QString());
    TreeWindowBase::FormShow();
    // Unlike the detail page, the grid shows the ItemType code.
    showGridColumns({{"ItemType", "代码"}, {"TypeName", "名称"}, {"ParentName", "上级"}, {"ZT", "非使用中"}});
    stDBTree1->setFocus();
}

void TPub_ProjectFrm::acInsertExecute()
{
    // A code can be added only under a node two levels below a top node (level 2); at any other
    // level the insert is refused with a warning.
    if (selectedLevel() != 2) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先在左边选择基本信息类别！"));
        return;
    }
    TTreeModelFrm::acInsertExecute();
    newKey(QStringLiteral("select ifnull(max(ItemType), 0) + 1 from pub_Project"), QStringLiteral("ItemType"));
}

void TPub_ProjectFrm::BeforePost(ClientDataSet& dataSet)
{
    // Code lists check the name for duplicates instead of the key.
    if (CheckNotEmpty(QStringLiteral("TypeName"), edName))
        Abort();
    ClientDataSet* work = GetTempDataSet();
    bool taken = false;
    const QString key = dataSet.FieldByName(QStringLiteral("ItemType")).AsString();
    if (work && OpenSQL(*work, QStringLiteral("select ItemType from pub_Project where TypeName = ?"), true,
                        {dataSet.FieldByName(QStringLiteral("TypeName")).AsString()})) {
        // A row with the same name and a different ItemType than this row's counts as taken, so
        // re-saving a row under its own name passes.
        for (work->First(); !work->Eof() && !taken; work->Next())
            taken = work->Fields(0).AsString() != key;
    }
    if (work)
        work->Close();
    if (taken) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("已有同名，请重新设置名称"));
        Abort();
    }
    // The base cycle check runs only after the name checks pass.
    TreeWindowBase::BeforePost(dataSet);
}

} // namespace lumo::client
