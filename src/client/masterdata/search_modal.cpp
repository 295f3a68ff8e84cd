/*
 * Provides modal tree pickers and a category name dialog. TSearchModalFrm owns or borrows a
 * dataset and fills a tree model from it when shown. On OK or double-click it stores the current
 * node's user-role key and display text in ResultKey and ResultText, and closing the dialog closes
 * the dataset. TSearchItemTypeFrm swaps the dataset, field names and title by kind, so
 * SetSearchKind comes before showing. TfrmItemTypeEdit adds or renames a goods category on the
 * server and closes only when that call succeeds.
 */
#include "client/masterdata/search_modal.h"

#include "client/masterdata/item_types.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumo::client {

TSearchModalFrm::TSearchModalFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchModalFrm"));
    setWindowTitle(QStringLiteral("查找模板"));
    auto* outer = new QVBoxLayout(this);
    treeModel = new QStandardItemModel(this);
    stDBTree1 = newDataSetTreeView(this, treeModel, TreeExpansion::Free);
    outer->addWidget(stDBTree1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("选中退出"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TSearchModalFrm::btnOkClick);
    // Double-clicking a node has the same effect as OK.
    connect(stDBTree1, &QTreeView::doubleClicked, this, &TSearchModalFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(447, 348);
    // Starts on the goods category provider; SetSearchKind may replace it before the dialog is
    // shown.
    useProvider(QStringLiteral("pItemType"));
}

TSearchModalFrm::~TSearchModalFrm() = default;

void TSearchModalFrm::useProvider(const QString& provider)
{
    // Replacing m_own destroys any dataset an earlier call made, and cdsSearch is repointed at the
    // new one.
    m_own = std::make_unique<ClientDataSet>(QStringLiteral("cdsSearch"));
    // Takes the connection of the current TData, so one must exist when the dialog is built or a
    // kind is set.
    m_own->SetRemoteServer(&TData::current()->cn());
    m_own->SetProviderName(provider);
    cdsSearch = m_own.get();
}

void TSearchModalFrm::prepare()
{
    // A dataset that is already open, such as a borrowed one, is used as it stands without
    // reopening.
    if (!cdsSearch->Active())
        cdsSearch->Open();
    // m_fields names the columns fillTreeModel reads; for depart these are ID, ParentCode and MC.
    fillTreeModel(*treeModel, *cdsSearch, m_fields);
    expandTree(stDBTree1);
    // The first top-level row is made current so OK works without a click; an empty tree has no
    // current node and OK then does nothing.
    if (treeModel->rowCount() > 0)
        stDBTree1->setCurrentIndex(treeModel->index(0, 0));
}

void TSearchModalFrm::showEvent(QShowEvent* event)
{
    // A failed open or fill is shown as a message and the dialog still opens with whatever the
    // tree holds.
    try {
        prepare();
    } catch (const std::exception& error) {
        MessageBox::error(this, QString::fromUtf8(error.what()));
    }
    stDBTree1->setFocus();
    QDialog::showEvent(event);
}

void TSearchModalFrm::btnOkClick()
{
    const QModelIndex node = stDBTree1->currentIndex();
    // Without a current node the dialog stays open.
    if (!node.isValid())
        return;
    ResultKey = node.data(Qt::UserRole).toString();
    ResultText = node.data(Qt::DisplayRole).toString();
    accept();
}

void TSearchModalFrm::done(int result)
{
    // Runs on accept and reject alike; for departments this closes the Bm dataset that TData
    // itself holds, since it is the same object.
    if (cdsSearch && cdsSearch->Active())
        cdsSearch->Close();
    QDialog::done(result);
}

TSearchItemTypeFrm::TSearchItemTypeFrm(QWidget* parent)
    : TSearchModalFrm(parent)
{
    setObjectName(QStringLiteral("SearchItemTypeFrm"));
    setWindowTitle(QStringLiteral("选择货品类别"));
}

void TSearchItemTypeFrm::SetSearchKind(const QString& kind)
{
    // Kinds are matched without case; an unknown kind keeps the current provider, fields and
    // title.
    const QString k = kind.toLower();
    if (k == QLatin1String("itemtype")) {
        useProvider(QStringLiteral("pItemType"));
        m_fields = {QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")};
        setWindowTitle(QStringLiteral("选择上级货品类别"));
    } else if (k == QLatin1String("depart")) {
        // Departments borrow TData's Bm dataset instead of owning one, so any owned dataset is
        // dropped first.
        m_own.reset();
        cdsSearch = &TData::current()->dataSet(QStringLiteral("Bm"));
        m_fields = {QStringLiteral("ID"), QStringLiteral("ParentCode"), QStringLiteral("MC")};
        setWindowTitle(QStringLiteral("选择上级部门"));
    } else if (k == QLatin1String("pub_project")) {
        useProvider(QStringLiteral("pPub_Project"));
        m_fields = {QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")};
        setWindowTitle(QStringLiteral("选择上级名称"));
    } else if (k == QLatin1String("dq")) {
        useProvider(QStringLiteral("pDq"));
        m_fields = {QStringLiteral("ID"), QStringLiteral("ParentCode"), QStringLiteral("MC")};
        setWindowTitle(QStringLiteral("选择上级地区"));
    }
}

TfrmItemTypeEdit::TfrmItemTypeEdit(const QString& mode, const QString& key, const QString& text, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_key(key)
{
    setObjectName(QStringLiteral("frmItemTypeEdit"));
    setWindowTitle(QStringLiteral("编辑商品类型"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    RzEdit_Name = new QLineEdit(this);
    RzEdit_Name->setObjectName(QStringLiteral("RzEdit_Name"));
    row->addWidget(new QLabel(QStringLiteral("名称："), this));
    row->addWidget(RzEdit_Name, 1);
    outer->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_New = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk_New->setObjectName(QStringLiteral("btnOk_New"));
    btnCancel_New = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel_New->setObjectName(QStringLiteral("btnCancel_New"));
    buttons->addWidget(btnOk_New);
    buttons->addWidget(btnCancel_New);
    outer->addLayout(buttons);
    connect(btnOk_New, &QPushButton::clicked, this, &TfrmItemTypeEdit::btnOk_NewClick);
    connect(btnCancel_New, &QPushButton::clicked, this, &QDialog::reject);
    // Only edit mode "E" prefills the name; insert "I" starts empty, and m_key is used only for a
    // rename.
    if (mode == QLatin1String("E")) {
        RzEdit_Name->setText(text);
        RzEdit_Name->setFocus();
    }
}

void TfrmItemTypeEdit::btnOk_NewClick()
{
    const QString name = RzEdit_Name->text();
    // Accepted only once the category is written: a refusal is shown and the dialog stays.
    guarded(this, [&] {
        ServerConnection& connection = TData::current()->cn();
        if (m_mode == QLatin1String("I"))
            addItemType(connection, name); // a category made here has no parent: top of the tree
        else if (m_mode == QLatin1String("E"))
            renameItemType(connection, m_key, name);
        accept();
    });
}

} // namespace lumo::client
