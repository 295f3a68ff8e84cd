/*
 * Drives the table actions and the ordering, move and reservation dialogs against the database
 * held by BillFixture, then checks the rows they leave behind. Each dialog opened modally is
 * handed to the next step queued in modalSteps(). A step is a lambda that fills in fields, clicks
 * buttons by object name and returns the dialog's result. MessageBox answers questions without a
 * user and records the last text it showed, which the tests compare. init and cleanup reset this
 * step and message state, while the single fixture and its data last across all tests.
 */
#include "bill_fixture.h"
#include "modal_steps.h"
#include "show_active.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/frontdesk/tables/ui/bill_actions.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/frm_cust_moves.h"
#include "client/frontdesk/tables/ui/frm_cust_xf.h"
#include "client/frontdesk/tables/ui/frm_yd.h"
#include "client/frontdesk/tables/ui/table_events.h"
#include "client/ui/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace lumo::client;
using lumo::test::modalSteps;

// The move, merge, split, dish, take-away and reservation windows, answered through the modal
// seam against a real server.
class TestMoveDialogs : public QObject {
    Q_OBJECT

private slots:
    // The fixture is built once, so the database carries over between tests; each test touches
    // tables that no other test changes.
    void initTestCase();
    void init();
    void cleanup();

    void changeTableRefusesATakenTargetAndMoves();
    void mergeNeedsATickAndReadsLinksFromTheDatabase();
    void splitOffALinkedTable();
    void dishMovesFromTheOrderingDialog();
    void takeAwayCancelledAtCheckoutLeavesNothing();
    void reservationsBookAndCancelThroughTheList();
    void enterLeavesTheGuestsMessage();
    void openingAReservedTableCancelledKeepsTheBooking();

private:
    std::optional<SelectedTable> tile(const QString& bh);
    static int click(QDialog& dialog, const char* button);
    std::unique_ptr<BillFixture> m_fx;
};

void TestMoveDialogs::initTestCase()
{
    m_fx = std::make_unique<BillFixture>();
    // Questions get an automatic answer; setNextAnswer changes the answer only for the next
    // question, as the split and reservation tests do.
    MessageBox::setAutoAnswer(true);
}

void TestMoveDialogs::init()
{
    MessageBox::clearShown();
    // Routes each modal dialog to the front step of modalSteps(); a dialog with no step left ends
    // cancelled, which the last test relies on.
    lumo::test::answerModalsWithSteps();
}

void TestMoveDialogs::cleanup()
{
    // Removes the step runner and drops unused steps so they cannot answer a dialog in the next
    // test.
    ModalRunner::set({});
    modalSteps().clear();
}

std::optional<SelectedTable> TestMoveDialogs::tile(const QString& bh)
{
    // Every field is read from the database on each call, so calling tile again after an action
    // sees the table as that action left it.
    return SelectedTable{m_fx->text(QStringLiteral("select ID from CY_HouseTable where BH = ?"), {bh}), bh,
                         m_fx->tableStatus(bh),
                         m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = ?"), {bh})};
}

int TestMoveDialogs::click(QDialog& dialog, const char* button)
{
    // The button's handler runs synchronously, so result() then tells whether it accepted the
    // dialog, and a step can return that as its own answer.
    dialog.findChild<QPushButton*>(QLatin1String(button))->click();
    return dialog.result();
}

void TestMoveDialogs::changeTableRefusesATakenTargetAndMoves()
{
    const QString bill = m_fx->openBill({QStringLiteral("D01")});
    m_fx->addLine(bill, QStringLiteral("D01"), 30);
    // Tries the occupied D03 first: the dialog must stay open with the refusal text before the
    // step goes on to d06.
    modalSteps().push_back([](QDialog& dialog) {
        auto* to = dialog.findChild<QLineEdit*>(QStringLiteral("RzEdit_xian"));
        to->setText(QStringLiteral("D03")); // occupied in the demo
        click(dialog, "RzBitBtnSave");
        // Returning Rejected here makes the action report no change, so the QVERIFY on
        // result.changed fails.
        if (!dialog.isVisible() || MessageBox::lastShown().text != QStringLiteral("目标餐台不存在或处于非空闲状态！"))
            return int(QDialog::Rejected);
        to->setText(QStringLiteral("d06")); // typed in lower case, stored as the table spells it
        return click(dialog, "RzBitBtnSave");
    });
    const TableActionResult result = Action_Cust_Ghct(nullptr, m_fx->data(), tile(QStringLiteral("D01")));
    QVERIFY(result.changed);
    // The lower-case d06 comes back as D06, the spelling stored for the table.
    QCOMPARE(result.select, QStringLiteral("D06"));
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D01")), tables::TableFree);
    // D06 now holds the bill and is its own master, and the bill's lines name D06 as their table.
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH || '/' || MasterBH from CY_HouseTable where BH = 'D06'")),
             bill + QStringLiteral("/D06"));
    QCOMPARE(m_fx->text(QStringLiteral("select CTBH from CY_KD where DJBH = ?"), {bill}), QStringLiteral("D06"));

    // A free table has nothing to move.
    MessageBox::clearShown();
    // The fresh tile shows D01 free, so the action refuses before any dialog opens.
    QVERIFY(!Action_Cust_Ghct(nullptr, m_fx->data(), tile(QStringLiteral("D01"))).changed);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("请选择的开单餐桌！"));
}

void TestMoveDialogs::mergeNeedsATickAndReadsLinksFromTheDatabase()
{
    const QString own = m_fx->openBill({QStringLiteral("D02")});
    const QString shared = m_fx->openBill({QStringLiteral("D04"), QStringLiteral("D05")});
    m_fx->addLine(own, QStringLiteral("D02"), 12);

    // The board says nothing about links: the database does.
    QVERIFY(!Action_Cust_HB(nullptr, m_fx->data(), tile(QStringLiteral("D05"))).changed);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("此餐台已联单，不能合并账单！"));

    // Saving with nothing ticked must warn and keep the dialog open; tick must fail for the source
    // D02 and succeed for both linked tables.
    modalSteps().push_back([](QDialog& dialog) {
        auto& merge = static_cast<TFrmCustHB&>(dialog);
        click(dialog, "RzBitBtnSave");
        if (!dialog.isVisible() || MessageBox::lastShown().text != QStringLiteral("请选择需要合并的餐台！"))
            return int(QDialog::Rejected);
        if (merge.tick(QStringLiteral("D02")) || !merge.tick(QStringLiteral("D04")) ||
            !merge.tick(QStringLiteral("D05")))
            return int(QDialog::Rejected);
        return click(dialog, "RzBitBtnSave");
    });
    const TableActionResult result = Action_Cust_HB(nullptr, m_fx->data(), tile(QStringLiteral("D02")));
    QVERIFY(result.changed);
    // D02 joins the shared bill under master D04, its own bill header is gone, and its line worth
    // 12 now counts in the shared bill.
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH || '/' || MasterBH from CY_HouseTable where BH = 'D02'")),
             shared + QStringLiteral("/D04"));
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB where DJBH = ?"), {own}), 0.0);
    QCOMPARE(m_fx->number(QStringLiteral("select sum(DJ * SL * NSL) from CY_KD where DJBH = ?"), {shared}), 12.0);
}

void TestMoveDialogs::splitOffALinkedTable()
{
    const QString shared = m_fx->openBill({QStringLiteral("D08"), QStringLiteral("D09")});
    m_fx->addLine(shared, QStringLiteral("D08"), 20);
    m_fx->addLine(shared, QStringLiteral("D09"), 7);
    // Answering No to the confirmation leaves the link untouched; the question names the table
    // being split.
    MessageBox::setNextAnswer(QMessageBox::No);
    QVERIFY(!Action_Cust_CF(nullptr, m_fx->data(), tile(QStringLiteral("D08"))).changed);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("确认把【D08】拆分账单，单独结账吗？"));

    // With the automatic answer the split goes ahead: D08 gets the new bill result.billNo and
    // becomes its own master.
    const TableActionResult result = Action_Cust_CF(nullptr, m_fx->data(), tile(QStringLiteral("D08")));
    QVERIFY(result.changed);
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH || '/' || MasterBH from CY_HouseTable where BH = 'D08'")),
             result.billNo + QStringLiteral("/D08"));
    // D09 stays on the old bill as its own master, and only D08's line worth 20 moves to the new
    // bill, not D09's 7.
    QCOMPARE(m_fx->text(QStringLiteral("select MasterBH from CY_HouseTable where BH = 'D09'")), QStringLiteral("D09"));
    QCOMPARE(m_fx->number(QStringLiteral("select sum(DJ * SL * NSL) from CY_KD where DJBH = ?"), {result.billNo}),
             20.0);

    // D09 is no longer linked to anything, so a second split is refused.
    QVERIFY(!Action_Cust_CF(nullptr, m_fx->data(), tile(QStringLiteral("D09"))).changed);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("该餐台未联单，不能拆分账单！"));
}

void TestMoveDialogs::dishMovesFromTheOrderingDialog()
{
    const QString from = m_fx->openBill({QStringLiteral("D12")});
    const QString to = m_fx->openBill({QStringLiteral("B01")});
    // The dish-move button stays disabled until the bill has a line.
    TFrmCustXF ordering(m_fx->data(), QStringLiteral("D12"), from, nullptr);
    auto* move = ordering.findChild<QPushButton*>(QStringLiteral("RzBitBtn_ZT"));
    QVERIFY(!move->isEnabled());
    QVERIFY(ordering.addLine());
    QVERIFY(move->isEnabled());

    // Choosing the current table must be refused with the dialog kept open; the step then picks
    // B01.
    modalSteps().push_back([](QDialog& dialog) {
        auto* target = dialog.findChild<QLineEdit*>(QStringLiteral("RzEdit_TO"));
        target->setText(QStringLiteral("D12"));
        click(dialog, "RzBitBtnSave");
        if (!dialog.isVisible())
            return int(QDialog::Rejected);
        target->setText(QStringLiteral("B01"));
        return click(dialog, "RzBitBtnSave");
    });
    // The unsaved line is saved first, then moved.
    ordering.moveDish();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("目标餐台不能是当前餐台！"));
    // The source bill has no lines left, and the moved line sits in B01's bill while keeping D12
    // as its table code.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD where DJBH = ?"), {from}), 0.0);
    QCOMPARE(m_fx->text(QStringLiteral("select CTBH from CY_KD where DJBH = ?"), {to}), QStringLiteral("D12"));
    QVERIFY(!move->isEnabled());

    // For the take-away table the dish-move button stays disabled even after a line is added.
    TFrmCustXF takeAway(m_fx->data(), TakeAwayTable, QStringLiteral("CY-takeaway"), nullptr);
    QVERIFY(takeAway.addLine());
    QVERIFY(!takeAway.findChild<QPushButton*>(QStringLiteral("RzBitBtn_ZT"))->isEnabled());
}

void TestMoveDialogs::takeAwayCancelledAtCheckoutLeavesNothing()
{
    // Counts whole tables because the take-away bill number is not known in advance.
    const auto count = [this](const char* table) {
        return m_fx->number(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    };
    const double headers = count("CY_KDZB");
    const double lines = count("CY_KD");
    // Answers the take-away ordering window: checks its title, adds a line and saves, which opens
    // checkout for the next step.
    const auto order = [](QDialog& dialog) {
        if (dialog.windowTitle() != QStringLiteral("快餐外卖") || !static_cast<TFrmCustXF&>(dialog).addLine())
            return int(QDialog::Rejected);
        return click(dialog, "RzBitBtnSave");
    };
    modalSteps().push_back(order);
    // Cancelling at checkout must leave both header and line counts unchanged, so the saved order
    // does not survive.
    modalSteps().push_back([](QDialog& dialog) { return click(dialog, "RzBitBtnCancel"); });
    Action_Cust_KC(nullptr, m_fx->data(), std::nullopt);
    QCOMPARE(count("CY_KDZB"), headers);
    QCOMPARE(count("CY_KD"), lines);

    modalSteps().push_back(order);
    // Saving at checkout adds exactly one header, the newest by rowid, with table 外卖 and the
    // settled status.
    modalSteps().push_back([](QDialog& dialog) { return click(dialog, "RzBitBtnSave"); });
    Action_Cust_KC(nullptr, m_fx->data(), std::nullopt);
    QCOMPARE(count("CY_KDZB"), headers + 1);
    QCOMPARE(m_fx->text(QStringLiteral("select CTBH || '/' || Status from CY_KDZB order by rowid desc limit 1")),
             QStringLiteral("外卖/已结账单"));
}

void TestMoveDialogs::reservationsBookAndCancelThroughTheList()
{
    // B03's id is kept to compare with the id carried by the signals.
    const qint64 b03 = m_fx->value(QStringLiteral("select ID from CY_HouseTable where BH = 'B03'")).toLongLong();
    QSignalSpy reserved(&TableEvents::instance(), &TableEvents::tableReserved);
    QSignalSpy released(&TableEvents::instance(), &TableEvents::tableReleased);
    TfrmYD list(m_fx->data(), nullptr);
    list.prepare();
    const int before = list.ListDataSet->RecordCount();

    // An empty guest name must be refused first; after the name and the 包厢 room are set,
    // fillTables fills the table list.
    modalSteps().push_back([](QDialog& dialog) {
        auto& edit = static_cast<TfrmYDEdit&>(dialog);
        click(dialog, "btnOk_New");
        if (MessageBox::lastShown().text != QStringLiteral("宾客姓名不能为空！"))
            return int(QDialog::Rejected);
        edit.RzDBEdit_ID->setText(QStringLiteral("冯先生"));
        edit.RzComboBox_House->setCurrentText(QStringLiteral("包厢"));
        edit.fillTables();
        // Only free tables of the room are offered; B05 is reserved in the demo.
        if (edit.RzComboBox_Table->findText(QStringLiteral("B05")) >= 0 ||
            edit.RzComboBox_Table->findText(QStringLiteral("B03")) < 0)
            return int(QDialog::Rejected);
        edit.RzComboBox_Table->setEditText(QStringLiteral("B05")); // typed by hand: checked again
        click(dialog, "btnOk_New");
        if (!dialog.isVisible() || MessageBox::lastShown().text != QStringLiteral("目标餐台不存在或处于非空闲状态！"))
            return int(QDialog::Rejected);
        edit.RzComboBox_Table->setEditText(QStringLiteral("B03"));
        return click(dialog, "btnOk_New");
    });
    // Opens the edit dialog answered by the step; success adds one booking, marks B03 reserved and
    // emits tableReserved once with B03's id.
    list.aNewExecute();
    QCOMPARE(list.ListDataSet->RecordCount(), before + 1);
    QCOMPARE(m_fx->tableStatus(QStringLiteral("B03")), tables::TableReserved);
    QCOMPARE(reserved.size(), 1);
    QCOMPARE(reserved.first().first().toLongLong(), b03);

    // The list is opened again before Locate positions it on B03's booking for the deletes below.
    list.OpenDataSet();
    QVERIFY(list.ListDataSet->Locate(QStringLiteral("F_HouseTableName"), QStringLiteral("B03")));
    list.aDelExecute(); // the question defaults to No
    QCOMPARE(m_fx->tableStatus(QStringLiteral("B03")), tables::TableReserved);
    // With Yes the booking is deleted, the list shrinks back, B03 is free and tableReleased fires
    // once with its id.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    list.aDelExecute();
    QCOMPARE(list.ListDataSet->RecordCount(), before);
    QCOMPARE(m_fx->tableStatus(QStringLiteral("B03")), tables::TableFree);
    QCOMPARE(released.size(), 1);
    QCOMPARE(released.first().first().toLongLong(), b03);
}

// The guest's message is the booking's last field: Enter goes on to "确定" from it as from every
// other field (Ctrl+Enter starts a new line in it).
void TestMoveDialogs::enterLeavesTheGuestsMessage()
{
    TfrmYD list(m_fx->data(), nullptr);
    list.prepare();
    QString message;
    QString landed;
    // The results are captured by reference and compared after the dialog closes; if showActive
    // fails the step only cancels, leaving both strings empty so the checks fail.
    modalSteps().push_back([&](QDialog& dialog) {
        auto& edit = static_cast<TfrmYDEdit&>(dialog);
        if (lumo::test::showActive(dialog)) {
            edit.RzDBMemo_BZ->setFocus();
            edit.RzDBMemo_BZ->insertPlainText(QStringLiteral("靠窗"));
            QTest::keyClick(edit.RzDBMemo_BZ, Qt::Key_Return, Qt::ControlModifier);
            edit.RzDBMemo_BZ->insertPlainText(QStringLiteral("安静"));
            QTest::keyClick(edit.RzDBMemo_BZ, Qt::Key_Return);
            message = edit.RzDBMemo_BZ->toPlainText();
            // Records which widget plain Return moved focus to.
            landed = QApplication::focusWidget()->objectName();
        }
        return click(dialog, "btnCancel_New");
    });
    list.aNewExecute();
    QCOMPARE(message, QStringLiteral("靠窗\n安静"));
    QCOMPARE(landed, QStringLiteral("btnOk_New"));
}

void TestMoveDialogs::openingAReservedTableCancelledKeepsTheBooking()
{
    // Y02 is booked in the demo; the opening dialog is cancelled (no step answers it).
    const auto waiting = [this] {
        return m_fx->number(QStringLiteral("select count(*) from CY_YD where F_HouseTableName = 'Y02' and S1 = ?"),
                            {tables::BookingWaiting});
    };
    QCOMPARE(waiting(), 1.0);
    // The booked-table question is answered automatically, the opening dialog that follows ends
    // cancelled, and both the booking and the reserved status stay as they were.
    QVERIFY(!Action_Cust_KD(nullptr, m_fx->data(), tile(QStringLiteral("Y02"))).changed);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("此餐台已经预订，确定开台吗？"));
    QCOMPARE(waiting(), 1.0);
    QCOMPARE(m_fx->tableStatus(QStringLiteral("Y02")), tables::TableReserved);
}

QTEST_MAIN(TestMoveDialogs)
#include "test_move_dialogs.moc"
