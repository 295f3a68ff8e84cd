/*
 * Drives the table-service windows as a cashier would: the action entry points and their refusals,
 * opening (TFrmCustKD), ordering (TFrmCustXF), checkout (TFrmCustJZ) and the price picker, against
 * one BillFixture server for the whole class. MessageBox runs in auto-answer mode; its list of
 * shown messages is cleared before each case, and setNextAnswer scripts the answer the next
 * question gets. Dialogs that open a modal of their own are answered through ModalRunner or the
 * queued modal steps, both cleared after each case. Cases share the server's tables: several reuse
 * a table freed by a checkout earlier in the class, so their order matters.
 */
#include "bill_fixture.h"
#include "modal_steps.h"
#include "pseudo_terminal.h"
#include "show_active.h"

#include "client/frontdesk/members/ui/vip_window.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/receipt_layout.h"
#include "client/frontdesk/tables/ui/bill_actions.h"
#include "client/frontdesk/tables/ui/frm_cust_jz.h"
#include "client/frontdesk/tables/ui/frm_cust_kd.h"
#include "client/frontdesk/tables/ui/frm_cust_xf.h"
#include "client/frontdesk/tables/ui/frm_select_price.h"
#include "client/session/client_dataset.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"
#include "test_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace lumo::client;
using lumo::test::showActive;

// The evening at the windows: open, order, check out, and what each says when it cannot.
class TestBillDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Cleared before every case, so counts of shown messages cover only the current case.
    void init() { MessageBox::clearShown(); }
    void cleanup();

    void actionsRefuseTheWrongTable_data();
    void actionsRefuseTheWrongTable();
    void openingSeveralTablesAndOrdering();
    void openingATableTakenMeanwhileKeepsTheDialogOpen();
    void checkoutWithMemberFreeAndPayment();
    void emptyBillSettlesWithZero();
    void failedCheckoutStaysOpenAndChangesNothing();
    void enterMovesOnAndPressesOnlyAFocusedButton_data();
    void enterMovesOnAndPressesOnlyAFocusedButton();
    void enterWalksTheCheckoutShowingWhereItIs();
    void tabLeavesARowGridWithItsRowKept();
    void orderingFromTheKeyboardComesBackToTheSearch();
    void deletingALineLeavesTheCursorOnTheNext();
    void searchKeepsTheGoodsColumns();
    void treeAddsADishTheSearchHides();
    void printingKeepsTheWindowAlive();
    void textFieldsTakeNoMoreThanTheirColumns();
    void pickerKeysOpenTheMembersList_data();
    void pickerKeysOpenTheMembersList();
    void closingOrderingAsksBeforeDroppingLines_data();
    void closingOrderingAsksBeforeDroppingLines();
    void paymentTakesDigitsAndLeavesNavigationAlone_data();
    void paymentTakesDigitsAndLeavesNavigationAlone();
    void pricePickerTakesWholeDigits();

private:
    std::unique_ptr<BillFixture> m_fx;
};

void TestBillDialogs::initTestCase()
{
    m_fx = std::make_unique<BillFixture>();
    // Message boxes are answered without showing, so no case blocks waiting for a click.
    MessageBox::setAutoAnswer(true);
}

// Removes the batch hook, the modal runner and any modal steps left queued, so a runner set by one
// case does not answer the next case's dialogs.
void TestBillDialogs::cleanup()
{
    setBatchTestHook({});
    lumo::client::ModalRunner::set({});
    lumo::test::modalSteps().clear();
}

// An empty status means no tile is selected. Opening needs a 空闲 table; ordering and checkout
// refuse a table not yet opened and name it, Y03 here, in the message.
void TestBillDialogs::actionsRefuseTheWrongTable_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status"); // empty: no tile selected
    QTest::addColumn<QString>("message");
    QTest::newRow("open without tile") << "KD"
                                       << ""
                                       << "请选择餐桌！";
    QTest::newRow("open occupied") << "KD"
                                   << "占用"
                                   << "请选择空闲的餐桌开单！";
    QTest::newRow("order free") << "XF"
                                << "空闲"
                                << "餐桌：Y03还未开单，不能消费！";
    QTest::newRow("check out reserved") << "JZ"
                                        << "预订"
                                        << "餐桌：Y03还未开单，不能结账！";
    QTest::newRow("check out without tile") << "JZ"
                                            << ""
                                            << "请选择餐桌！";
}

void TestBillDialogs::actionsRefuseTheWrongTable()
{
    QFETCH(QString, action);
    QFETCH(QString, status);
    std::optional<SelectedTable> tile;
    // The tile exists only when the row gives a status; its code Y03 is what the messages name.
    if (!status.isEmpty())
        tile = SelectedTable{QStringLiteral("20"), QStringLiteral("Y03"), status, QString()};
    const auto run = action == QLatin1String("KD")   ? &Action_Cust_KD
                     : action == QLatin1String("XF") ? &Action_Cust_XF
                                                     : &Action_Cust_JZ;
    // No parent window; the action must report no change and show exactly one message.
    QVERIFY(!run(nullptr, m_fx->data(), tile).changed);
    QCOMPARE(MessageBox::shown().size(), 1);
    QTEST(MessageBox::lastShown().text, "message");
}

void TestBillDialogs::openingSeveralTablesAndOrdering()
{
    TFrmCustKD opening(m_fx->data(), QStringLiteral("D01"), QString(), nullptr);
    const QString bill = opening.billNo();
    // left(7) takes the year and month of the server date and the dash is removed, so the number
    // starts with CY and six digits; the length of 12 leaves four more characters after them.
    QVERIFY(bill.startsWith(QStringLiteral("CY") + m_fx->data().GetServerDate().left(7).remove(QLatin1Char('-'))));
    QCOMPARE(bill.size(), 12);
    opening.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->setChecked(false);
    opening.findChild<QLineEdit*>(QStringLiteral("DBEdit_BKSL"))->setText(QStringLiteral("6"));
    // Two adds give three tables; one removal takes the last one added, so the saved pair is D01
    // and the table added first.
    opening.addTable(); // the first free table after D01
    QCOMPARE(opening.selectedTables().size(), 2);
    const QString second = opening.selectedTables().at(1);
    opening.addTable();
    // Back and forth, but the main table stays.
    opening.removeTable();
    QCOMPARE(opening.selectedTables().size(), 2);
    QCOMPARE(MessageBox::shown().size(), 0);
    // Nothing was refused along the way, and saving writes the bill on both tables with D01 as
    // main table.
    QVERIFY(opening.save());
    for (const QString& table : {QStringLiteral("D01"), second}) {
        QCOMPARE(m_fx->tableStatus(table), QStringLiteral("占用"));
        QCOMPARE(m_fx->text(QStringLiteral("select DJBH || '/' || MasterBH from CY_HouseTable where BH = ?"), {table}),
                 bill + QStringLiteral("/D01"));
    }
    QCOMPARE(m_fx->number(QStringLiteral("select BKSL from CY_KDZB where DJBH = ?"), {bill}), 6.0);

    TFrmCustXF ordering(m_fx->data(), QStringLiteral("D01"), bill, nullptr);
    // A quote and a wildcard must neither fail nor change the next search; the empty search brings
    // back every dish before lines are added.
    ordering.search(QStringLiteral("'%")); // typed text is a parameter, not SQL
    ordering.search(QString());
    QVERIFY(ordering.addLine());
    QVERIFY(ordering.addLine());
    // Answered Yes, the current line is given away; answered No, the deletion is dropped, so both
    // lines are saved.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    ordering.giveAway();
    MessageBox::setNextAnswer(QMessageBox::No);
    ordering.deleteLine();
    QVERIFY(ordering.save());
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD where DJBH = ?"), {bill}), 2.0);
    // Ordered by NSL, the given-away line comes first with NSL 0 and S1 赠品, then the other with
    // NSL 1 and no S1.
    QCOMPARE(m_fx->text(QStringLiteral("select group_concat(NSL || ':' || ifnull(S1, ''), ',') from "
                                       "(select NSL, S1 from CY_KD where DJBH = ? order by NSL)"),
                        {bill}),
             QStringLiteral("0.0:赠品,1.0:"));
}

void TestBillDialogs::openingATableTakenMeanwhileKeepsTheDialogOpen()
{
    // The dialog is built while D04 is still free, so the taken table shows up only at save.
    TFrmCustKD opening(m_fx->data(), QStringLiteral("D04"), QString(), nullptr);
    opening.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->setChecked(false);
    const QString other = m_fx->openBill({QStringLiteral("D04")}); // another workstation was quicker
    QVERIFY(!opening.save());
    QCOMPARE(MessageBox::lastShown().text, tableTakenMessage());
    // The refused save writes no header under the dialog's bill number, and D04 keeps the other
    // bill.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB where DJBH = ?"), {opening.billNo()}), 0.0);
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D04'")), other);
}

void TestBillDialogs::checkoutWithMemberFreeAndPayment()
{
    // 70 + 30 makes the 100 due, spread over three tables.
    const QString bill = m_fx->openBill({QStringLiteral("D05"), QStringLiteral("D06"), QStringLiteral("D08")});
    m_fx->addLine(bill, QStringLiteral("D05"), 70);
    m_fx->addLine(bill, QStringLiteral("D08"), 30);
    // Written straight into the account database so the dialog can be seen showing these points as
    // 12.
    lumo::test::runOnAccountDatabase(m_fx->server().dataFolder(),
                                     QStringLiteral("update VIP set iBPile = 12 where VIPName = '刘洋'"));
    // The cashier picks the card from the members list.
    lumo::test::answerModalsWithSteps();
    lumo::test::modalSteps().push_back([](QDialog& dialog) {
        auto& list = dynamic_cast<TfrmVip&>(dialog);
        list.ListDataSet->Locate(QStringLiteral("VIPName"), QStringLiteral("刘洋"));
        list.btnSelectExitClick();
        return int(QDialog::Accepted);
    });
    const double before = m_fx->memberPoints(QStringLiteral("刘洋"));
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("D06"), bill, nullptr);
    const auto label = [&](const char* name) { return checkout.findChild<QLabel*>(QLatin1String(name))->text(); };
    auto* pay = checkout.findChild<QLineEdit*>(QStringLiteral("RzEdit_bkzf"));
    QCOMPARE(checkout.tables().size(), 3);
    QCOMPARE(label("Label_ysje"), QStringLiteral("100"));

    // Focus starts on the picker button, so the check below shows where focus goes after choosing.
    checkout.findChild<QPushButton*>(QStringLiteral("RzButtonEdit_VIP_Button"))->setFocus();
    checkout.chooseMember();
    QCOMPARE(checkout.focusWidget(), pay); // Enter goes on to the payment, not back into the list
    QCOMPARE(label("Label_ZK"), QStringLiteral("0.85"));
    QCOMPARE(label("Label_JF"), QStringLiteral("12"));
    QCOMPARE(label("Label_yhje"), QStringLiteral("15"));
    // The payment is pre-filled with the discounted 85.
    QCOMPARE(pay->text(), QStringLiteral("85"));
    checkout.tickFree(true);
    QCOMPARE(pay->text(), QStringLiteral("0"));
    QVERIFY(!checkout.findChild<QCheckBox*>(QStringLiteral("RzCheckBox_gz"))->isEnabled());
    checkout.tickFree(false);
    // Unticking free brings the amount received back to the undiscounted 100, not 85.
    QCOMPARE(checkout.findChild<QLineEdit*>(QStringLiteral("RzEdit_ssje"))->text(), QStringLiteral("100"));

    pay->clear();
    pay->setFocus();
    // The letter is refused, so "9x9" becomes 99, short of the 100.
    QTest::keyClicks(pay, QStringLiteral("9x9"));
    QCOMPARE(pay->text(), QStringLiteral("99"));
    QVERIFY(!checkout.settle());
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("付款金额不足，不能付账！"));
    // Two backspaces clear 99 before 120 is typed, giving change of 20.
    QTest::keyClick(pay, Qt::Key_Backspace);
    QTest::keyClick(pay, Qt::Key_Backspace);
    QTest::keyClicks(pay, QStringLiteral("120"));
    QCOMPARE(label("Label_zl"), QStringLiteral("20"));
    QVERIFY(checkout.settle());
    QCOMPARE(checkout.freedTables().size(), 3);
    // YSJE matches JE at 100 because free was unticked, while the chosen discount 0.85 and the
    // member are still stored.
    QCOMPARE(m_fx->text(QStringLiteral("select JE || '/' || YSJE || '/' || ZK || '/' || Status || '/' || VIPName "
                                       "from CY_KDZB where DJBH = ?"),
                        {bill}),
             QStringLiteral("100.0/100.0/0.85/已结账单/刘洋"));
    // Points follow what the guest handed over: 120, not the 100 due.
    QCOMPARE(m_fx->memberPoints(QStringLiteral("刘洋")), before + 120);
    for (const char* table : {"D05", "D06", "D08"})
        QCOMPARE(m_fx->tableStatus(QLatin1String(table)), QStringLiteral("空闲"));
}

void TestBillDialogs::emptyBillSettlesWithZero()
{
    const QString bill = m_fx->openBill({QStringLiteral("D09")});
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("D09"), bill, nullptr);
    QCOMPARE(checkout.findChild<QLabel*>(QStringLiteral("Label_ysje"))->text(), QStringLiteral("0"));
    // A cleared payment still settles a bill whose due is 0.
    checkout.findChild<QLineEdit*>(QStringLiteral("RzEdit_bkzf"))->clear();
    QVERIFY(checkout.settle());
    // With no member chosen the bill is stored with discount 1.0 under 普通宾客.
    QCOMPARE(m_fx->text(QStringLiteral("select JE || '/' || ZK || '/' || Status || '/' || VIPName from CY_KDZB "
                                       "where DJBH = ?"),
                        {bill}),
             QStringLiteral("0.0/1.0/已结账单/普通宾客"));
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D09")), QStringLiteral("空闲"));
}

void TestBillDialogs::failedCheckoutStaysOpenAndChangesNothing()
{
    const QString bill = m_fx->openBill({QStringLiteral("D12")});
    m_fx->addLine(bill, QStringLiteral("D12"), 50);
    TFrmCustJZ first(m_fx->data(), QStringLiteral("D12"), bill, nullptr);
    // Both dialogs are opened on the same bill before either settles.
    TFrmCustJZ second(m_fx->data(), QStringLiteral("D12"), bill, nullptr);
    // The server's checkout fails half-way (a disk error, say): a trigger stands in.
    const QString dataFolder = m_fx->server().dataFolder();
    // The trigger aborts the tables' update, so the checkout fails after it has started writing.
    lumo::test::runOnAccountDatabase(dataFolder, QStringLiteral("CREATE TRIGGER failing_step AFTER UPDATE ON "
                                                                "CY_HouseTable BEGIN SELECT RAISE(ABORT, 'x'); END"));
    QVERIFY(!first.settle());
    // The failure message leads with this sentence; the server's error may follow it.
    QVERIFY(MessageBox::lastShown().text.startsWith(QStringLiteral("结账失败，账单未保存！")));
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D12")), QStringLiteral("占用"));
    lumo::test::runOnAccountDatabase(dataFolder, QStringLiteral("DROP TRIGGER failing_step"));
    // With the trigger gone, the same dialog can settle: the failed attempt left it usable.
    QVERIFY(first.settle());
    // The second dialog, built while the bill was open, is refused once the first has settled.
    QVERIFY(!second.settle());
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("此账单已经结账，不能重复结账！"));
}

void TestBillDialogs::enterMovesOnAndPressesOnlyAFocusedButton_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("field");
    // Each row opens a bill with a line of 20 on its table; the opening dialog is built on Y04
    // instead.
    QTest::addColumn<QString>("table"); // a free table, one per row: each row opens a bill on it
    QTest::newRow("guest count in 顾客开单") << "TFrmCustKD"
                                             << "DBEdit_BKSL"
                                             << "B01";
    QTest::newRow("note in 顾客开单") << "TFrmCustKD"
                                      << "DBEdit_BZ"
                                      << "B03";
    QTest::newRow("search in 增加消费") << "TFrmCustXF"
                                        << "RzEditSearch"
                                        << "B04";
    QTest::newRow("payment in 收银结账") << "TFrmCustJZ"
                                         << "RzEdit_bkzf"
                                         << "B06";
    QTest::newRow("note in 收银结账") << "TFrmCustJZ"
                                      << "RzEdit_BZ"
                                      << "Y01";
}

// Enter in a field moves on and changes nothing; Enter on a focused button presses it.
void TestBillDialogs::enterMovesOnAndPressesOnlyAFocusedButton()
{
    QFETCH(QString, dialogName);
    QFETCH(QString, field);
    QFETCH(QString, table);
    const QString bill = m_fx->openBill({table});
    m_fx->addLine(bill, table, 20);
    std::unique_ptr<QDialog> dialog;
    // The opening dialog always opens on Y04, so Y04 staying 空闲 shows that Enter did not save it.
    if (dialogName == QLatin1String("TFrmCustKD"))
        dialog = std::make_unique<TFrmCustKD>(m_fx->data(), QStringLiteral("Y04"), QString(), nullptr);
    else if (dialogName == QLatin1String("TFrmCustXF"))
        dialog = std::make_unique<TFrmCustXF>(m_fx->data(), table, bill, nullptr);
    else
        dialog = std::make_unique<TFrmCustJZ>(m_fx->data(), table, bill, nullptr);
    // Shown and made active so focus and key events reach the field.
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    auto* edit = dialog->findChild<QWidget*>(field);
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    // Enter moved focus off the field without closing the dialog, settling the bill or opening
    // Y04.
    QVERIFY(QApplication::focusWidget() != edit);
    QCOMPARE(m_fx->text(QStringLiteral("select ifnull(Status, '') from CY_KDZB where DJBH = ?"), {bill}), QString());
    QCOMPARE(m_fx->tableStatus(QStringLiteral("Y04")), QStringLiteral("空闲"));

    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("RzBitBtnCancel"));
    QVERIFY(cancel);
    cancel->setFocus();
    // Enter on the focused cancel button presses it: the dialog hides with Rejected.
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

// A cashier walks the checkout with Enter alone: each control it lands on shows the focus as a
// Tab would (the check boxes and buttons draw it only then), a check box is passed over rather
// than pressing the dialog's default button, and only Enter on "结账" settles.
void TestBillDialogs::enterWalksTheCheckoutShowingWhereItIs()
{
    // The demo's party at D03, which no other case here touches.
    const QString bill = m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D03'"));
    // The case depends on the demo bill at D03 being there.
    QVERIFY(!bill.isEmpty());
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("D03"), bill, nullptr);
    QVERIFY(showActive(checkout));
    const QStringList walk = {QStringLiteral("RzEdit_bkzf"), QStringLiteral("RzEdit_BZ"),
                              QStringLiteral("RzCheckBox_gz"), QStringLiteral("RzCheckBox_mf"),
                              QStringLiteral("RzBitBtnSave")};
    // Checkout opens with focus on the payment, the first stop of the walk.
    QCOMPARE(QApplication::focusWidget()->objectName(), walk.first());
    for (qsizetype i = 1; i < walk.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The message names the control Enter was pressed on, should the dialog close there.
        QVERIFY2(checkout.isVisible(), qPrintable(walk.at(i - 1)));
        QCOMPARE(QApplication::focusWidget()->objectName(), walk.at(i));
        // The attribute Qt sets after keyboard focus moves, which makes check boxes and buttons
        // draw their focus.
        QVERIFY(checkout.testAttribute(Qt::WA_KeyboardFocusChange));
    }
    // Walking over every control with Enter settled nothing.
    QCOMPARE(m_fx->text(QStringLiteral("select ifnull(Status, '') from CY_KDZB where DJBH = ?"), {bill}), QString());
    // Enter passed the free check box without ticking it.
    QVERIFY(!checkout.findChild<QCheckBox*>(QStringLiteral("RzCheckBox_mf"))->isChecked());
    // Only Enter on the settle button settles and closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!checkout.isVisible());
    QCOMPARE(m_fx->text(QStringLiteral("select Status from CY_KDZB where DJBH = ?"), {bill}),
             QStringLiteral("已结账单"));
}

// Opening a bill from the keyboard: Enter goes from the guest count through the fields to "确定"
// (the tables' grids keep Enter, so they come after the buttons). The grids of rows are read, not
// edited: Tab leaves one for the next control in the order they stand, instead of stepping
// through its cells out of sight and on to the next row (which would change the table "添加"
// takes).
void TestBillDialogs::tabLeavesARowGridWithItsRowKept()
{
    TFrmCustKD opening(m_fx->data(), QStringLiteral("D09"), QString(), nullptr);
    QVERIFY(showActive(opening));
    const QStringList byEnter = {QStringLiteral("DBEdit_BKSL"), QStringLiteral("DBEdit_ServerName"),
                                 QStringLiteral("DBEdit_BZ"), QStringLiteral("RzCheckBox1"),
                                 QStringLiteral("RzBitBtnSave")};
    // The first entry is checked without a key press: it is where focus starts.
    for (qsizetype i = 0; i < byEnter.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), byEnter.at(i));
    }
    // Enter reached the save button without saving, so D09 is still free.
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D09")), QStringLiteral("空闲"));

    auto* available = opening.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    available->setFocus();
    // The row current when the grid takes focus, kept to check after tabbing.
    const int row = available->currentIndex().row();
    QVERIFY(row >= 0);
    const QStringList byTab = {QStringLiteral("RzBitBtn_Add"), QStringLiteral("RzBitBtn_Delete"),
                               QStringLiteral("DBGridEh2")};
    for (const QString& next : byTab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
    // Tabbing out left the grid's current row, the one "添加" takes, as it was.
    QCOMPARE(available->currentIndex().row(), row);
    // Rejected, so D09 stays free for later cases.
    opening.reject();
}

// Dish after dish from the keyboard: the code and Enter, the quantity and Enter, Enter on "增加";
// the cursor is then back in the search with the code selected for the next dish, so a second
// Enter does not add the dish again, and the quantity is 1 again, so the next dish does not
// silently take this one's.
void TestBillDialogs::orderingFromTheKeyboardComesBackToTheSearch()
{
    // The demo's party at D07, which no other case here touches.
    const QString bill = m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D07'"));
    TFrmCustXF ordering(m_fx->data(), QStringLiteral("D07"), bill, nullptr);
    QVERIFY(showActive(ordering));
    auto* search = ordering.findChild<QLineEdit*>(QStringLiteral("RzEditSearch"));
    auto* quantity = ordering.findChild<QLineEdit*>(QStringLiteral("RzSpinEditSL"));
    auto* lines = ordering.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    auto* rows = qobject_cast<ClientDataSet*>(lines->model());
    QVERIFY(rows);
    // The lines already on the demo bill, so the check counts only the added one.
    const int served = rows->RecordCount();
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, QStringLiteral("0015"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), quantity);
    QTest::keyClicks(quantity, QStringLiteral("2"));
    QTest::keyClick(quantity, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("RzButtonAdd"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One line added, with the typed quantity 2.
    QCOMPARE(rows->RecordCount(), served + 1);
    QCOMPARE(rows->FieldByName(QStringLiteral("SL")).AsFloat(), 2.0); // the line just added is current
    QCOMPARE(QApplication::focusWidget(), search);
    // The code is selected, so the next typed code replaces it.
    QCOMPARE(search->selectedText(), QStringLiteral("0015"));
    QCOMPARE(quantity->text(), QStringLiteral("1"));
    // A second Enter on the search adds nothing: the count stays at one more.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(rows->RecordCount(), served + 1);
    // Answered No, closing drops the added line, so the demo bill at D10 and D07 stays as it was.
    MessageBox::setNextAnswer(QMessageBox::No);
    ordering.reject();
}

// Deleting a line leaves the cursor on the line that followed it, and the grid shows that line:
// the grid stepping off the removed row must not carry the cursor one line further, where the
// next 删除菜品 or 顾客赠菜 would act on a line the cashier did not choose.
void TestBillDialogs::deletingALineLeavesTheCursorOnTheNext()
{
    // The demo's party at D10, which no other case here touches.
    const QString bill = m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D10'"));
    TFrmCustXF ordering(m_fx->data(), QStringLiteral("D10"), bill, nullptr);
    auto* grid = ordering.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    auto* rows = qobject_cast<ClientDataSet*>(grid->model());
    // At least three lines, so each deletion in the loop has a following line.
    QVERIFY(rows && rows->RecordCount() >= 3);
    const auto idAt = [rows](int row) {
        return rows->data(rows->index(row, rows->FieldIndex(QStringLiteral("ID"))), Qt::EditRole);
    };
    for (const int chosen : {0, 1}) {
        // SetRecNo counts from 1 and CurrentRow from 0: rec chosen + 1 is row chosen.
        rows->SetRecNo(chosen + 1);
        // The ID of the line after the chosen one, which must become current.
        const QVariant next = idAt(chosen + 1);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        ordering.deleteLine();
        // After deleting row 0 the old row 1 is now row 0 and current; then row 1 is chosen and
        // the line after it takes its place.
        QCOMPARE(rows->CurrentRow(), chosen);
        QCOMPARE(rows->FieldByName(QStringLiteral("ID")).Value(), next);
        QCOMPARE(grid->currentIndex().row(), chosen);
    }
    // Answered No, the deletions are not saved.
    MessageBox::setNextAnswer(QMessageBox::No);
    ordering.reject();
}

// A search reopens the goods: the grid keeps its five captioned columns, and the mnemonic shows.
void TestBillDialogs::searchKeepsTheGoodsColumns()
{
    const QString bill = m_fx->openBill({QStringLiteral("Y06")});
    TFrmCustXF ordering(m_fx->data(), QStringLiteral("Y06"), bill, nullptr);
    auto* grid = ordering.findChild<QTableView*>(QStringLiteral("GridXF"));
    QVERIFY(grid);
    // The visible columns in the order shown: caption, and the first row's text.
    const auto shown = [grid](int role) {
        QStringList texts;
        QHeaderView* header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (grid->isColumnHidden(column))
                continue;
            texts.append(role == Qt::DisplayRole ? grid->model()->index(0, column).data().toString()
                                                 : grid->model()->headerData(column, Qt::Horizontal).toString());
        }
        return texts;
    };
    const QStringList captions = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("助记码"),
                                  QStringLiteral("价格"), QStringLiteral("单位")};
    QCOMPARE(shown(-1), captions);
    // Searching rebuilds the goods, and the captions must come back the same, as they must after
    // clearing the search.
    ordering.search(QStringLiteral("0"));
    QCOMPARE(shown(-1), captions);
    ordering.search(QString());
    QCOMPARE(shown(-1), captions);
    QVERIFY(!shown(Qt::DisplayRole).value(2).isEmpty()); // the dish's mnemonic
    ordering.reject();
}

// A note or a waiter's name longer than its column is cut as it is entered, not stored whole.
void TestBillDialogs::textFieldsTakeNoMoreThanTheirColumns()
{
    TFrmCustKD opening(m_fx->data(), QStringLiteral("Y04"), QString(), nullptr);
    // 60 characters, 10 over the 50 the fields keep.
    const QString tooLong(60, QChar(0x8fa3)); // 60 × 辣
    for (const char* name : {"DBEdit_ServerName", "DBEdit_BZ"}) {
        auto* edit = opening.findChild<QLineEdit*>(QLatin1String(name));
        QVERIFY(edit);
        // insert bypasses typing, as a paste does, and the text is still cut to 50.
        edit->insert(tooLong); // as pasted
        QCOMPARE(edit->text().size(), 50);
    }
    opening.reject();
}

void TestBillDialogs::treeAddsADishTheSearchHides()
{
    const QString bill = m_fx->openBill({QStringLiteral("D08")}); // freed by the checkout above
    TFrmCustXF ordering(m_fx->data(), QStringLiteral("D08"), bill, nullptr);
    // Index 1 is the categories page holding the tree.
    ordering.findChild<QTabWidget*>(QStringLiteral("RzPageClient"))->setCurrentIndex(1); // the categories
    auto* tree = ordering.findChild<QTreeWidget*>(QStringLiteral("stDBTree1"));
    QVERIFY(tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0);
    // The first dish of the first category, taken before the search hides it.
    QTreeWidgetItem* dish = tree->topLevelItem(0)->child(0);
    auto* search = ordering.findChild<QLineEdit*>(QStringLiteral("RzEditSearch"));
    search->setText(QStringLiteral("zzz"));
    // With every dish hidden by the search, the tree can still add one.
    ordering.search(search->text()); // hides every dish
    auto* lines = ordering.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
    const int before = lines->model()->rowCount();
    ordering.treeDoubleClicked(dish);
    QCOMPARE(lines->model()->rowCount(), before + 1);
    // Adding from the tree clears the search text.
    QVERIFY(search->text().isEmpty());
    // Answered No, the added line is dropped on closing.
    MessageBox::setNextAnswer(QMessageBox::No);
    ordering.reject();
}

void TestBillDialogs::pickerKeysOpenTheMembersList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    // F4 and Alt+Down open the list; Down alone does not.
    QTest::newRow("F4") << int(Qt::Key_F4) << 0 << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("Down alone") << int(Qt::Key_Down) << 0 << false;
}

// In checkout's member field F4 or Alt+Down opens the members list, as its "..." button does.
void TestBillDialogs::pickerKeysOpenTheMembersList()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    // static: the bill is opened once, on the first row, and shared by all three; D05 stays
    // occupied between them.
    static const QString bill = m_fx->openBill({QStringLiteral("D05")}); // freed by the checkout above
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("D05"), bill, nullptr);
    QStringList opened;
    // Records which dialog would open and rejects it, so no list is actually shown; cleanup
    // removes this runner.
    lumo::client::ModalRunner::set([&opened](QDialog& dialog) {
        opened.append(dialog.objectName());
        return int(QDialog::Rejected);
    });
    auto* member = checkout.findChild<QLineEdit*>(QStringLiteral("RzButtonEdit_VIP"));
    QTest::keyClick(member, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(opened.size(), opens ? 1 : 0);
    checkout.reject();
}

// The receipt goes out a line at a time, slowly: the window keeps painting and says it prints.
void TestBillDialogs::printingKeepsTheWindowAlive()
{
    // The receipt port is the terminal's slave path; what the window prints is read back from the
    // master side.
    lumo::test::PseudoTerminal printer;
    QVERIFY(!printer.slave.isEmpty());
    QTemporaryDir home;
    // The client reads its settings from this home; it is unset after printing so later cases do
    // not read the temporary settings.
    qputenv("LUMO_CLIENT_HOME", home.path().toUtf8());
    QFile settings(home.filePath(QStringLiteral("SysConfig.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Port and per-line delay of the receipt, so printing takes long enough for the heartbeat to
    // fire.
    settings.write(QStringLiteral("[Print]\nReceiptPort=%1\nReceiptLineDelay=20\n").arg(printer.slave).toUtf8());
    settings.close();

    // D06 was freed by the checkout above.
    const QString bill = m_fx->openBill({QStringLiteral("D06")});
    m_fx->addLine(bill, QStringLiteral("D06"), 28);
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("D06"), bill, nullptr);
    checkout.show();
    auto* print = checkout.findChild<QPushButton*>(QStringLiteral("RzBitBtn_Print"));
    int ticks = 0;
    QStringList captions;
    // Every 5 ms the timer counts a tick and notes the print button's caption; ticks happen only
    // if the event loop runs while printing.
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        ++ticks;
        captions.append(print->text());
    });
    heartbeat.start(5);
    checkout.printReceipt();
    heartbeat.stop();
    qunsetenv("LUMO_CLIENT_HOME");

    QVERIFY2(ticks > 0, "the window froze while printing");
    QVERIFY(captions.contains(QStringLiteral("正在打印…")));
    // After printing the button's caption is back and the button is enabled again.
    QCOMPARE(print->text(), QStringLiteral("打印"));
    QVERIFY(print->isEnabled());
    // The printed bytes hold the line total of 28 in GBK, the encoding the receipt is written in.
    QVERIFY(printer.readAll().contains(toGbk(QStringLiteral("金额合计:28.00"))));
    QVERIFY(MessageBox::shown().isEmpty());
    checkout.reject();
}

void TestBillDialogs::closingOrderingAsksBeforeDroppingLines_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("savedLines");
    // Cancel keeps the dialog open with nothing saved; No closes and drops the line; Yes closes
    // and saves it.
    QTest::newRow("cancel keeps the dialog") << int(QMessageBox::Cancel) << true << 0;
    QTest::newRow("no drops the lines") << int(QMessageBox::No) << false << 0;
    QTest::newRow("yes saves them") << int(QMessageBox::Yes) << false << 1;
}

void TestBillDialogs::closingOrderingAsksBeforeDroppingLines()
{
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    QFETCH(int, savedLines);
    // static, so the three rows take B05, Y02 and Y03 in row order, one bill each.
    static int table = 0; // a table of its own for each row
    const QString code = QStringList{QStringLiteral("B05"), QStringLiteral("Y02"), QStringLiteral("Y03")}.at(table++);
    const QString bill = m_fx->openBill({code});
    TFrmCustXF ordering(m_fx->data(), code, bill, nullptr);
    ordering.show();
    QVERIFY(ordering.addLine());
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    ordering.reject();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("是否保存对当前资料的修改?"));
    QCOMPARE(ordering.isVisible(), stillOpen);
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD where DJBH = ?"), {bill}), double(savedLines));
    // A dialog left open is closed with No, so its line is not saved.
    if (stillOpen) {
        MessageBox::setNextAnswer(QMessageBox::No);
        ordering.reject();
    }
}

void TestBillDialogs::paymentTakesDigitsAndLeavesNavigationAlone_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typedAfter12");
    QTest::addColumn<bool>("keepsFocus");
    // After "12": digits and the point are taken, letters and minus refused; backspace and Ctrl+A
    // act as editing; Tab and Enter move focus without changing the text.
    QTest::newRow("digit") << int(Qt::Key_5) << 0 << "125" << true;
    QTest::newRow("point") << int(Qt::Key_Period) << 0 << "12." << true;
    QTest::newRow("letter refused") << int(Qt::Key_A) << 0 << "12" << true;
    QTest::newRow("minus refused") << int(Qt::Key_Minus) << 0 << "12" << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "1" << true;
    QTest::newRow("select all") << int(Qt::Key_A) << int(Qt::ControlModifier) << "12" << true;
    QTest::newRow("tab moves on") << int(Qt::Key_Tab) << 0 << "12" << false;
    QTest::newRow("enter moves on") << int(Qt::Key_Return) << 0 << "12" << false;
}

void TestBillDialogs::paymentTakesDigitsAndLeavesNavigationAlone()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typedAfter12);
    QFETCH(bool, keepsFocus);
    // static: opened on the first row only and reused by the others.
    static const QString bill = m_fx->openBill({QStringLiteral("Y05")}); // one bill for every row
    TFrmCustJZ checkout(m_fx->data(), QStringLiteral("Y05"), bill, nullptr);
    checkout.show();
    QApplication::setActiveWindow(&checkout);
    auto* pay = checkout.findChild<QLineEdit*>(QStringLiteral("RzEdit_bkzf"));
    pay->setFocus();
    // Cleared so the pre-filled payment does not precede the typed 12.
    pay->clear();
    QTest::keyClicks(pay, QStringLiteral("12"));
    QTest::keyClick(pay, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pay->text(), typedAfter12);
    QCOMPARE(QApplication::focusWidget() == pay, keepsFocus);
    checkout.reject();
}

void TestBillDialogs::pricePickerTakesWholeDigits()
{
    QString chosen;
    // The callback receives the price when the picker is accepted.
    TFrmSelectPrice picker(QStringLiteral("0011"), QString(),
                           [&](const QString&, const QString& price) { chosen = price; });
    picker.show();
    QApplication::setActiveWindow(&picker);
    auto* price = picker.findChild<QComboBox*>(QStringLiteral("CombPrice"));
    price->setFocus();
    // Letters and the point are refused, so "1a2.5" leaves only the digits 125.
    QTest::keyClicks(price, QStringLiteral("1a2.5"));
    QCOMPARE(price->currentText(), QStringLiteral("125"));
    QTest::keyClick(price, Qt::Key_Backspace);
    QCOMPARE(price->currentText(), QStringLiteral("12"));
    // Choosing from the list still works from the keyboard; the caption stands for its price.
    QCOMPARE(price->count(), 6);
    QTest::keyClick(price, Qt::Key_Down);
    // Down picks a list entry, and the edit then shows that entry's caption.
    QCOMPARE(price->currentText(), price->itemText(price->currentIndex()));
    picker.accept();
    // The price handed back is the caption's part after the full-width colon.
    QCOMPARE(chosen, price->itemText(price->currentIndex()).section(QStringLiteral("："), 1));
}

// A full QApplication, since these cases show widgets and send them key events.
QTEST_MAIN(TestBillDialogs)
#include "test_bill_dialogs.moc"
