/*
 * Lists the open reservations and edits one. The list form loads its rows with reservationListSql,
 * then shows and orders the columns named in kColumns; cancelling runs cancelReservation on the
 * row's ID and reloads. The edit dialog reloads its rooms on each show and refills the table list
 * with the room's free tables each time it opens. On OK it copies the controls into the dataset,
 * sends a Reservation to saveReservation, and only then posts the row with the returned ID. Both
 * paths hand the freed and reserved tables to announce, which emits them through TableEvents.
 */
#include "client/frontdesk/tables/ui/frm_yd.h"

#include "client/frontdesk/tables/store/reservations.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/ui/table_events.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimeEdit>

namespace lumo::client {

namespace {

// One list column: the dataset field, its header caption, and whether it is shown; a column not
// shown still takes its place in the order.
struct Column {
    const char* field;
    const char* caption;
    bool shown;
};

// The order here is the visual order in the grid; F_YDDate keeps its slot but stays hidden.
constexpr Column kColumns[] = {
    {"F_Name", "宾客姓名", true},   {"F_Phone", "联系电话", true},     {"F_YDDate", "预订日期", false},
    {"F_YDTime", "预订时间", true}, {"F_HouseName", "房间名称", true}, {"F_HouseTableName", "餐桌名称", true},
    {"F_DDTime", "预抵时间", true},
};

// The table list is filled as it opens, so it offers the tables free at that moment.
class TableCombo : public QComboBox {
public:
    TableCombo(QWidget* parent, std::function<bool()> beforeOpening)
        : QComboBox(parent)
        , m_beforeOpening(std::move(beforeOpening))
    {
    }
    void showPopup() override
    {
        if (m_beforeOpening())
            QComboBox::showPopup();
    }

private:
    std::function<bool()> m_beforeOpening;
};

// Returns a row of date and time edits of equal stretch, handing both back through the references.
// For example, name "YD" gives "RzDateEdit_YD" and "RzTimeEdit_YD".
QWidget* dateTimeRow(QWidget* parent, QDateEdit*& date, QTimeEdit*& time, const char* name)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    date = new QDateEdit(row);
    date->setObjectName(QStringLiteral("RzDateEdit_") + QLatin1String(name));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    time = new QTimeEdit(row);
    time->setObjectName(QStringLiteral("RzTimeEdit_") + QLatin1String(name));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    layout->addWidget(date, 1);
    layout->addWidget(time, 1);
    return row;
}

// Emits every freed table before any reserved one.
void announce(const ReservationOutcome& outcome)
{
    for (qint64 id : outcome.freedTables)
        emit TableEvents::instance().tableReleased(id);
    for (qint64 id : outcome.reservedTables)
        emit TableEvents::instance().tableReserved(id);
}

} // namespace

TfrmYD::TfrmYD(TData& dataModule, QWidget* parent)
    : TfrmComLbzl(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmYD"));
    setWindowTitle(QStringLiteral("预定管理"));
    TableName = QStringLiteral("CY_YD");
    setGridDataSet(&dataModule.dataSet(QStringLiteral("CY_YD")));
    aNew->setIconText(QStringLiteral("宾客预定"));
    aDel->setIconText(QStringLiteral("取消预定"));
}

void TfrmYD::FormShow()
{
    // The delete action and button are made visible after the base setup, so this form's choice is
    // the last one applied.
    TfrmComJbzl::FormShow();
    aDel->setVisible(true);
    btnDel->setVisible(true);
    // Reservations have no drafts or audits to tell apart.
    TabStatus->hide();
}

void TfrmYD::OpenDataSet()
{
    ListDataSet->SetCommandText(reservationListSql());
    ListDataSet->SetParams(reservationListParams());
    // Columns are arranged after the open, when the fields of the new query are known.
    TfrmComJbzl::OpenDataSet();
    arrangeColumns();
}

void TfrmYD::arrangeColumns()
{
    ClientDataSet& list = *ListDataSet;
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Every column is hidden first, so a field not named in kColumns stays out of sight.
    for (int i = 0; i < list.FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, true);
    int position = 0;
    for (const Column& column : kColumns) {
        const int index = list.FieldIndex(QLatin1String(column.field));
        if (index < 0)
            continue;
        list.FieldDefAt(index).displayLabel = QString::fromUtf8(column.caption);
        DBGrid1->setColumnHidden(index, !column.shown);
        // Found fields take visual slots 0, 1, 2 … in kColumns order: F_Name 0, F_Phone 1,
        // F_YDDate 2 (hidden), F_YDTime 3. A field missing from the dataset takes no slot.
        header->moveSection(header->visualIndex(index), position++);
    }
    // The labels were set on the field definitions directly, so the header is told that every
    // caption may have changed.
    emit list.headerDataChanged(Qt::Horizontal, 0, list.FieldCount() - 1);
}

void TfrmYD::LoadEditForm(const QString& mode)
{
    // A new dialog on each call, parented to this form and bound to the list's dataset.
    auto* dialog = new TfrmYDEdit(m_data, this);
    dialog->setDataSet(ListDataSet);
    dialog->EditCaption = QStringLiteral("预定信息");
    EditForm = dialog;
    TfrmComJbzl::LoadEditForm(mode);
}

void TfrmYD::aDelExecute()
{
    if (!ListDataSet || !ListDataSet->Active() || ListDataSet->IsEmpty()) {
        MessageBox::critical(this, QStringLiteral("资料删除"), QStringLiteral("请选择左边网格内一条记录！"));
        return;
    }
    const QString guest = ListDataSet->FieldByName(QStringLiteral("F_Name")).AsString();
    if (MessageBox::question(this, QStringLiteral("资料删除"), QStringLiteral("确定要取消【%1】的预定吗?").arg(guest),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        // Cancels by the row's ID; the tables it freed or reserved reach the board through
        // announce.
        announce(cancelReservation(m_data.cn(), ListDataSet->FieldByName(QStringLiteral("ID")).AsInteger()));
    } catch (const BatchRefused& refused) {
        // A refusal only shows its reason; any other exception leaves the method before the
        // reload.
        MessageBox::warning(this, QStringLiteral("提示"), reservationRefusalMessage(refused.reason()));
    }
    // Reloads whether or not the cancel was refused, so the list matches the server.
    OpenDataSet();
}

TfrmYDEdit::TfrmYDEdit(TData& dataModule, QWidget* parent)
    : TfrmComEdit(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmYDEdit"));
    setWindowTitle(QStringLiteral("预定信息"));
    // RzDBEdit_ID, from the base, serves as the guest name field here and is bound to F_Name.
    RzDBEdit_ID->show();
    RzDBEdit_ID->setMaxLength(tables::BillTextLength);
    addRow(QStringLiteral("宾客姓名："), RzDBEdit_ID);
    bind(RzDBEdit_ID, QStringLiteral("F_Name"));
    RzDBEdit_Phone = new QLineEdit(TabSheet_JBXX);
    RzDBEdit_Phone->setObjectName(QStringLiteral("RzDBEdit_Phone"));
    RzDBEdit_Phone->setMaxLength(tables::BillTextLength);
    addRow(QStringLiteral("联系电话："), RzDBEdit_Phone);
    bind(RzDBEdit_Phone, QStringLiteral("F_Phone"));
    RzDBEdit_JE = new QLineEdit(TabSheet_JBXX);
    RzDBEdit_JE->setObjectName(QStringLiteral("RzDBEdit_JE"));
    addRow(QStringLiteral("顾客押金："), RzDBEdit_JE);
    bind(RzDBEdit_JE, QStringLiteral("F_JE"));
    // The date and time edits are not bound: showTimes fills them and writeTimes writes them back.
    addRow(QStringLiteral("预订时间："), dateTimeRow(TabSheet_JBXX, RzDateEdit_YD, RzTimeEdit_YD, "YD"));
    addRow(QStringLiteral("预抵时间："), dateTimeRow(TabSheet_JBXX, RzDateEdit_DD, RzTimeEdit_DD, "DD"));
    RzComboBox_House = new QComboBox(TabSheet_JBXX);
    RzComboBox_House->setObjectName(QStringLiteral("RzComboBox_House"));
    RzComboBox_House->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addRow(QStringLiteral("预定房间："), RzComboBox_House);
    // The callback refuses to open the list until a room is chosen, then refills it with that
    // room's free tables.
    RzComboBox_Table = new TableCombo(TabSheet_JBXX, [this] {
        if (RzComboBox_House->currentText().isEmpty()) {
            MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先选择预订房间"));
            return false;
        }
        fillTables();
        return true;
    });
    RzComboBox_Table->setObjectName(QStringLiteral("RzComboBox_Table"));
    RzComboBox_Table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    RzComboBox_Table->setEditable(true);
    RzComboBox_Table->lineEdit()->setMaxLength(tables::BillTextLength);
    addRow(QStringLiteral("预定餐桌："), RzComboBox_Table);
    RzDBMemo_BZ = new QPlainTextEdit(TabSheet_JBXX);
    RzDBMemo_BZ->setObjectName(QStringLiteral("RzDBMemo_BZ"));
    RzDBMemo_BZ->setMaximumHeight(70);
    RzDBMemo_BZ->setTabChangesFocus(true);
    addRow(QStringLiteral("宾客留言："), RzDBMemo_BZ);
    for (QPushButton* button : {btnPrior_New, btnNext_New, btnInsert_New})
        button->setVisible(false);
    resize(520, 380);
}

void TfrmYDEdit::FormShow()
{
    RequiredFields = QStringLiteral("F_Name");
    TfrmComEdit::FormShow();
    btnInsert_New->hide();
    QStringList rooms;
    FillStringsFromSQL(rooms, reservationRoomsSql(), m_data.Tmp());
    RzComboBox_House->clear();
    RzComboBox_House->addItems(rooms);
    if (!EditDataSet || !EditDataSet->Active())
        return;
    // Only an edited reservation has a previous table, which goes to saveReservation; a new one
    // passes an empty text.
    m_previousTable = EditMode == QLatin1String("M")
                          ? EditDataSet->FieldByName(QStringLiteral("F_HouseTableName")).AsString()
                          : QString();
    // A room not in the list gives index -1, which leaves no room selected.
    RzComboBox_House->setCurrentIndex(
        RzComboBox_House->findText(EditDataSet->FieldByName(QStringLiteral("F_HouseName")).AsString()));
    // The table is set as text, not looked up, since the list is filled only when it opens.
    RzComboBox_Table->setEditText(EditDataSet->FieldByName(QStringLiteral("F_HouseTableName")).AsString());
    RzDBMemo_BZ->setPlainText(EditDataSet->FieldByName(QStringLiteral("F_BZ")).AsString());
    showTimes();
}

void TfrmYDEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    if (dataSet.State() != DataSetState::Insert)
        return;
    // Booked and arrival times both start at the server's time; the first ten characters of its
    // text are taken as the date.
    const QString now = m_data.GetServerDateTime();
    dataSet.FieldByName(QStringLiteral("F_YDDate")).SetAsString(now.left(10));
    dataSet.FieldByName(QStringLiteral("F_YDTime")).SetAsString(now);
    dataSet.FieldByName(QStringLiteral("F_DDDate")).SetAsString(now.left(10));
    dataSet.FieldByName(QStringLiteral("F_DDTime")).SetAsString(now);
    dataSet.FieldByName(QStringLiteral("S1")).SetAsString(tables::BookingWaiting);
}

void TfrmYDEdit::showTimes()
{
    const auto show = [this](const char* field, QDateEdit* date, QTimeEdit* time) {
        const QDateTime at = EditDataSet->FieldByName(QLatin1String(field)).AsDateTime();
        // A field without a valid value shows today at 00:00.
        date->setDate(at.isValid() ? at.date() : QDate::currentDate());
        time->setTime(at.isValid() ? at.time() : QTime(0, 0));
    };
    show("F_YDTime", RzDateEdit_YD, RzTimeEdit_YD);
    show("F_DDTime", RzDateEdit_DD, RzTimeEdit_DD);
}

void TfrmYDEdit::writeTimes()
{
    const auto write = [this](const char* dateField, const char* timeField, QDateEdit* date, QTimeEdit* time) {
        // The date field gets midnight of the chosen date, and the time field gets that date with
        // the chosen time; both take their date from the date edit.
        EditDataSet->FieldByName(QLatin1String(dateField)).SetValue(QDateTime(date->date(), QTime(0, 0)));
        EditDataSet->FieldByName(QLatin1String(timeField)).SetValue(QDateTime(date->date(), time->time()));
    };
    write("F_YDDate", "F_YDTime", RzDateEdit_YD, RzTimeEdit_YD);
    write("F_DDDate", "F_DDTime", RzDateEdit_DD, RzTimeEdit_DD);
}

void TfrmYDEdit::fillTables()
{
    // Saved and restored because clear() would also empty the text the user typed.
    const QString typed = RzComboBox_Table->currentText();
    QStringList free;
    FillStringsFromSQL(free, freeTablesOfRoomSql(), m_data.Tmp(), {tables::TableFree, RzComboBox_House->currentText()});
    RzComboBox_Table->clear();
    RzComboBox_Table->addItems(free);
    RzComboBox_Table->setEditText(typed);
}

void TfrmYDEdit::btnOk_NewClick()
{
    ClientDataSet& ds = *EditDataSet;
    // The name is checked before the table; the first empty one gets the focus and nothing is
    // saved.
    if (RzDBEdit_ID->text().trimmed().isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("宾客姓名不能为空！"));
        RzDBEdit_ID->setFocus();
        return;
    }
    const QString table = RzComboBox_Table->currentText().trimmed();
    if (table.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("预定餐桌不能为空！"));
        RzComboBox_Table->setFocus();
        return;
    }
    if (ds.State() == DataSetState::Browse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("F_Name")).SetAsString(RzDBEdit_ID->text().trimmed());
    ds.FieldByName(QStringLiteral("F_HouseName")).SetAsString(RzComboBox_House->currentText());
    ds.FieldByName(QStringLiteral("F_HouseTableName")).SetAsString(table);
    ds.FieldByName(QStringLiteral("F_BZ")).SetAsString(RzDBMemo_BZ->toPlainText());
    // The fields are written before the Reservation is built, so the times and deposit are read
    // back through the dataset in wire form.
    writeTimes();
    const auto value = [&ds](const char* field) { return toWireValue(ds.FieldByName(QLatin1String(field)).Value()); };
    Reservation r;
    // Only an edited reservation carries its ID; a new one leaves r.id as constructed.
    if (EditMode == QLatin1String("M"))
        r.id = ds.FieldByName(QStringLiteral("ID")).Value();
    r.name = ds.FieldByName(QStringLiteral("F_Name")).AsString().trimmed();
    r.phone = ds.FieldByName(QStringLiteral("F_Phone")).AsString();
    r.room = RzComboBox_House->currentText();
    r.table = table;
    r.bookedDate = value("F_YDDate");
    r.bookedAt = value("F_YDTime");
    r.arrivalDate = value("F_DDDate");
    r.arrivalAt = value("F_DDTime");
    r.deposit = value("F_JE");
    r.message = RzDBMemo_BZ->toPlainText();
    ReservationOutcome outcome;
    try {
        outcome = saveReservation(m_data.cn(), r, m_previousTable);
    } catch (const BatchRefused& refused) {
        MessageBox::warning(this, QStringLiteral("提示"), reservationRefusalMessage(refused.reason()));
        // On refusal the row stays unposted and the dialog stays open, with the focus on the table
        // so another can be chosen.
        RzComboBox_Table->setFocus();
        return;
    }
    // The row is stored: the list shows it as saved, with the ID the server gave it.
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(outcome.id);
    ds.Post();
    ds.MergeChangeLog();
    announce(outcome);
    OkPressed = true;
    Applied = true;
    accept();
}

} // namespace lumo::client
