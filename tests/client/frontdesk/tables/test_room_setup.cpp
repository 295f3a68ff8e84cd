/*
 * Tests room and table setup: deleting rooms through `TFrmFangTaiSet`, deleting tables through
 * `RoomSetup`, and adding or changing a table through `TfrmHouseTableEdit`. A `BoardFixture` is
 * created once and reset before each test. `MessageBox` answers automatically and records what it
 * showed, so prompts and refusals can be compared as text. Modal dialogs are driven by
 * `whenShown`, which stores a step, and `runShown`, which runs that step against the shown dialog
 * and closes it afterwards. Outcomes are checked by querying the tables directly rather than
 * trusting the widgets.
 */
#include "board_fixture.h"
#include "model_testers.h"

#include "client/frontdesk/tables/store/room_setup.h"
#include "client/frontdesk/tables/ui/frm_fang_tai_set.h"
#include "client/frontdesk/tables/ui/house_edit.h"
#include "client/session/data_helpers.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace lumo::client;

class TestRoomSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void deleteRoom_data();
    void deleteRoom();
    void deleteTable_data();
    void deleteTable();
    void newTableIsFreeWithTheNextIdAndAUniqueCode();
    void changingATableKeepsItsCode();
    void enterMovesToTheNextControl();
    void closingAsksToSignInAgain();

private:
    // Runs a scalar query and returns its value as an int; used here for row counts.
    int count(const QString& sql, const QVariantList& params = {}) const { return QueryValue(sql, params).toInt(); }
    // What the test does in the next dialog it shows: runShown() shows the dialog, runs it and
    // closes the dialog if it did not, so that a failed check cannot leave the dialog open.
    void whenShown(std::function<void(QDialog*)> step) { m_step = std::move(step); }
    // The result is set to Rejected first, so a dialog the step never accepts reports Rejected.
    // `std::exchange` empties the stored step, so each step runs once and cannot carry over to the
    // next dialog. A failed check inside the step returns from it early, and the visibility check
    // then rejects the dialog so it does not stay open.
    int runShown(QDialog& dialog)
    {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        // Making the dialog the active window lets focus changes and key presses in the step reach
        // its controls.
        QApplication::setActiveWindow(&dialog);
        if (const auto step = std::exchange(m_step, {}))
            step(&dialog);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }

    // Step for the next `runShown`; empty when none is set.
    std::function<void(QDialog*)> m_step;
    // Created once in `initTestCase` and reset in `init`.
    std::unique_ptr<BoardFixture> m_fixture;
};

void TestRoomSetup::initTestCase()
{
    m_fixture = std::make_unique<BoardFixture>();
}

void TestRoomSetup::init()
{
    // Resetting before each test keeps deletions and edits in one test from changing the counts
    // the next test sees.
    m_fixture->reset();
    // The auto answer stops message boxes from blocking; `clearShown` empties the record so each
    // test sees only its own messages.
    MessageBox::setAutoAnswer(true);
    MessageBox::clearShown();
}

void TestRoomSetup::deleteRoom_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("freeFirst"); // tables set free before the delete
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("refusal");
    // In the first room A02 and A03 hold open bills, and the refusal lists every table that has
    // one.
    QTest::newRow("open bills stop it") << 0 << "" << false << "该房间类型的餐台【A02,A03】尚有未结账单，不能删除！";
    // Freeing B01 alone is not enough: B03 still holds a bill, so the refusal now names only B03.
    QTest::newRow("a bill at any table stops it")
        << 1 << "B01" << false << "该房间类型的餐台【B03】尚有未结账单，不能删除！";
    // With both tables freed, the room and all its tables are deleted together.
    QTest::newRow("room and tables go together") << 1 << "B01,B03" << true << "";
}

void TestRoomSetup::deleteRoom()
{
    QFETCH(int, row);
    QFETCH(QString, freeFirst);
    QFETCH(bool, deleted);
    QFETCH(QString, refusal);
    // Each listed table is set free, with its bill number and main table cleared, before the
    // window loads.
    for (const QString& bh : freeFirst.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY(ExecSQL(
            QStringLiteral("update CY_HouseTable set Status = '空闲', DJBH = '', MasterBH = '' where BH = ?"), {bh}));
    // Room IDs are taken to be the grid row plus one.
    const int room = row + 1;
    const int tablesBefore = count(QStringLiteral("select count(*) from CY_HouseTable"));
    const int ofRoom = count(QStringLiteral("select count(*) from CY_HouseTable where HouseID = ?"), {room});

    TFrmFangTaiSet window(*m_fixture->data);
    const lumo::test::ModelTesters models(&window);
    window.show();
    auto* rooms = window.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // Clicking the room's row makes the table list follow it, which the next check confirms
    // against the database count.
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, {}, rooms->visualRect(rooms->model()->index(row, 0)).center());
    QCOMPARE(m_fixture->data->dataSet(QStringLiteral("CY_HouseTable")).RecordCount(), ofRoom);

    // No keeps everything.
    MessageBox::setNextAnswer(QMessageBox::No);
    // Answering No to the confirmation must leave both rooms in place.
    window.btnDeleteClick(QStringLiteral("btnDelete"));
    QCOMPARE(count(QStringLiteral("select count(*) from CY_House")), 2);

    // The record is cleared so that `first()` is the confirmation of this second attempt.
    MessageBox::clearShown();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    window.btnDeleteClick(QStringLiteral("btnDelete"));
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("删除房间类型连同该类型的所有餐台全部删除！是否继续?"));
    QCOMPARE(MessageBox::shown().first().title, QStringLiteral("资料删除"));
    // When `deleted` is false, the room and every table remain; when true, exactly that room's
    // tables are gone.
    QCOMPARE(count(QStringLiteral("select count(*) from CY_House where ID = ?"), {room}), deleted ? 0 : 1);
    QCOMPARE(count(QStringLiteral("select count(*) from CY_HouseTable")),
             deleted ? tablesBefore - ofRoom : tablesBefore);
    if (!deleted)
        QCOMPARE(MessageBox::lastShown().text, refusal);
    window.reject();
}

void TestRoomSetup::deleteTable_data()
{
    QTest::addColumn<QString>("bh");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("free") << "A01" << true;
    // A reserved table holds no open bill, so it may be deleted just like a free one.
    QTest::newRow("reserved") << "A04" << true;
    QTest::newRow("occupied") << "A02" << false;
    // A05 gets a bill number below, without an occupied state.
    QTest::newRow("bill number without the state") << "A05" << false;
}

void TestRoomSetup::deleteTable()
{
    QFETCH(QString, bh);
    QFETCH(bool, deleted);
    // A table may hold a bill number while its state says otherwise; the bill still counts.
    QVERIFY(ExecSQL(QStringLiteral("update CY_HouseTable set DJBH = 'CY5' where BH = 'A05'")));
    // `RoomSetup` works on the connection alone, with no window involved.
    RoomSetup setup(m_fixture->data->cn());
    const RoomSetup::DeleteResult result = setup.deleteTable(m_fixture->tableId(bh));
    QCOMPARE(result.outcome == RoomSetup::Outcome::Deleted, deleted);
    QCOMPARE(count(QStringLiteral("select count(*) from CY_HouseTable where BH = ?"), {bh}), deleted ? 0 : 1);
    if (!deleted)
        QCOMPARE(RoomSetup::refusalText(result, false), QStringLiteral("该餐台尚有未结账单，不能删除！"));
    // Deleting again finds nothing.
    if (deleted)
        QCOMPARE(setup.deleteTable(m_fixture->tableId(bh)).outcome, RoomSetup::Outcome::NotFound);
}

void TestRoomSetup::newTableIsFreeWithTheNextIdAndAUniqueCode()
{
    // The data set is reopened on the join with CY_House, so each table row carries its room name
    // as housemc.
    ClientDataSet& tables = m_fixture->data->dataSet(QStringLiteral("CY_HouseTable"));
    tables.Close();
    tables.SetCommandText(QStringLiteral("select a.*, b.mc as housemc from CY_HouseTable a inner join CY_House b "
                                         "on a.HouseID = b.id"));
    tables.SetParams({});
    TfrmHouseTableEdit dialog(*m_fixture->data);
    // With EditMode "I" the dialog adds a new table, as the final query for ID 9 confirms.
    dialog.EditMode = QStringLiteral("I");
    dialog.EditCaption = QStringLiteral("餐台信息");
    whenShown([](QDialog* d) {
        auto* room = d->findChild<QComboBox*>(QStringLiteral("RzDBLookupComboBox_House"));
        auto* bh = d->findChild<QLineEdit*>(QStringLiteral("RzDBEdit_BH"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("btnOk_New"));
        QCOMPARE(d->windowTitle(), QStringLiteral("餐台信息"));
        // The next ID is 9, and the suggested code pads it to four digits.
        QCOMPARE(bh->text(), QStringLiteral("0009")); // ID 9 padded
        // No room is preselected, so the first OK must be refused.
        QCOMPARE(room->currentIndex(), -1);

        ok->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("房间类型不能为空！"));
        // A refusal keeps the dialog open for correction.
        QVERIFY(d->isVisible());

        room->setCurrentIndex(room->findText(QStringLiteral("包厢")));
        // B01 already exists; the lowercase entry is still refused as a duplicate.
        bh->setText(QStringLiteral("b01")); // taken, in any letter case
        ok->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("【餐台编号】不能重复，请重新输入！"));
        QVERIFY(d->isVisible());

        bh->setText(QStringLiteral("B09"));
        d->findChild<QLineEdit*>(QStringLiteral("RzDBEdit_SL"))->setText(QStringLiteral("6"));
        ok->click();
    });
    // The dialog is accepted only after the third OK, with room 包厢, code B09 and SL 6.
    QCOMPARE(runShown(dialog), int(QDialog::Accepted));
    QCOMPARE(dialog.ResultID, QStringLiteral("9"));
    // The new row is free, in room 2, and LowAmount is 0.0 because the test never set it.
    QCOMPARE(m_fixture->queryText(QStringLiteral("select HouseID || '|' || BH || '|' || Status || '|' || SL || '|' || "
                                                 "LowAmount from CY_HouseTable where ID = 9")),
             QStringLiteral("2|B09|空闲|6|0.0"));
}

void TestRoomSetup::changingATableKeepsItsCode()
{
    ClientDataSet& tables = m_fixture->data->dataSet(QStringLiteral("CY_HouseTable"));
    tables.Close();
    // Only A01 is loaded and opened, so the dialog edits that record.
    tables.SetCommandText(QStringLiteral("select a.*, b.mc as housemc from CY_HouseTable a inner join CY_House b "
                                         "on a.HouseID = b.id where a.BH = 'A01'"));
    tables.SetParams({});
    tables.Open();
    TfrmHouseTableEdit dialog(*m_fixture->data);
    whenShown([](QDialog* d) {
        // While editing an existing record, the insert button is hidden.
        QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("btnInsert_New"))->isVisible());
        QCOMPARE(d->findChild<QComboBox*>(QStringLiteral("RzDBLookupComboBox_House"))->currentText(),
                 QStringLiteral("大厅"));
        d->findChild<QLineEdit*>(QStringLiteral("RzDBEdit_LowAmount"))->setText(QStringLiteral("88.5"));
        d->findChild<QPushButton*>(QStringLiteral("btnOk_New"))->click();
    });
    QCOMPARE(runShown(dialog), int(QDialog::Accepted));
    // LowAmount changes while the code stays A01.
    QCOMPARE(m_fixture->queryText(QStringLiteral("select BH || '|' || LowAmount from CY_HouseTable where ID = 1")),
             QStringLiteral("A01|88.5"));
}

void TestRoomSetup::enterMovesToTheNextControl()
{
    TfrmHouseTableEdit dialog(*m_fixture->data);
    dialog.EditMode = QStringLiteral("I");
    whenShown([](QDialog* d) {
        auto* bh = d->findChild<QLineEdit*>(QStringLiteral("RzDBEdit_BH"));
        bh->setFocus();
        // Return in the code field moves focus to RzDBEdit_LowAmount.
        QTest::keyClick(bh, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d->findChild<QLineEdit*>(QStringLiteral("RzDBEdit_LowAmount")));
        QVERIFY(d->isVisible()); // Enter did not press the default button
    });
    // No step accepts, so `runShown` closes the dialog with reject.
    QCOMPARE(runShown(dialog), int(QDialog::Rejected));
    // Cancel leaves nothing behind.
    QCOMPARE(m_fixture->data->dataSet(QStringLiteral("CY_HouseTable")).ChangeCount(), 0);
    // Still the eight tables the fixture created: the cancelled insert added none.
    QCOMPARE(count(QStringLiteral("select count(*) from CY_HouseTable")), 8);
}

void TestRoomSetup::closingAsksToSignInAgain()
{
    TFrmFangTaiSet window(*m_fixture->data);
    window.show();
    // The window loads all eight tables when shown.
    QCOMPARE(m_fixture->data->dataSet(QStringLiteral("CY_HouseTable")).RecordCount(), 8);
    window.reject();
    // Closing the window shows a reminder to sign in again after changes.
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("修改设置后，请关闭软件重新登录！"));
}

QTEST_MAIN(TestRoomSetup)
#include "test_room_setup.moc"
