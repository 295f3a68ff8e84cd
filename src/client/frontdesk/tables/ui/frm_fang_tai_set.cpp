/*
 * Maintains rooms and tables: the left grid lists rooms, the right grid lists tables together with
 * the name of their room. Both datasets come from TablesData and are first opened when the dialog
 * is first shown; a click on a room reopens the tables filtered to that room, and a click on a
 * table moves the tables dataset's cursor to that row. Six buttons share three handlers, which
 * choose room or table by the object name of the clicked button. Adding and editing go through
 * TfrmHouseEdit or TfrmHouseTableEdit, deleting through RoomSetup, and afterwards the affected
 * lists are read again.
 */
#include "client/frontdesk/tables/ui/frm_fang_tai_set.h"

#include "client/frontdesk/tables/store/tables_data.h"
#include "client/ui/modal_runner.h"

#include "client/frontdesk/tables/store/field_columns_model.h"
#include "client/frontdesk/tables/store/room_setup.h"
#include "client/frontdesk/tables/ui/house_edit.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/guarded_call.h"
#include "client/ui/message_box.h"
#include "client/ui/row_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// One grey serves both the room grid's background and the room column of the table grid.
const QColor kReadOnlyGrey(240, 240, 240);

// Paints every cell of the column it is set on with the grey background, keeping the rest of the
// default styling.
class GreyColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = kReadOnlyGrey;
    }
};

// The inner join adds the room's name as housemc and lists only tables whose HouseID matches a
// room.
const QString kTables =
    QStringLiteral("select a.*, b.mc as housemc from CY_HouseTable a inner join CY_House b on a.HouseID = b.id");

// Replaces the query and its parameters and reopens the dataset from the start.
void reopen(ClientDataSet& ds, const QString& sql, const QVariantList& params = {})
{
    ds.Close();
    ds.SetCommandText(sql);
    ds.SetParams(params);
    ds.Open();
    // Room and table lists are short; an unfinished server cursor would also leave later
    // reads of this session on an older snapshot.
    ds.FetchAll();
}

QTableView* readOnlyGrid(const char* name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    setUpRowList(grid);
    // Rows are 20 pixels high in both grids.
    grid->verticalHeader()->setDefaultSectionSize(20);
    return grid;
}

} // namespace

TFrmFangTaiSet::TFrmFangTaiSet(TData& dataModule, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("FrmFangTaiSet"));
    setWindowTitle(QStringLiteral("房台设置"));
    resize(760, 460);

    auto* outer = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("RzPageControl1"));
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(page, QStringLiteral("房间台位设置"));
    outer->addWidget(pages);
    auto* layout = new QHBoxLayout(page);

    m_rooms = readOnlyGrid("DBGrid1", page);
    // FieldColumnsModel shows only the listed fields, each under the caption paired with it.
    m_roomColumns =
        new FieldColumnsModel(TablesData(m_data).rooms(), {{QStringLiteral("MC"), QStringLiteral("房间类型")}}, this);
    m_rooms->setModel(m_roomColumns);
    m_rooms->horizontalHeader()->setStretchLastSection(true);
    m_rooms->setFixedWidth(180);
    layout->addWidget(m_rooms);

    m_tables = readOnlyGrid("DBGridEh1", page);
    m_tableColumns = new FieldColumnsModel(TablesData(m_data).tables(),
                                           {
                                               {QStringLiteral("housemc"), QStringLiteral("房间类型")},
                                               {QStringLiteral("BH"), QStringLiteral("餐桌编号")},
                                               {QStringLiteral("Status"), QStringLiteral("状态")},
                                               {QStringLiteral("LowAmount"), QStringLiteral("最低消费")},
                                               {QStringLiteral("SL"), QStringLiteral("容纳人数")},
                                           },
                                           this);
    m_tables->setModel(m_tableColumns);
    layout->addWidget(m_tables, 1);
    // The room columns are for reading only: shown grey; the tables' own columns stay white.
    QPalette grey = m_rooms->palette();
    grey.setColor(QPalette::Base, kReadOnlyGrey);
    m_rooms->setPalette(grey);
    // Column 0 is housemc, the first field in the table model's list.
    m_tables->setItemDelegateForColumn(0, new GreyColumnDelegate(m_tables));

    auto* buttons = new QVBoxLayout;
    // Each button names the handler it calls; the three handlers serve both room and table buttons
    // and tell them apart by the name passed in.
    const struct {
        const char* name;
        const char* caption;
        void (TFrmFangTaiSet::*handler)(const QString&);
    } specs[] = {
        {"btnInsert", "添加房间类型", &TFrmFangTaiSet::btnInsertClick},
        {"btnEdit", "修改房间类型", &TFrmFangTaiSet::btnEditClick},
        {"btnDelete", "删除房间类型", &TFrmFangTaiSet::btnDeleteClick},
        {"btnInsert1", "添加餐桌", &TFrmFangTaiSet::btnInsertClick},
        {"btnEdit1", "修改餐桌", &TFrmFangTaiSet::btnEditClick},
        {"btnDelete1", "删除餐桌", &TFrmFangTaiSet::btnDeleteClick},
    };
    for (const auto& spec : specs) {
        auto* button = new QPushButton(QString::fromUtf8(spec.caption), page);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setAutoDefault(false);
        // The name and handler are copied into the lambda, so each connection keeps its own after
        // the loop moves on.
        const QString name = button->objectName();
        const auto handler = spec.handler;
        connect(button, &QPushButton::clicked, this,
                [this, name, handler] { guarded(this, [&] { (this->*handler)(name); }); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_rooms, &QTableView::clicked, this,
            [this](const QModelIndex& index) { guarded(this, [&] { showTablesOfRoom(index.row()); }); });
    // Grid rows count from 0 and RecNo from 1, so row 0 selects record 1.
    connect(m_tables, &QTableView::clicked, this,
            [this](const QModelIndex& index) { TablesData(m_data).tables().SetRecNo(index.row() + 1); });
}

void TFrmFangTaiSet::showEvent(QShowEvent* event)
{
    TFrmRoot::showEvent(event);
    // The flag is set before opening, so a failed open is not tried again on a later show.
    if (!m_opened) {
        m_opened = true;
        guarded(this, [this] { openDataSets(); });
    }
}

void TFrmFangTaiSet::openDataSets()
{
    reopen(TablesData(m_data).rooms(), QStringLiteral("select * from CY_House order by ID"));
    reopen(TablesData(m_data).tables(), kTables);
}

void TFrmFangTaiSet::showTablesOfRoom(int row)
{
    ClientDataSet& rooms = TablesData(m_data).rooms();
    rooms.SetRecNo(row + 1);
    // Only tables of the clicked room are read, ordered by number; clicking row 2 moves the rooms
    // cursor to record 3 and filters by that room's ID.
    reopen(TablesData(m_data).tables(), kTables + QStringLiteral(" where a.HouseID = ? order by a.BH"),
           {rooms.FieldByName(QStringLiteral("ID")).AsInteger()});
}

void TFrmFangTaiSet::reopenTables()
{
    // Close and Open reuse the last command and parameters, so a room filter chosen earlier stays
    // in force.
    ClientDataSet& tables = TablesData(m_data).tables();
    tables.Close();
    tables.Open();
    tables.FetchAll();
}

void TFrmFangTaiSet::btnInsertClick(const QString& button)
{
    button == QLatin1String("btnInsert") ? editRoom(QStringLiteral("I")) : editTable(QStringLiteral("I"));
}

void TFrmFangTaiSet::btnEditClick(const QString& button)
{
    button == QLatin1String("btnEdit") ? editRoom(QString()) : editTable(QString());
}

void TFrmFangTaiSet::btnDeleteClick(const QString& button)
{
    button == QLatin1String("btnDelete") ? deleteRoom() : deleteTable();
}

void TFrmFangTaiSet::editRoom(const QString& mode)
{
    ClientDataSet& rooms = TablesData(m_data).rooms();
    if (mode.isEmpty() && (!rooms.Active() || rooms.IsEmpty()))
        return;
    TfrmHouseEdit dialog(m_data, this);
    dialog.EditCaption = QStringLiteral("房间类型");
    dialog.EditMode = mode;
    ModalRunner::exec(dialog);
}

void TFrmFangTaiSet::editTable(const QString& mode)
{
    ClientDataSet& tables = TablesData(m_data).tables();
    if (mode.isEmpty() && (!tables.Active() || tables.IsEmpty()))
        return;
    TfrmHouseTableEdit dialog(m_data, this);
    dialog.EditCaption = QStringLiteral("餐台信息");
    dialog.EditMode = mode;
    ModalRunner::exec(dialog);
    // The tables are read again whatever the dialog's result.
    reopenTables();
}

void TFrmFangTaiSet::deleteRoom()
{
    ClientDataSet& rooms = TablesData(m_data).rooms();
    if (!rooms.Active() || rooms.IsEmpty())
        return;
    // No is the default, and the question warns that the room's tables are deleted with it.
    if (MessageBox::question(this, QStringLiteral("资料删除"),
                             QStringLiteral("删除房间类型连同该类型的所有餐台全部删除！是否继续?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    RoomSetup setup(m_data.cn());
    const RoomSetup::DeleteResult result = setup.deleteRoom(rooms.FieldByName(QStringLiteral("ID")).AsInteger());
    // Any outcome other than Deleted shows the text RoomSetup gives for it; the second argument is
    // true for a room and false for a table.
    if (result.outcome != RoomSetup::Outcome::Deleted)
        MessageBox::warning(this, QStringLiteral("资料删除"), RoomSetup::refusalText(result, true));
    // Both lists are read again, the tables now without a room filter.
    openDataSets();
}

void TFrmFangTaiSet::deleteTable()
{
    ClientDataSet& tables = TablesData(m_data).tables();
    if (!tables.Active() || tables.IsEmpty())
        return;
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要删除此项资料吗?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    RoomSetup setup(m_data.cn());
    const RoomSetup::DeleteResult result = setup.deleteTable(tables.FieldByName(QStringLiteral("ID")).AsInteger());
    if (result.outcome != RoomSetup::Outcome::Deleted)
        MessageBox::warning(this, QStringLiteral("资料删除"), RoomSetup::refusalText(result, false));
    reopenTables();
}

void TFrmFangTaiSet::done(int result)
{
    // The notice appears on every close, whether anything was changed or not.
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("修改设置后，请关闭软件重新登录！"));
    TFrmRoot::done(result);
}

} // namespace lumo::client
