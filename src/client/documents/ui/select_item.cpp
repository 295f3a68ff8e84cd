/*
 * Builds a goods picker on TfrmComHelp: it rebuilds the base search row, sets a category tree on
 * the left and a per-warehouse stock grid under the goods list. The search conditions (code or
 * mnemonic prefix, name, material and product flags, category) become SQL in GetFilter, which
 * OpenData appends to its query. dsAfterScroll refreshes the stock grid for the current goods row.
 * Chosen goods go as field maps to the m_add callback, either one row or every listed row.
 * Checking CbItem clears every other condition, and setting any other condition unchecks CbItem.
 */
#include "client/documents/ui/select_item.h"

#include "client/documents/store/document_store.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/masterdata/dataset_tree.h"
#include "client/masterdata/goods/frm_hp.h"
#include "client/masterdata/goods/item_edit.h"
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumo::client {

TfrmSelectItem::TfrmSelectItem(TData& dataModule, AddToDocument add, QWidget* parent)
    : TfrmComHelp(dataModule, parent)
    , m_add(std::move(add))
    , m_types(std::make_unique<ClientDataSet>(QStringLiteral("ItemType")))
{
    setObjectName(QStringLiteral("frmSelectItem"));
    setWindowTitle(QStringLiteral("选择货品"));
    resize(900, 560);

    // The search row: code or mnemonic, name, and the kind of goods.
    Edit1->hide();
    // Edit1 stays hidden with no search column; the name search goes through Edit2 on H.PM.
    setSearchField(Edit1, QString());
    setSearchField(Edit2, QStringLiteral("%H.PM"));
    auto* search = static_cast<QHBoxLayout*>(m_searchRow->layout());
    // Empties the base search row: its labels are deleted, while its other widgets are only
    // detached and added again below.
    while (QLayoutItem* item = search->takeAt(0)) {
        if (QWidget* w = item->widget(); w && qobject_cast<QLabel*>(w))
            delete w; // the base's labels; their places take new ones
        delete item;
    }
    EditItemNo = new QLineEdit(m_searchRow);
    EditItemNo->setObjectName(QStringLiteral("EditItemNo"));
    EditItemNo->installEventFilter(this);
    IsMaterial = new QCheckBox(QStringLiteral("物料"), m_searchRow);
    IsMaterial->setObjectName(QStringLiteral("IsMaterial"));
    IsProduct = new QCheckBox(QStringLiteral("成品"), m_searchRow);
    IsProduct->setObjectName(QStringLiteral("IsProduct"));
    CbItem->show();
    btnFind->setText(QStringLiteral("查找货品"));
    search->addWidget(new QLabel(QStringLiteral("编号/助记码"), m_searchRow));
    search->addWidget(EditItemNo);
    search->addWidget(new QLabel(QStringLiteral("品  名 "), m_searchRow));
    search->addWidget(Edit2);
    search->addWidget(IsMaterial);
    search->addWidget(IsProduct);
    search->addWidget(CbItem);
    search->addWidget(btnFind);
    search->addStretch();
    search->addWidget(Edit1);

    // Categories on the left, goods and their stock on the right.
    m_types->SetRemoteServer(&m_data.cn());
    m_types->SetProviderName(QStringLiteral("pTmp"));
    m_types->SetPacketRecords(-1);
    m_treeModel = new QStandardItemModel(this);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("货品类别"), left));
    stDBTree1 = newDataSetTreeView(left, m_treeModel);
    stDBTree1->setObjectName(QStringLiteral("stDBTree1"));
    leftLayout->addWidget(stDBTree1);

    // DBGrid1 leaves the base layout for the right pane, and the splitter takes its place at
    // position 1 of the base layout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->removeWidget(DBGrid1);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(DBGrid1, 3);
    rightLayout->addWidget(new QLabel(QStringLiteral("库存列表："), right));
    grdStock = new QTableWidget(0, 2, right);
    grdStock->setObjectName(QStringLiteral("grdStock"));
    grdStock->setHorizontalHeaderLabels({QStringLiteral("仓库名称"), QStringLiteral("数量")});
    grdStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStock->verticalHeader()->hide();
    grdStock->horizontalHeader()->setStretchLastSection(true);
    rightLayout->addWidget(grdStock, 1);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 700});
    layout->insertWidget(1, split, 1);

    // 选中退出 and the two ways of adding to the document.
    btnCancel->setText(QStringLiteral("退出"));
    auto* buttons = static_cast<QHBoxLayout*>(m_buttonRow->layout());
    btnOk_All = new QPushButton(QStringLiteral("添加到单据"), m_buttonRow);
    btnOk_All->setObjectName(QStringLiteral("btnOk_All"));
    btnOK_AlldsHelp = new QPushButton(QStringLiteral("全添到单据"), m_buttonRow);
    btnOK_AlldsHelp->setObjectName(QStringLiteral("btnOK_AlldsHelp"));
    // Both new buttons go just before OK, and they never act as the default button, so Enter keeps
    // going to OK.
    for (QPushButton* b : {btnOk_All, btnOK_AlldsHelp}) {
        b->setAutoDefault(false);
        buttons->insertWidget(buttons->indexOf(btnOk), b);
    }
    connect(btnOk_All, &QPushButton::clicked, this, &TfrmSelectItem::btnOk_AllClick);
    connect(btnOK_AlldsHelp, &QPushButton::clicked, this, &TfrmSelectItem::btnOK_AlldsHelpClick);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* addAction = new QAction(QStringLiteral("添加到单据"), DBGrid1);
    connect(addAction, &QAction::triggered, this, &TfrmSelectItem::btnOk_AllClick);
    DBGrid1->addAction(addAction);

    // Every keystroke in the code box searches at once.
    connect(EditItemNo, &QLineEdit::textEdited, this, [this] { btnFindClick(); });
    // Checking material or product unchecks CbItem, and any change runs a new search.
    connect(IsMaterial, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CbItem->setChecked(false);
        btnFindClick();
    });
    connect(IsProduct, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CbItem->setChecked(false);
        btnFindClick();
    });
    // Only checking takes effect. The flag boxes' signals are blocked while they are cleared, so
    // their handlers do not each run a search and a single search follows.
    connect(CbItem, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        const QSignalBlocker material(IsMaterial);
        const QSignalBlocker product(IsProduct);
        EditItemNo->clear();
        Edit1->clear();
        Edit2->clear();
        IsMaterial->setChecked(false);
        IsProduct->setChecked(false);
        m_category.clear();
        btnFindClick();
    });
    connect(stDBTree1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // The single root lists everything the other conditions allow.
        chooseCategory(index.parent().isValid() || m_treeModel->rowCount() > 1 ? index.data(Qt::UserRole).toString()
                                                                               : QString());
    });

    try {
        // The server date is the cutoff for stock figures; any load failure is shown and the
        // window opens without the tree.
        m_today = m_data.GetServerDate();
        openInto(*m_types, QStringLiteral("SELECT ItemType, TypeName, ParentCode FROM Pub_ItemType ORDER BY TypeName"),
                 {});
        fillTreeModel(*m_treeModel, *m_types,
                      {QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")});
        expandTree(stDBTree1);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    // Goods are added and changed in the goods list, by those who may open it.
    const TSystemFunctionRight& rights = SystemFunctionRight();
    // Adding and changing goods need administrator rights or the goods menu (mnuHp); deleting is
    // always off here.
    btnNew->setEnabled(rights.isAdministrator() || rights.EnabledMenus.contains(QStringLiteral("mnuHp")));
    btnModify->setEnabled(btnNew->isEnabled());
    btnDel->setEnabled(false);
    btnFindClick();
}

TfrmSelectItem::~TfrmSelectItem() = default;

// Each condition begins with " and", to follow the active-goods condition in OpenData; parameters
// are appended in the order of their placeholders.
QString TfrmSelectItem::GetFilter(QVariantList& params) const
{
    QString filter;
    if (!m_category.isEmpty()) {
        // Matches the category itself or its direct children only, one level down.
        filter += QStringLiteral(" and (H.HPLBID = ? or H.HPLBID in (select ItemType from Pub_ItemType where "
                                 "ParentCode = ?))");
        params << m_category << m_category;
    }
    if (IsMaterial->isChecked())
        filter += QStringLiteral(" and (H.IsMaterial <> 0)");
    if (IsProduct->isChecked())
        filter += QStringLiteral(" and (H.IsProduct <> 0)");
    const QString code = EditItemNo->text().trimmed();
    if (!code.isEmpty()) {
        filter += QStringLiteral(" and (H.BH like ? or H.ZJM like ?)");
        // A prefix match on code or mnemonic: "A1" becomes "A1%".
        params << code + QStringLiteral("%") << code + QStringLiteral("%");
    }
    return filter;
}

void TfrmSelectItem::OpenData(const QString& filter, const QVariantList& params)
{
    // Lists only goods whose ZT is nonzero, with a null ZT counted as 0.
    openList(QStringLiteral("SELECT H.ID, H.BH, H.ZJM, H.PM, H.GG, H.DW, L.TypeName AS aHPLBMC, H.SX, H.XX, H.JJ "
                            "FROM HP H LEFT JOIN Pub_ItemType L ON H.HPLBID = L.ItemType WHERE (COALESCE(H.ZT, 0) "
                            "<> 0)%1 ORDER BY H.BH")
                 .arg(filter),
             params);
    showOnly(DBGrid1, List(),
             {{"BH", "货品编号", 90},
              {"ZJM", "助记码", 70},
              {"PM", "货品名称", 160},
              {"GG", "规格", 70},
              {"DW", "单位", 50},
              {"aHPLBMC", "货品类别", 90},
              {"SX", "最低库存", 70},
              {"XX", "最高库存", 70}});
    // The two add buttons follow OK, which the base enables or disables for the listed rows.
    btnOk_All->setEnabled(btnOk->isEnabled());
    btnOK_AlldsHelp->setEnabled(btnOk->isEnabled());
}

void TfrmSelectItem::dsAfterScroll()
{
    // Skipped while btnOK_AlldsHelpClick walks the list, which avoids one stock query per row.
    if (!grdStock || m_bulk)
        return;
    grdStock->setRowCount(0);
    const QVariant id = currentGoods().value(QStringLiteral("ID"));
    if (!id.isValid())
        return;
    QList<QVariantMap> rows;
    try {
        // Adds Flag times SL per warehouse up to the server date; the warehouse table comes from
        // the user's ScopeWarehouseTable and is aliased C.
        rows = documents::readRows(
            m_data.cn(),
            QStringLiteral("SELECT C.MC AS mc, SUM(a.Flag * a.SL) AS qty FROM Inv_ItemList a, %1 WHERE a.CKID = "
                           "C.ID AND a.HPID = ? AND a.RQ <= ? GROUP BY C.MC ORDER BY C.MC")
                .arg(SystemFunctionRight().ScopeWarehouseTable),
            {id, m_today});
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    for (const QVariantMap& row : rows) {
        const int r = grdStock->rowCount();
        grdStock->insertRow(r);
        grdStock->setItem(r, 0, new QTableWidgetItem(row.value(QStringLiteral("mc")).toString()));
        // Shows up to 12 significant digits, with no trailing zeros.
        auto* qty = new QTableWidgetItem(QString::number(row.value(QStringLiteral("qty")).toDouble(), 'g', 12));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdStock->setItem(r, 1, qty);
    }
}

// Returns every field of the current row; an inactive or empty list gives an empty map, whose ID
// is invalid.
QVariantMap TfrmSelectItem::currentGoods()
{
    QVariantMap goods;
    ClientDataSet& list = List();
    if (!list.Active() || list.IsEmpty())
        return goods;
    for (int i = 0; i < list.FieldCount(); ++i)
        goods.insert(list.Fields(i).FieldName(), list.Fields(i).Value());
    return goods;
}

void TfrmSelectItem::btnOkClick()
{
    if (!btnOk->isEnabled())
        return;
    // The current goods are added before the base OK handling runs.
    if (m_add)
        m_add(currentGoods());
    TfrmComHelp::btnOkClick();
    Edit1->clear();
}

void TfrmSelectItem::btnOk_AllClick()
{
    // Adds the current goods and keeps the dialog open.
    if (btnOk->isEnabled() && m_add)
        m_add(currentGoods());
}

void TfrmSelectItem::btnOK_AlldsHelpClick()
{
    if (!btnOk->isEnabled() || !m_add)
        return;
    ClientDataSet& list = List();
    // The walk moves the cursor, so the starting row is restored afterwards and its stock shown
    // once.
    const int current = list.RecNo();
    m_bulk = true; // no stock figures for the rows passed on the way
    for (list.First(); !list.Eof(); list.Next())
        m_add(currentGoods());
    m_bulk = false;
    list.SetRecNo(current);
    dsAfterScroll();
}

TfrmComHelp::EditableRecords TfrmSelectItem::Records() const
{
    // The dataset, select, key column and table that the base uses when it edits goods from this
    // dialog.
    return {QStringLiteral("pHp"), TfrmHp::goodsSelect(), QStringLiteral("H.ID"), QStringLiteral("HP")};
}

TfrmComEdit* TfrmSelectItem::NewEditForm()
{
    // The edit form is parented to this dialog.
    return new TfrmItemEdit(m_data, this);
}

// If the base relist leaves the goods with this id off the current row (hidden by the conditions),
// every condition is cleared under blocked signals, CbItem is checked and the list is built once
// more.
void TfrmSelectItem::relistOn(const QString& id)
{
    TfrmComHelp::relistOn(id);
    if (currentGoods().value(QStringLiteral("ID")).toString() == id)
        return;
    const QSignalBlocker material(IsMaterial);
    const QSignalBlocker product(IsProduct);
    const QSignalBlocker all(CbItem);
    EditItemNo->clear();
    Edit2->clear();
    IsMaterial->setChecked(false);
    IsProduct->setChecked(false);
    CbItem->setChecked(true);
    m_category.clear();
    TfrmComHelp::relistOn(id);
}

void TfrmSelectItem::chooseCategory(const QString& key)
{
    // A category unchecks CbItem; CbItem's handler does nothing on uncheck, so only the search
    // below runs.
    m_category = key;
    if (!key.isEmpty())
        CbItem->setChecked(false);
    btnFindClick();
}

void TfrmSelectItem::startWith(const QString& code)
{
    // Sets the code prefix and searches; the other conditions stay as they are.
    EditItemNo->setText(code);
    btnFindClick();
}

} // namespace lumo::client
