/*
 * Goods master data: a category tree beside a grid of goods read from HP, joined with Pub_ItemType
 * for the category name. OpenDataSet, FilterByTree and FilterByMnemonic each replace the list
 * dataset's statement and parameters, reopen it and then call arrangeColumns, which labels,
 * orders, hides and sizes the grid columns anew after every reopen. The tree's context menu adds,
 * edits and deletes categories through TfrmItemTypeEdit and reloads the tree afterwards. Goods are
 * edited in TfrmItemEdit, which is set as EditForm before the base class's LoadEditForm. Deleting
 * goods or a category first runs CheckDeleteReference.
 */
#include "client/masterdata/goods/frm_hp.h"

#include "client/masterdata/dataset_tree.h"
#include "client/masterdata/delete_reference_prompt.h"
#include "client/masterdata/goods/item_edit.h"
#include "client/masterdata/item_types.h"
#include "client/masterdata/reference_checks.h"
#include "client/masterdata/search_modal.h"
#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace lumo::client {

namespace {

// The left outer join keeps goods whose category is missing or unknown; their aHPLBMC is then
// null.
const QString kGoodsSelect = QStringLiteral(
    "select H.*, L.TypeName as aHPLBMC from HP H left outer join Pub_ItemType L on H.HPLBID = L.ItemType");

struct Column {
    const char* field;
    const char* title;
};

// The order here is the display order of the grid; each title becomes the field's displayLabel.
const Column kColumns[] = {
    {"BH", "货品编号"},      {"PM", "货品名称"}, {"GG", "货品规格"}, {"DW", "单位"},    {"BARCODE", "条形码"},
    {"aHPLBMC", "货品类别"}, {"ZJM", "助记码"},  {"JJ", "采购价"},   {"JQJ", "零售价"}, {"JJJ", "销售价"},
    {"SX", "最低库存"},      {"XX", "最高库存"}, {"ZT", "使用中"},
};

} // namespace

TfrmHp::TfrmHp(TData& dataModule, QWidget* parent)
    : TfrmComJbzl(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmHp"));
    setWindowTitle(QStringLiteral("货品资料"));
    // The tree reads through the same connection as the goods dataset.
    cdsTree->SetRemoteServer(&dataModule.cn());
    setGridDataSet(&dataModule.dataSet(QStringLiteral("Hp")));

    PopTree = new QMenu(this);
    PopTree->setObjectName(QStringLiteral("PopTree"));
    // Each menu action runs its handler inside a try, so a std::exception thrown by it shows as an
    // error message instead of leaving the Qt slot.
    const auto item = [this](const char* name, const QString& caption, void (TfrmHp::*handler)()) {
        QAction* action = PopTree->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                MessageBox::error(this, QString::fromUtf8(e.what()));
            }
        });
    };
    item("pmnType_New", QStringLiteral("新增类别"), &TfrmHp::pmnType_NewClick);
    item("pmnType_Modify", QStringLiteral("修改类别"), &TfrmHp::pmnType_ModifyClick);
    item("pmnType_Delete", QStringLiteral("删除类别"), &TfrmHp::pmnType_DeleteClick);
    stDBTree1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request point is in viewport coordinates, while popup expects global ones.
    connect(stDBTree1, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& at) { PopTree->popup(stDBTree1->viewport()->mapToGlobal(at)); });
}

TfrmHp::~TfrmHp() = default;

void TfrmHp::FormCreate()
{
    TableName = QStringLiteral("HP");
    TfrmComJbzl::FormCreate();
    const ClientSettings& s = settings();
    // Takes 80% of the width and 90% of the height in integer steps: a 1600 x 900 work area gives
    // 1280 x 810. Nothing changes when either size is unknown (0).
    if (s.WorkAreaHeight > 0 && s.WorkAreaWidth > 0)
        resize(s.WorkAreaWidth - s.WorkAreaWidth / 5, s.WorkAreaHeight - s.WorkAreaHeight / 10);
}

void TfrmHp::FormShow()
{
    TfrmComJbzl::FormShow();
    expandTree(stDBTree1, 0);
}

QString TfrmHp::goodsSelect()
{
    return kGoodsSelect;
}

QString TfrmHp::goodsSql(const QString& categoryKey)
{
    if (categoryKey.isEmpty())
        return kGoodsSelect + QStringLiteral(" order by H.BH");
    // Both placeholders take the category key: goods of the node itself or of a category whose
    // ParentCode is that node, so only one level of sub-categories is included.
    return kGoodsSelect +
           QStringLiteral(
               " where L.ItemType = ? or L.ItemType in (select ItemType from Pub_ItemType where ParentCode = ?)"
               " order by H.BH");
}

void TfrmHp::OpenDataSet()
{
    ListDataSet->SetCommandText(goodsSql(QString()));
    ListDataSet->SetParams({});
    TfrmComJbzl::OpenDataSet();
    arrangeColumns();
}

void TfrmHp::FilterByTree(bool all)
{
    // An empty key, as with all, lists every goods row.
    const QString key = all ? QString() : selectedTreeKey();
    ListDataSet->Close();
    ListDataSet->SetCommandText(goodsSql(key));
    // The key is bound once for each placeholder as an integer; a non-numeric key becomes 0.
    ListDataSet->SetParams(key.isEmpty() ? QVariantList() : QVariantList{key.toLongLong(), key.toLongLong()});
    ListDataSet->Open();
    const bool rows = !ListDataSet->IsEmpty();
    // Modify and delete make sense only when the filtered list has rows.
    aModify->setEnabled(rows);
    aDel->setEnabled(rows);
    arrangeColumns();
}

void TfrmHp::FilterByMnemonic(const QString& typed)
{
    ListDataSet->Close();
    // Whitespace-only input counts as nothing typed and lists everything.
    if (typed.trimmed().isEmpty()) {
        ListDataSet->SetCommandText(goodsSql(QString()));
        ListDataSet->SetParams({});
    } else {
        // The typed text is a value, and a prefix: "%" and "_" in it match themselves.
        ListDataSet->SetCommandText(
            kGoodsSelect + QStringLiteral(" where upper(substr(H.ZJM, 1, length(?))) = upper(?) order by H.BH"));
        // The trimmed text is bound twice: once for the prefix length and once for the compared
        // value, so "bj" matches a mnemonic "BJD" regardless of case.
        ListDataSet->SetParams({typed.trimmed(), typed.trimmed()});
    }
    ListDataSet->Open();
    SetButton();
    arrangeColumns();
}

// The standard columns in their order, then one per named attribute; the rest hidden.
void TfrmHp::arrangeColumns()
{
    ClientDataSet& ds = *ListDataSet;
    QStringList shown;
    for (const Column& column : kColumns) {
        const int index = ds.FieldIndex(QLatin1String(column.field));
        // Fields absent from the result set are skipped, so they take no position in the order.
        if (index >= 0) {
            ds.FieldDefAt(index).displayLabel = QString::fromUtf8(column.title);
            shown.append(QLatin1String(column.field));
        }
    }
    QList<int> widths;
    // Attribute columns follow the standard ones, in the order GoodsAttributes gives them.
    for (const THPSXObj& attribute : SystemFunctionRight().GoodsAttributes) {
        const int index = ds.FieldIndex(attribute.FieldName);
        if (index < 0)
            continue;
        ds.FieldDefAt(index).displayLabel = attribute.Caption;
        shown.append(attribute.FieldName);
    }
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int i = 0; i < ds.FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, !shown.contains(ds.FieldDefAt(i).name, Qt::CaseInsensitive));
    for (int visual = 0; visual < shown.size(); ++visual) {
        const int logical = ds.FieldIndex(shown.at(visual));
        // Moving each shown field to its list position in turn keeps the earlier placements: if
        // "PM" sits at logical 3, it lands at visual 1 behind "BH".
        header->moveSection(header->visualIndex(logical), visual);
        // Text attributes get room; numeric ones (SX4, SX5) a narrow column.
        if (shown.at(visual).startsWith(QLatin1String("SX"), Qt::CaseInsensitive) && shown.at(visual).size() == 3)
            DBGrid1->setColumnWidth(logical, shown.at(visual).back() > QLatin1Char('3') ? 40 : 130);
    }
    // The labels were written straight into the field definitions, so the header is told to reread
    // all of them.
    emit ds.headerDataChanged(Qt::Horizontal, 0, ds.FieldCount() - 1);
}

void TfrmHp::SetTreeParam()
{
    reloadTree();
}

void TfrmHp::reloadTree()
{
    // The tree is built from ItemType as key, ParentCode as parent and TypeName as caption.
    openTree({QStringLiteral("ItemType"), QStringLiteral("ParentCode"), QStringLiteral("TypeName")});
    expandTree(stDBTree1, 0);
}

void TfrmHp::LoadEditForm(const QString& mode)
{
    // A new edit dialog is made for each call, parented to this window, and stored in EditForm
    // before the base class continues.
    auto* dialog = new TfrmItemEdit(m_data, this);
    dialog->setDataSet(ListDataSet);
    EditForm = dialog;
    TfrmComJbzl::LoadEditForm(mode);
}

void TfrmHp::aDelExecute()
{
    // Only an active, non-empty list is checked; a true result from CheckDeleteReference ends the
    // delete here.
    if (ListDataSet && ListDataSet->Active() && !ListDataSet->IsEmpty() &&
        CheckDeleteReference(this, QStringLiteral("HP"), ListDataSet->FieldByName(QStringLiteral("ID")).AsString()))
        return;
    TfrmComJbzl::aDelExecute();
}

void TfrmHp::GetSearchModalValue()
{
    ClientDataSet& ds = *ListDataSet;
    // On an empty list the Selected values keep whatever they held before.
    if (ds.IsEmpty())
        return;
    SelectedID = ds.FieldByName(QStringLiteral("ID")).AsString();
    SelectedName = ds.FieldByName(QStringLiteral("PM")).AsString();
    SelectedValue1 = ds.FieldByName(QStringLiteral("JJJ")).AsString();
    SelectedValue2 = ds.FieldByName(QStringLiteral("DW")).AsString();
}

void TfrmHp::pmnType_NewClick()
{
    const QModelIndex node = stDBTree1->currentIndex();
    // The current node becomes the parent of the new category; with no node selected its key and
    // name are empty.
    TfrmItemTypeEdit dialog(QStringLiteral("I"), node.data(Qt::UserRole).toString(), node.data().toString(), this);
    ModalRunner::exec(dialog);
    reloadTree();
}

void TfrmHp::pmnType_ModifyClick()
{
    const QModelIndex node = stDBTree1->currentIndex();
    if (!node.isValid())
        return;
    TfrmItemTypeEdit dialog(QStringLiteral("E"), node.data(Qt::UserRole).toString(), node.data().toString(), this);
    ModalRunner::exec(dialog);
    reloadTree();
}

void TfrmHp::pmnType_DeleteClick()
{
    const QString key = stDBTree1->currentIndex().data(Qt::UserRole).toString();
    if (key.isEmpty())
        return;
    // A category that is still the ParentCode of another one is refused before any reference
    // check.
    if (QueryValue(QStringLiteral("select count(*) from Pub_ItemType where ParentCode = ?"), {key.toLongLong()})
            .toInt() > 0) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("有子节点，不能删除！"));
        return;
    }
    if (CheckDeleteReference(this, QStringLiteral("ItemType"), key))
        return;
    // The delete runs through guarded, and the tree is reloaded afterwards in either case.
    guarded(this, [&] { deleteItemType(TData::current()->cn(), key); });
    reloadTree();
}

} // namespace lumo::client
