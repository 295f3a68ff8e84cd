/*
 * Runs the bill-opening dialog: a header for the bill (guests, waiter, note) and two lists of
 * tables, the free or reserved ones and the ones chosen for the bill. The constructor first opens
 * both lists from shared datasets and then loads the header, which also decides whether the bill
 * is new and, when no number was given, numbers it. addTable and removeTable move a single row
 * between the two datasets. save gathers everything into a BillOpening, checks the guest count,
 * calls openBill, and, when the box is ticked, opens the ordering dialog before reporting success.
 */
#include "client/frontdesk/tables/ui/frm_cust_kd.h"

#include "client/frontdesk/tables/store/tables_data.h"
#include "client/frontdesk/tables/store/typed_numbers.h"
#include "client/ui/modal_runner.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/ui/frm_cust_xf.h"
#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace lumo::client {

namespace {

// %1 receives the filter; rows are joined to their room for housemc and sorted by room id, then by
// table number.
const QString kTablesSql = QStringLiteral("select a.*,b.mc as housemc from CY_HouseTable a inner join CY_House b on "
                                          "a.HouseID=b.id where %1 order by b.id,a.bh ");

QLabel* blueLabel(QWidget* parent, const char* name, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Only the bold flag differs; the colour is the same for all three header values.
    label->setStyleSheet(bold ? QStringLiteral("color: blue; font-weight: bold") : QStringLiteral("color: blue"));
    return label;
}

// Copies only the room and table columns of the current row of `from` into a new row of `to`, then
// deletes that row from `from`. The values are read before Append, while the source cursor is
// still on the row to move.
void moveRow(ClientDataSet& from, ClientDataSet& to)
{
    const QString room = from.FieldByName(QStringLiteral("housemc")).AsString();
    const QString table = from.FieldByName(QStringLiteral("bh")).AsString();
    to.Append();
    to.FieldByName(QStringLiteral("housemc")).SetAsString(room);
    to.FieldByName(QStringLiteral("bh")).SetAsString(table);
    to.Post();
    from.Delete();
}

} // namespace

// Both list datasets are references into TablesData, so this dialog shares them and closes them in
// its destructor.
TFrmCustKD::TFrmCustKD(TData& dataModule, const QString& mainTable, const QString& billNo, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
    , m_mainTable(mainTable)
    , m_billNo(billNo)
    , m_available(TablesData(dataModule).freeTables())
    , m_chosen(TablesData(dataModule).chosenTables())
{
    setObjectName(QStringLiteral("TFrmCustKD"));
    setWindowTitle(QStringLiteral("顾客开单"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(590, 475);

    m_tableLabel = blueLabel(this, "Label_zt", true);
    m_lowAmountLabel = blueLabel(this, "Label_zdxf", false);
    m_seatsLabel = blueLabel(this, "Label_zws", false);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("主单餐台："), this));
    top->addWidget(m_tableLabel);
    top->addWidget(new QLabel(QStringLiteral("最低消费："), this));
    top->addWidget(m_lowAmountLabel);
    top->addWidget(new QLabel(QStringLiteral("座位数："), this));
    top->addWidget(m_seatsLabel);
    top->addStretch();

    m_guests = new QLineEdit(this);
    m_guests->setObjectName(QStringLiteral("DBEdit_BKSL"));
    // The validator only limits typing to 0–9999; save still checks the value through guestCount.
    m_guests->setValidator(new QIntValidator(0, 9999, m_guests));
    m_waiter = new QLineEdit(this);
    m_waiter->setObjectName(QStringLiteral("DBEdit_ServerName"));
    m_waiter->setMaxLength(tables::BillTextLength);
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("DBEdit_BZ"));
    m_note->setMaxLength(tables::BillTextLength);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("顾客数量："), this), 0, 0);
    fields->addWidget(m_guests, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("服务生："), this), 0, 2);
    fields->addWidget(m_waiter, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    fields->addWidget(m_note, 1, 1, 1, 3);
    m_orderNext = new QCheckBox(QStringLiteral("开单后立即增加消费"), this);
    m_orderNext->setObjectName(QStringLiteral("RzCheckBox1"));
    // Ticked by default, so a successful save goes straight on to ordering unless it is unticked.
    m_orderNext->setChecked(true);

    m_availableGrid = makeGrid(this, "DBGridEh1");
    m_chosenGrid = makeGrid(this, "DBGridEh2");
    auto* availableBox = new QGroupBox(QStringLiteral("可选房台"), this);
    (new QVBoxLayout(availableBox))->addWidget(m_availableGrid);
    auto* chosenBox = new QGroupBox(QStringLiteral("已选台号"), this);
    (new QVBoxLayout(chosenBox))->addWidget(m_chosenGrid);
    auto* add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QStringLiteral("RzBitBtn_Add"));
    auto* remove = new QPushButton(QStringLiteral("移出"), this);
    remove->setObjectName(QStringLiteral("RzBitBtn_Delete"));
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(availableBox, 1);
    lists->addLayout(middle);
    lists->addWidget(chosenBox, 1);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("RzBitBtnSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_orderNext);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // Enter walks the fields to "确定" (the grids keep Enter); Tab then reaches the tables in the
    // order they stand.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{m_note, m_orderNext},
                            {m_orderNext, ok},
                            {ok, cancel},
                            {cancel, m_availableGrid},
                            {m_availableGrid, add},
                            {add, remove},
                            {remove, m_chosenGrid}})
        setTabOrder(from, to);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &TFrmCustKD::addTable);
    connect(remove, &QPushButton::clicked, this, &TFrmCustKD::removeTable);
    // A double click moves the current row, the same as the buttons.
    connect(m_availableGrid, &QTableView::doubleClicked, this, &TFrmCustKD::addTable);
    connect(m_chosenGrid, &QTableView::doubleClicked, this, &TFrmCustKD::removeTable);
    // The dialog closes only after save succeeds, which includes any ordering dialog it opened.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Lists first, then the header; loadHeader may set m_billNo, so billNo() is valid once
    // construction ends.
    loadLists();
    loadHeader();
}

TFrmCustKD::~TFrmCustKD()
{
    // Grids are detached before the shared datasets are closed.
    m_availableGrid->setModel(nullptr);
    m_chosenGrid->setModel(nullptr);
    m_available.Close();
    m_chosen.Close();
}

void TFrmCustKD::loadLists()
{
    // Offers only free or reserved tables, and never the main table, which is already in the
    // chosen list.
    openInto(m_available, kTablesSql.arg(QStringLiteral("a.status in (?, ?) and a.bh <> ?")),
             {tables::TableFree, tables::TableReserved, m_mainTable});
    // The chosen list starts with the main table alone.
    openInto(m_chosen, kTablesSql.arg(QStringLiteral("a.bh = ?")), {m_mainTable});
    for (QTableView* grid : {m_availableGrid, m_chosenGrid}) {
        ClientDataSet& ds = grid == m_availableGrid ? m_available : m_chosen;
        // The model and cursor link are set only once, so a second load does not connect the grid
        // again.
        if (!grid->model()) {
            grid->setModel(&ds);
            followCursor(grid, ds);
        }
        showOnly(grid, ds, {{"housemc", "房间"}, {"bh", "餐台号"}});
        // Two short columns share the list's width rather than scroll sideways.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
}

void TFrmCustKD::loadHeader()
{
    ClientDataSet& tmp = TablesData(m_data).scratch();
    openInto(tmp, QStringLiteral("select * from CY_HouseTable where BH = ?"), {m_mainTable});
    // For an unknown main table the header labels stay empty.
    if (!tmp.IsEmpty()) {
        m_tableLabel->setText(tmp.FieldByName(QStringLiteral("BH")).AsString());
        m_lowAmountLabel->setText(tmp.FieldByName(QStringLiteral("LowAmount")).AsString());
        m_seatsLabel->setText(tmp.FieldByName(QStringLiteral("SL")).AsString());
    }
    tmp.Close();
    // With a given number, the bill counts as new only if no header row exists for it; with an
    // empty number, m_newBill keeps its default true.
    if (!m_billNo.isEmpty()) {
        openInto(tmp, QStringLiteral("select * from CY_KDZB where DJBH = ?"), {m_billNo});
        m_newBill = tmp.IsEmpty();
        if (!m_newBill) {
            m_guests->setText(tmp.FieldByName(QStringLiteral("BKSL")).AsString());
            m_waiter->setText(tmp.FieldByName(QStringLiteral("ServerName")).AsString());
            m_note->setText(tmp.FieldByName(QStringLiteral("BZ")).AsString());
        }
        tmp.Close();
    }
    // A new bill gets the server's time as its opening time. For example, an empty billNo yields
    // newBill true, openedAt from the server, and a number from newBillNumber based on that time;
    // a given but unknown number keeps that number.
    if (m_newBill) {
        m_openedAt = m_data.GetServerDateTime();
        if (m_billNo.isEmpty())
            m_billNo = newBillNumber(m_data.cn(), m_openedAt);
    }
}

QStringList TFrmCustKD::selectedTables() const
{
    QStringList tables;
    // Reads the bh column of every row through the model, so the order matches the chosen grid.
    for (int row = 0; row < m_chosen.rowCount(); ++row)
        tables.append(m_chosen.index(row, m_chosen.FieldIndex(QStringLiteral("bh"))).data().toString());
    return tables;
}

void TFrmCustKD::addTable()
{
    if (!m_available.Active() || m_available.IsEmpty())
        return; // nothing left to add
    // Moves the current row of the available grid.
    moveRow(m_available, m_chosen);
}

void TFrmCustKD::removeTable()
{
    if (!m_chosen.Active() || m_chosen.IsEmpty())
        return;
    // The main table must always stay on the bill, so it cannot be moved back.
    if (m_chosen.FieldByName(QStringLiteral("bh")).AsString() == m_mainTable) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("主餐台不能移出！"));
        return;
    }
    moveRow(m_chosen, m_available);
}

bool TFrmCustKD::save()
{
    BillOpening opening;
    opening.billNo = m_billNo;
    opening.newBill = m_newBill;
    opening.openedAt = m_openedAt;
    opening.mainTable = m_mainTable;
    opening.tables = selectedTables();
    // guestCount returns either a value or a refusal text; a refusal puts focus back on the guest
    // field.
    const TypedNumber guests = guestCount(m_guests->text());
    if (!guests.refusal.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("录入错误"), guests.refusal);
        m_guests->setFocus();
        return false;
    }
    opening.guests = guests.value;
    opening.waiter = m_waiter->text();
    opening.note = m_note->text();
    opening.operatorName = settings().CurrentUserName;
    try {
        // Writes the header and the chosen tables in one call; any exception leaves the dialog
        // open.
        openBill(m_data.cn(), opening);
    } catch (const BatchRefused&) {
        // A refused batch means a chosen table was taken meanwhile, so a fixed message is shown
        // instead of the error text.
        MessageBox::warning(this, QStringLiteral("提示"), tableTakenMessage());
        return false;
    } catch (const std::exception& e) {
        MessageBox::warning(this, QStringLiteral("提示"),
                            QStringLiteral("保存失败！") + QLatin1Char('\n') + QString::fromStdString(e.what()));
        return false;
    }
    if (m_orderNext->isChecked()) {
        // Ordering opens on the main table and the bill just stored, and runs to completion before
        // save returns true.
        TFrmCustXF ordering(m_data, m_mainTable, m_billNo, this);
        ModalRunner::exec(ordering);
    }
    return true;
}

} // namespace lumo::client
