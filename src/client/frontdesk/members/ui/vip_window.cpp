/*
 * The members list window over the data module's VIP dataset. A hidden radio group picks cards in
 * use, closed or all; each click rebuilds the query through memberListSql and reopens the list,
 * after which arrangeColumns shows only the known columns in a fixed order. LoadEditForm opens
 * TfrmVipEdit on the list's rows and aTotal opens the points setting. In select mode
 * GetSearchModalValue records the current card, and pickMember runs the list modally and returns
 * it.
 */
#include "client/frontdesk/members/ui/vip_window.h"

#include "client/frontdesk/members/ui/vip_edit.h"
#include "client/masterdata/check_box_delegate.h"
#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "client/ui/modal_runner.h"

#include <QAction>
#include <QButtonGroup>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>

namespace lumo::client {

namespace {

struct Column {
    const char* field;
    const char* caption;
};

constexpr Column kColumns[] = {
    {"VIPCardID", "编号"},      {"VIPName", "姓名"},  {"VIPTelphone", "电话"},
    {"dBeginDate", "发卡日期"}, {"iBPile", "积分"},   {"cCardType", "卡片类型"},
    {"iDiscount", "折扣"},      {"nickname", "昵称"}, {"IsClose", "停用"},
};

// Button ids: 1 is closed, 2 is all, and anything else, including -1 when no button is checked,
// falls back to in use.
CardFilter filterOf(int choice)
{
    return choice == 1 ? CardFilter::Closed : choice == 2 ? CardFilter::All : CardFilter::InUse;
}

} // namespace

TfrmVip::TfrmVip(TData& dataModule, QWidget* parent)
    : TfrmComLbzl(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmVip"));
    setWindowTitle(QStringLiteral("会员管理(VIP)"));
    TableName = QStringLiteral("VIP");
    setGridDataSet(&dataModule.dataSet(QStringLiteral("VIP")));
    aNew->setIconText(QStringLiteral("增加会员"));
    aTotal->setIconText(QStringLiteral("积分设置"));

    // Hidden, as the list has it: it starts on the cards in use.
    RadioGroup1 = makeInUseChoice(this);
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] {
        OpenDataSet();
        DBGrid1->setFocus();
    });
}

TfrmVip::~TfrmVip() = default;

void TfrmVip::FormShow()
{
    TfrmComJbzl::FormShow();
    aDel->setVisible(true);
    aTotal->setVisible(true);
    // Cards have no drafts or audits: the status tabs would list the same cards three times.
    TabStatus->hide();
}

void TfrmVip::OpenDataSet()
{
    ListDataSet->SetCommandText(memberListSql(filterOf(RadioGroup1->checkedId())));
    ListDataSet->SetParams({});
    TfrmComJbzl::OpenDataSet();
    arrangeColumns();
}

void TfrmVip::arrangeColumns()
{
    ClientDataSet& vip = *ListDataSet;
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Every field column is hidden first, so fields outside kColumns stay out of view.
    for (int i = 0; i < vip.FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, true);
    int position = 0;
    for (const Column& column : kColumns) {
        const int index = vip.FieldIndex(QLatin1String(column.field));
        // A missing field is skipped without taking a place, so the columns after it move up one.
        if (index < 0)
            continue;
        vip.FieldDefAt(index).displayLabel = QString::fromUtf8(column.caption);
        DBGrid1->setColumnHidden(index, false);
        header->moveSection(header->visualIndex(index), position++);
    }
    // "停用" is a tick box; the list itself stays read-only.
    const int closed = vip.FieldIndex(QStringLiteral("IsClose"));
    // The cast check installs the delegate once rather than adding a new one on every reopen.
    if (closed >= 0 && !qobject_cast<CheckBoxDelegate*>(DBGrid1->itemDelegateForColumn(closed)))
        DBGrid1->setItemDelegateForColumn(closed, new CheckBoxDelegate(DBGrid1));
    // Tells the view every header changed so it re-reads the new labels.
    emit vip.headerDataChanged(Qt::Horizontal, 0, vip.FieldCount() - 1);
}

void TfrmVip::LoadEditForm(const QString& mode)
{
    // A new dialog per call, parented to the list and bound to ListDataSet so it works on the
    // list's current row.
    auto* dialog = new TfrmVipEdit(m_data, this);
    dialog->setDataSet(ListDataSet);
    EditForm = dialog;
    TfrmComJbzl::LoadEditForm(mode);
}

void TfrmVip::aTotalExecute()
{
    TfrmVipSetEdit setting(m_data, this);
    ModalRunner::exec(setting);
}

void TfrmVip::GetSearchModalValue()
{
    ClientDataSet& vip = *ListDataSet;
    // No card to take: Selected is cleared and the Selected fields keep whatever they held.
    if (!vip.Active() || vip.IsEmpty()) {
        Selected = false;
        return;
    }
    m_picked.id = vip.FieldByName(QStringLiteral("ID")).AsString();
    m_picked.name = vip.FieldByName(QStringLiteral("VIPName")).AsString();
    m_picked.discount = checkoutDiscount(vip.FieldByName(QStringLiteral("iDiscount")).AsFloat());
    m_picked.points = vip.FieldByName(QStringLiteral("iBPile")).AsString();
    SelectedID = m_picked.id;
    SelectedName = m_picked.name;
    // The rounded discount is passed on as text with two decimals, e.g. 0.9 gives "0.90".
    SelectedValue1 = QString::number(m_picked.discount, 'f', 2);
    SelectedValue2 = m_picked.points;
}

std::optional<PickedMember> pickMember(TData& data, QWidget* parent)
{
    TfrmVip list(data, parent);
    list.SetSelectMode(true);
    ModalRunner::exec(list);
    // A window closed without a choice, or a choice with an empty ID, gives no member.
    if (!list.Selected || list.SelectedID.isEmpty())
        return std::nullopt;
    return list.picked();
}

} // namespace lumo::client
