/*
 * Runs the add-or-change dialogs of one row in a data-module dataset. RoomEditDialog owns the
 * flow, and subclasses supply the editors through loadEditors, checkEditors and storeEditors. On
 * first show the dialog opens the dataset and then either starts a new row or loads the current
 * one. A save checks the editors, writes them into the row, posts it and applies the change to the
 * server. Cancelling drops both unposted edits and posted-but-unapplied changes. TfrmHouseEdit
 * edits a room type's name, and TfrmHouseTableEdit edits a table, picking its room from a list
 * read once when the dialog is built.
 */
#include "client/frontdesk/tables/ui/house_edit.h"

#include "client/frontdesk/tables/store/room_setup.h"
#include "client/frontdesk/tables/store/table_state.h"
#include "client/frontdesk/tables/store/tables_data.h"
#include "client/session/data_helpers.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// A null field shows "0" rather than an empty box. Other values use QString::number's default
// format, so 12.5 shows as "12.5".
QString numberText(const Field& field)
{
    return field.IsNull() ? QStringLiteral("0") : QString::number(field.AsFloat());
}

// An empty number box stores 0.
double numberOf(const QLineEdit* edit)
{
    // Whitespace-only text also counts as empty, so "  " stores 0 without going through
    // TextToFloat.
    return edit->text().trimmed().isEmpty() ? 0 : TextToFloat(edit->text());
}

// Returns false so a check can stop the save in one statement with `return missing(...)`. Focus
// moves to the offending editor so the user can type straight away.
bool missing(QWidget* parent, QWidget* editor, const QString& label)
{
    MessageBox::warning(parent, QStringLiteral("录入错误"), QStringLiteral("'%1'未录入, 请继续录入!").arg(label));
    editor->setFocus();
    return false;
}

} // namespace

// Builds one tab page whose QFormLayout the subclasses fill through form(), with the buttons
// stacked on the right.
RoomEditDialog::RoomEditDialog(TData& dataModule, ClientDataSet& dataSet, QWidget* parent)
    : TFrmRoot(parent)
    , m_data(dataModule)
    , m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmBaseEdit"));
    resize(496, 204);
    auto* layout = new QHBoxLayout(this);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("RzPageClient"));
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("TabSheet_JBXX"));
    m_form = new QFormLayout(page);
    pages->addTab(page, QStringLiteral("基本信息"));
    layout->addWidget(pages, 1);

    auto* buttons = new QVBoxLayout;
    m_insert = new QPushButton(QStringLiteral("新增(&A)"), this);
    m_insert->setObjectName(QStringLiteral("btnInsert_New"));
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOk_New"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel_New"));
    for (QPushButton* button : {m_insert, ok, cancel})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The dialog closes only when save succeeded. OkPressed is set before accept() so the caller
    // sees it once exec returns.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save()) {
            OkPressed = true;
            accept();
        }
    });
    // On success the dialog stays open on a fresh row. On failure the current row stays in the
    // editors for correction.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        if (save())
            startRow();
    });
    connect(cancel, &QPushButton::clicked, this, &RoomEditDialog::reject);
}

// "I" inserts and "A" appends. Any other EditMode, including an empty one, changes the current
// row.
bool RoomEditDialog::adding() const
{
    return EditMode == QLatin1String("I") || EditMode == QLatin1String("A");
}

// The m_started guard makes the setup run on the first show only, so hiding and showing the dialog
// again does not start a second new row. An empty dataset turns a change into an add, because
// there is no row to load.
void RoomEditDialog::showEvent(QShowEvent* event)
{
    TFrmRoot::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    setWindowTitle(!EditCaption.isEmpty()
                       ? EditCaption
                       : (adding() ? QStringLiteral("基础资料增加") : QStringLiteral("基础资料修改")));
    // 新增 makes sense only while adding, because in change mode it would start a new row after
    // editing an existing one.
    m_insert->setVisible(adding());
    if (!m_dataSet.Active())
        m_dataSet.Open();
    if (adding() || m_dataSet.IsEmpty())
        startRow();
    else
        loadEditors();
}

void RoomEditDialog::startRow()
{
    // Only "A" appends. Every other mode inserts, including a change on an empty dataset that was
    // routed here by showEvent.
    EditMode == QLatin1String("A") ? m_dataSet.Append() : m_dataSet.Insert();
    // newRecord runs before loadEditors so the editors show the drawn ID and the row's defaults.
    newRecord();
    loadEditors();
}

void RoomEditDialog::newRecord()
{
    // The ID is drawn through the data module. When the dataset has a BH field, BH is derived from
    // that ID with PadNumber at width 4.
    m_data.SetID(m_dataSet);
    if (const Field bh = m_dataSet.FindField(QStringLiteral("BH")); bh.isValid())
        bh.SetAsString(PadNumber(4, m_dataSet.FieldByName(QStringLiteral("ID")).AsInteger()));
}

// The order of steps is fixed. Editors are checked before anything is written, then the row is put
// in edit state, filled, posted locally and sent to the server. A positive ApplyUpdates(0) result
// stops the save.
bool RoomEditDialog::save()
{
    if (!checkEditors())
        return false;
    // An existing row loaded for change is still in Browse state, and its fields can only be
    // written after Edit(). A new row is already in Insert state.
    if (m_dataSet.State() == DataSetState::Browse)
        m_dataSet.Edit();
    storeEditors();
    // The ID is read while the row is still current. It is reported as ResultID only after the
    // server accepted the change.
    const QString id = m_dataSet.FieldByName(QStringLiteral("ID")).AsString();
    m_dataSet.Post();
    // When nothing is pending there is no server round trip.
    if (m_dataSet.ChangeCount() > 0 && m_dataSet.ApplyUpdates(0) > 0)
        return false; // the reconcile prompt told why; the row stays pending
    ResultID = id;
    return true;
}

// Cancel drops an unposted edit. CancelUpdates then drops rows that were posted but whose
// ApplyUpdates failed. Together they leave the dataset with no pending changes when the dialog
// closes.
void RoomEditDialog::reject()
{
    if (m_dataSet.State() == DataSetState::Edit || m_dataSet.State() == DataSetState::Insert)
        m_dataSet.Cancel();
    if (m_dataSet.ChangeCount() > 0)
        m_dataSet.CancelUpdates();
    TFrmRoot::reject();
}

// Works on the rooms dataset of TablesData. The hidden m_id editor only mirrors the row's ID.
TfrmHouseEdit::TfrmHouseEdit(TData& dataModule, QWidget* parent)
    : RoomEditDialog(dataModule, TablesData(dataModule).rooms(), parent)
    , m_id(new QLineEdit(this))
    , m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmHouseEdit"));
    m_id->setObjectName(QStringLiteral("RzDBEdit_ID"));
    m_id->hide();
    m_name->setObjectName(QStringLiteral("RzDBEdit_MC"));
    m_name->setMaxLength(50);
    form()->addRow(QStringLiteral("房间类型："), m_name);
}

void TfrmHouseEdit::loadEditors()
{
    // The ID is mirrored into the hidden editor. Focus goes to the name, the only visible editor.
    m_id->setText(dataSet().FieldByName(QStringLiteral("ID")).AsString());
    m_name->setText(dataSet().FieldByName(QStringLiteral("MC")).AsString());
    m_name->setFocus();
}

// The name is the only required field, and a name of spaces alone counts as missing.
bool TfrmHouseEdit::checkEditors()
{
    if (m_name->text().trimmed().isEmpty())
        return missing(this, m_name, QStringLiteral("房间类型"));
    return true;
}

void TfrmHouseEdit::storeEditors()
{
    // Stored trimmed, matching what checkEditors tested.
    dataSet().FieldByName(QStringLiteral("MC")).SetAsString(m_name->text().trimmed());
}

// Works on the tables dataset of TablesData. The numeric boxes get validators, but they can still
// be left empty, which numberOf stores as 0.
TfrmHouseTableEdit::TfrmHouseTableEdit(TData& dataModule, QWidget* parent)
    : RoomEditDialog(dataModule, TablesData(dataModule).tables(), parent)
    , m_id(new QLineEdit(this))
    , m_room(new QComboBox(this))
    , m_bh(new QLineEdit(this))
    , m_lowAmount(new QLineEdit(this))
    , m_seats(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmHouseTableEdit"));
    m_id->setObjectName(QStringLiteral("RzDBEdit_ID"));
    m_id->hide();
    m_room->setObjectName(QStringLiteral("RzDBLookupComboBox_House"));
    m_bh->setObjectName(QStringLiteral("RzDBEdit_BH"));
    m_bh->setMaxLength(50);
    m_lowAmount->setObjectName(QStringLiteral("RzDBEdit_LowAmount"));
    // Accepts 0 to 1e9 with at most 2 decimals.
    m_lowAmount->setValidator(new QDoubleValidator(0, 1e9, 2, m_lowAmount));
    m_seats->setObjectName(QStringLiteral("RzDBEdit_SL"));
    // Accepts whole numbers 0 to 10000, so the truncation in storeEditors drops nothing typed
    // here.
    m_seats->setValidator(new QIntValidator(0, 10000, m_seats));
    form()->addRow(QStringLiteral("房间类型："), m_room);
    form()->addRow(QStringLiteral("餐台编号："), m_bh);
    form()->addRow(QStringLiteral("最低消费："), m_lowAmount);
    form()->addRow(QStringLiteral("座 位 数："), m_seats);

    // The room list is read once, at construction, through the shared scratch dataset. Each item
    // shows MC and carries ID as its data, so loadEditors can find a row's HouseID with findData.
    // Rooms added later appear only in a dialog built after them.
    ClientDataSet& tmp = TablesData(dataModule).scratch();
    OpenSQL(tmp, QStringLiteral("select ID, MC from CY_House order by ID"), true);
    for (int row = 0; row < tmp.rowCount(); ++row) {
        m_room->addItem(tmp.data(tmp.index(row, 1), Qt::UserRole).toString(),
                        tmp.data(tmp.index(row, 0), Qt::UserRole));
    }
    // Closed so other users of the scratch dataset can reopen it on their own statement.
    tmp.Close();
}

void TfrmHouseTableEdit::newRecord()
{
    RoomEditDialog::newRecord();
    // A new table starts with the free status.
    dataSet().FieldByName(QStringLiteral("Status")).SetAsString(tables::TableFree);
}

void TfrmHouseTableEdit::loadEditors()
{
    ClientDataSet& ds = dataSet();
    m_id->setText(ds.FieldByName(QStringLiteral("ID")).AsString());
    const Field house = ds.FieldByName(QStringLiteral("HouseID"));
    // A null HouseID leaves the combo on no item, which checkEditors then rejects.
    m_room->setCurrentIndex(house.IsNull() ? -1 : m_room->findData(house.AsInteger()));
    m_bh->setText(ds.FieldByName(QStringLiteral("BH")).AsString());
    m_lowAmount->setText(numberText(ds.FieldByName(QStringLiteral("LowAmount"))));
    m_seats->setText(numberText(ds.FieldByName(QStringLiteral("SL"))));
    m_room->setFocus();
}

// Checks run in order: a room must be chosen, the number must not be blank, and then RoomSetup is
// asked on the data module's connection with the number and this row's ID. A true answer stops the
// save.
bool TfrmHouseTableEdit::checkEditors()
{
    if (m_room->currentIndex() < 0) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("房间类型不能为空！"));
        m_room->setFocus();
        return false;
    }
    const QString bh = m_bh->text().trimmed();
    if (bh.isEmpty())
        return missing(this, m_bh, QStringLiteral("餐台编号"));
    RoomSetup setup(dataModule().cn());
    if (setup.tableCodeTaken(bh, dataSet().FieldByName(QStringLiteral("ID")).AsInteger())) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("【餐台编号】不能重复，请重新输入！"));
        m_bh->setFocus();
        return false;
    }
    return true;
}

void TfrmHouseTableEdit::storeEditors()
{
    ClientDataSet& ds = dataSet();
    // checkEditors guarantees a current item, so currentData holds a room ID here.
    ds.FieldByName(QStringLiteral("HouseID")).SetAsInteger(m_room->currentData().toLongLong());
    // housemc is filled only when the dataset has that field. It keeps the shown room name in step
    // with the new HouseID without re-reading the row.
    if (const Field room = ds.FindField(QStringLiteral("housemc")); room.isValid())
        room.SetAsString(m_room->currentText());
    ds.FieldByName(QStringLiteral("BH")).SetAsString(m_bh->text().trimmed());
    ds.FieldByName(QStringLiteral("LowAmount")).SetAsFloat(numberOf(m_lowAmount));
    // The value passes through numberOf, so an empty box stores 0 and "12" stores 12.
    ds.FieldByName(QStringLiteral("SL")).SetAsInteger(static_cast<qint64>(numberOf(m_seats)));
}

} // namespace lumo::client
