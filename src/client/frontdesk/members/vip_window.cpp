/*
 * Runs the members list: a grid shown straight on the shared VIP dataset, a toolbar whose buttons
 * open the card dialog, delete a card or open the points setting, and a hidden radio group that
 * picks which cards the list query returns. OpenDataSet reloads the dataset from that choice, then
 * refreshes the visible columns and the button states. The grid's current row is mirrored into the
 * dataset's record number, so edit and delete work on the row the person sees. In select mode a
 * double click or 选中退出 copies the current card into m_picked and accepts, and pickMember reads the
 * pick back.
 */
#include "client/frontdesk/members/vip_window.h"

#include "client/frontdesk/members/vip_edit.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

struct Column {
    const char* field;
    const char* caption;
};

// The fields the grid shows and their headings; every other field of the query stays hidden. Names
// are matched without regard to case.
constexpr Column kColumns[] = {
    {"VIPCardID", "编号"},      {"VIPName", "姓名"},  {"VIPTelphone", "电话"},
    {"dBeginDate", "发卡日期"}, {"iBPile", "积分"},   {"cCardType", "卡片类型"},
    {"iDiscount", "折扣"},      {"nickname", "昵称"}, {"IsClose", "停用"},
};

// Creates a named toolbar button, adds it to the layout and returns it for connecting.
QPushButton* toolButton(QWidget* parent, QLayout* layout, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

} // namespace

TfrmVip::TfrmVip(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_vip(dataModule.dataSet(QStringLiteral("VIP")))
{
    setObjectName(QStringLiteral("TfrmVip"));
    setWindowTitle(QStringLiteral("会员管理(VIP)"));
    auto* toolbar = new QHBoxLayout;
    m_modify = toolButton(this, toolbar, "btnModify", QStringLiteral("编辑"));
    auto* add = toolButton(this, toolbar, "btnNew", QStringLiteral("增加会员"));
    m_delete = toolButton(this, toolbar, "btnDel", QStringLiteral("删除"));
    auto* total = toolButton(this, toolbar, "btnTotal", QStringLiteral("积分设置"));
    m_selectExit = toolButton(this, toolbar, "btnSelectExit", QStringLiteral("选中"));
    // Shown only by SetSelectMode.
    m_selectExit->hide();
    m_exit = toolButton(this, toolbar, "btnExit", QStringLiteral("退出"));
    toolbar->addStretch();

    // Hidden, as the list has it: it starts on the cards in use.
    m_cards = new QButtonGroup(this);
    auto* radios = new QHBoxLayout;
    // Button ids 0, 1 and 2 are the ids OpenDataSet maps to in use, closed and all.
    int id = 0;
    for (const QString& caption :
         {QStringLiteral("&1.使用中"), QStringLiteral("&2.非使用中"), QStringLiteral("&3.全部")}) {
        auto* radio = new QRadioButton(caption, this);
        radio->setObjectName(QStringLiteral("RadioGroup1_%1").arg(id));
        radio->hide();
        m_cards->addButton(radio, id++);
        radios->addWidget(radio);
    }
    m_cards->button(0)->setChecked(true);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The dataset itself is the grid's model, so the grid shows whatever OpenDataSet loads.
    m_grid->setModel(&m_vip);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addLayout(radios);
    layout->addWidget(m_grid, 1);
    resize(760, 480);

    connect(add, &QPushButton::clicked, this, &TfrmVip::aNewExecute);
    connect(m_modify, &QPushButton::clicked, this, &TfrmVip::aModifyExecute);
    connect(m_delete, &QPushButton::clicked, this, &TfrmVip::aDelExecute);
    connect(total, &QPushButton::clicked, this, &TfrmVip::aTotalExecute);
    connect(m_selectExit, &QPushButton::clicked, this, &TfrmVip::selectAndExit);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cards, &QButtonGroup::idClicked, this, [this] {
        OpenDataSet();
        m_grid->setFocus();
    });
    // A double click picks in select mode and edits otherwise.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { m_selectMode ? selectAndExit() : aModifyExecute(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Record numbers start at 1 while model rows start at 0. The move is skipped while
                // the dataset is appending or editing, so the row under edit is not left.
                if (current.isValid() && m_vip.State() == DataSetState::Browse)
                    m_vip.SetRecNo(current.row() + 1);
            });
    OpenDataSet();
}

TfrmVip::~TfrmVip()
{
    // The model is detached first so the view no longer reads the dataset while it is cancelled
    // and closed. An unfinished append or edit is cancelled before Close.
    m_grid->setModel(nullptr);
    if (m_vip.State() != DataSetState::Inactive && m_vip.State() != DataSetState::Browse)
        m_vip.Cancel();
    m_vip.Close();
}

// The select button's text is set on every call, even when the call hides the button.
void TfrmVip::SetSelectMode(bool select)
{
    m_selectMode = select;
    m_selectExit->setVisible(select);
    m_selectExit->setText(QStringLiteral("选中退出"));
    m_exit->setText(select ? QStringLiteral("取消退出") : QStringLiteral("退出"));
}

void TfrmVip::OpenDataSet()
{
    // Id 1 lists closed cards and 2 lists all cards. Anything else, including -1 when nothing is
    // checked, lists the cards in use.
    const CardFilter filter = m_cards->checkedId() == 1   ? CardFilter::Closed
                              : m_cards->checkedId() == 2 ? CardFilter::All
                                                          : CardFilter::InUse;
    try {
        m_vip.Close();
        m_vip.SetCommandText(memberListSql(filter));
        m_vip.SetParams({});
        m_vip.Open();
        // All rows are fetched so the grid and the row-number sync cover the whole result.
        m_vip.FetchAll();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
    }
    // Runs after a failed load too, so the buttons are disabled on an inactive dataset.
    showColumns();
    setButtons();
}

void TfrmVip::showColumns()
{
    // Example: a field named "vipname" matches "VIPName", gets the heading 姓名 and is shown; "ID"
    // matches nothing and is hidden.
    for (int i = 0; i < m_vip.FieldCount(); ++i) {
        const QString name = m_vip.FieldDefAt(i).name;
        bool shown = false;
        for (const Column& column : kColumns) {
            if (name.compare(QLatin1String(column.field), Qt::CaseInsensitive) == 0) {
                shown = true;
                m_vip.FieldDefAt(i).displayLabel = QString::fromUtf8(column.caption);
            }
        }
        m_grid->setColumnHidden(i, !shown);
    }
}

void TfrmVip::setButtons()
{
    // Edit and delete need a current row. Adding needs none and stays enabled.
    const bool rows = m_vip.Active() && !m_vip.IsEmpty();
    m_modify->setEnabled(rows);
    m_delete->setEnabled(rows);
}

void TfrmVip::aNewExecute()
{
    TfrmVipEdit edit(m_data, m_vip, QStringLiteral("A"), this);
    edit.exec();
    // Refreshed after the dialog because a first card may now exist.
    setButtons();
}

void TfrmVip::aModifyExecute()
{
    // The double click reaches here directly, so the disabled button still guards an empty list.
    if (!m_modify->isEnabled())
        return;
    TfrmVipEdit edit(m_data, m_vip, QStringLiteral("M"), this);
    edit.exec();
    setButtons();
}

void TfrmVip::aDelExecute()
{
    if (!m_vip.Active() || m_vip.IsEmpty()) {
        MessageBox::critical(this, QStringLiteral("资料删除"), QStringLiteral("请选择左边网格内一条记录！"));
        return;
    }
    // No is the default answer, so Enter does not delete.
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除此项资料吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        m_vip.Delete();
        // The deletion is sent to the server at once.
        m_vip.ApplyUpdates(0);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromStdString(e.what()));
    }
    setButtons();
}

void TfrmVip::aTotalExecute()
{
    TfrmVipSetEdit setting(m_data, this);
    setting.exec();
}

void TfrmVip::selectAndExit()
{
    // Nothing is picked from an empty or closed list, and the dialog stays open.
    if (!m_vip.Active() || m_vip.IsEmpty())
        return;
    m_selected = true;
    m_picked.id = m_vip.FieldByName(QStringLiteral("ID")).AsString();
    m_picked.name = m_vip.FieldByName(QStringLiteral("VIPName")).AsString();
    // The stored discount goes through checkoutDiscount before checkout sees it. Points are passed
    // as the field's text.
    m_picked.discount = checkoutDiscount(m_vip.FieldByName(QStringLiteral("iDiscount")).AsFloat());
    m_picked.points = m_vip.FieldByName(QStringLiteral("iBPile")).AsString();
    accept();
}

std::optional<PickedMember> pickMember(TData& data, QWidget* parent)
{
    TfrmVip list(data, parent);
    list.SetSelectMode(true);
    list.exec();
    // Cancelling or closing the dialog leaves Selected false. A row without ID text also counts as
    // no pick.
    if (!list.Selected() || list.SelectedID().isEmpty())
        return std::nullopt;
    return list.picked();
}

} // namespace lumo::client
