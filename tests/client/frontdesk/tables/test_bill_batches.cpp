/*
 * Checks the bill's money rules and its server transactions. The pure rules come first:
 * CheckoutAmounts is driven through start, member, tick boxes and typed payment, and guestCount
 * and lineQuantity through typed text. The transaction cases open bills with openBill, add lines
 * and settle with settleBill against one BillFixture kept for the whole class, so each case works
 * on tables of its own. Failures are forced with SQLite triggers written straight into the account
 * database and dropped before the checks. One case races two threads, each with its own
 * connection, to open the same table.
 */
#include "bill_fixture.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/checkout_rules.h"
#include "client/frontdesk/tables/store/typed_numbers.h"
#include "client/session/server_connection.h"

#include <QtTest>

#include <thread>

using namespace lumo::client;

// The bill's money rules, and the opening and settlement transactions against a real server.
class TestBillBatches : public QObject {
    Q_OBJECT

private slots:
    // Created once, not per case, so the cases share one server and keep apart by using different
    // tables (D01–D12).
    void initTestCase() { m_fx = std::make_unique<BillFixture>(); }
    // An empty hook is set after every case, so no hook outlives the case that set it.
    void cleanup() { setBatchTestHook({}); }

    void checkoutAmounts_data();
    void checkoutAmounts();
    void changeFollowsBothAmounts();
    void typedNumbers_data();
    void typedNumbers();
    void settlementWritesHeaderTablesAndPoints();
    void settlementFailingHalfWayChangesNothing_data();
    void settlementFailingHalfWayChangesNothing();
    void secondSettlementIsRefused();
    void linesAddedAfterTheAmountWasShownAreNotSettled();
    void twoWorkstationsOpeningOneTable();

private:
    // Builds the settlement the checkout would send: the due amount as the server reports it, a
    // member only when one other than kOrdinaryGuest is named (rate is ignored otherwise), and the
    // payment the amounts pre-fill, since none is typed.
    Settlement settlementFor(const QString& billNo, const QString& member = kOrdinaryGuest, double rate = 0);
    std::unique_ptr<BillFixture> m_fx;
};

// Each row is applied in order: start with the due text, choose a member when rate is not 0, apply
// the ticks, then type the payment.
void TestBillBatches::checkoutAmounts_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<double>("rate");   // 0: ordinary guest
    QTest::addColumn<QString>("ticks"); // "free", "free-untick", "account", or empty
    QTest::addColumn<QString>("pay");   // typed afterwards; empty keeps what the dialog put
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("benefit");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("zk");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("sufficient");

    // With no lines everything is zero; an ordinary guest's discount reads "1", and the bill still
    // counts as settled and sufficient.
    QTest::newRow("no lines") << "0" << 0.0 << ""
                              << ""
                              << "0"
                              << "0"
                              << "0.00"
                              << "1"
                              << "已结账单" << 0.0 << true;
    // 100 × 0.85 gives 85 received and 15 benefit; paying 100 leaves 15 change, and the points
    // follow the 100 handed over.
    QTest::newRow("member 0.85 on 100, pays 100") << "100" << 0.85 << ""
                                                  << "100"
                                                  << "85"
                                                  << "15"
                                                  << "15"
                                                  << "0.85"
                                                  << "已结账单" << 100.0 << true;
    // 58.5 due, 50 paid: change goes negative to -8.5 and the payment is insufficient, yet points
    // still follow the 50 paid.
    QTest::newRow("ordinary guest short") << "58.5" << 0.0 << ""
                                          << "50"
                                          << "58.5"
                                          << "0"
                                          << "-8.5"
                                          << "1"
                                          << "已结账单" << 50.0 << false;
    // Free drops the amount received and the change to 0, while the benefit of 15 and the discount
    // 0.85 stay shown; no points.
    QTest::newRow("free") << "100" << 0.85 << "free"
                          << ""
                          << "0"
                          << "15"
                          << "0"
                          << "0.85"
                          << "免费账单" << 0.0 << true;
    // Unticking restores the undiscounted amount although the member stays chosen.
    QTest::newRow("free unticked") << "100" << 0.85 << "free-untick"
                                   << ""
                                   << "100"
                                   << "15"
                                   << "0"
                                   << "0.85"
                                   << "已结账单" << 100.0 << true;
    // On account receives nothing and earns no points; only the status differs from an empty bill.
    QTest::newRow("on account") << "80" << 0.0 << "account"
                                << ""
                                << "0"
                                << "0"
                                << "0"
                                << "1"
                                << "挂账账单" << 0.0 << true;
    // Change keeps the typed precision (12.345 − 10 = 2.345) while points are rounded to 12.35.
    QTest::newRow("points round to two decimals") << "10" << 0.0 << ""
                                                  << "12.345"
                                                  << "10"
                                                  << "0"
                                                  << "2.345"
                                                  << "1"
                                                  << "已结账单" << 12.35 << true;
}

// Guests may be left empty or zero but must be a whole, non-negative number below 10000; a
// quantity must be a positive number, fractions allowed, and an empty quantity is refused.
void TestBillBatches::typedNumbers_data()
{
    QTest::addColumn<bool>("guests"); // else a line quantity
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value"); // null when refused or nothing typed
    QTest::addColumn<bool>("refused");
    QTest::newRow("guests typed") << true << " 6 " << QVariant(6) << false;
    QTest::newRow("guests left empty") << true << "" << QVariant() << false;
    QTest::newRow("guests zero") << true << "0" << QVariant(0) << false;
    QTest::newRow("guests text") << true << "abc" << QVariant() << true;
    QTest::newRow("guests negative") << true << "-2" << QVariant() << true;
    QTest::newRow("guests fraction") << true << "2.5" << QVariant() << true;
    QTest::newRow("guests too many") << true << "10000" << QVariant() << true;
    QTest::newRow("quantity") << false << "2" << QVariant(2.0) << false;
    QTest::newRow("quantity fraction") << false << "0.5" << QVariant(0.5) << false;
    QTest::newRow("quantity zero") << false << "0" << QVariant() << true;
    QTest::newRow("quantity negative") << false << "-2" << QVariant() << true;
    QTest::newRow("quantity text") << false << "abc" << QVariant() << true;
    QTest::newRow("quantity empty") << false << "" << QVariant() << true;
}

// What a cashier types for guests and quantities: accepted as a number, or refused in Chinese.
void TestBillBatches::typedNumbers()
{
    QFETCH(bool, guests);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(bool, refused);
    // Which parser runs depends on the row; both return a value and a refusal text.
    const TypedNumber typed = guests ? guestCount(text) : lineQuantity(text);
    QCOMPARE(typed.value, value);
    // Refused exactly when a refusal text is present, and that text must name the field it is
    // about.
    QCOMPARE(!typed.refusal.isEmpty(), refused);
    if (refused)
        QVERIFY(typed.refusal.contains(guests ? QStringLiteral("顾客数量") : QStringLiteral("消费数量")));
}

// 找零 follows both amounts: a payment typed before a member, 免费 or 挂账 leaves no change behind.
void TestBillBatches::changeFollowsBothAmounts()
{
    CheckoutAmounts amounts;
    // Due 100, paid 300: change 200.
    amounts.start(QStringLiteral("100"));
    amounts.setPayText(QStringLiteral("300"));
    QCOMPARE(amounts.change(), QStringLiteral("200"));
    // Choosing a 0.85 member takes the change to 0 rather than 300 − 85 = 215.
    amounts.chooseMember(QStringLiteral("刘洋"), 0.85, QStringLiteral("0"));
    QCOMPARE(amounts.change(), QStringLiteral("0"));
    // Paying 100 against the discounted 85 leaves 15.
    amounts.setPayText(QStringLiteral("100"));
    QCOMPARE(amounts.change(), QStringLiteral("15"));
    // Ticking free takes the change back to 0.
    amounts.setFree(true);
    QCOMPARE(amounts.change(), QStringLiteral("0"));
}

void TestBillBatches::checkoutAmounts()
{
    QFETCH(QString, due);
    QFETCH(double, rate);
    QFETCH(QString, ticks);
    QFETCH(QString, pay);
    CheckoutAmounts amounts;
    amounts.start(due);
    if (rate != 0)
        amounts.chooseMember(QStringLiteral("刘洋"), rate, QStringLiteral("0"));
    // Free and on account exclude each other: ticking one disables the other's box.
    if (ticks.startsWith(QLatin1String("free"))) {
        amounts.setFree(true);
        QVERIFY(!amounts.onAccountEnabled());
        // Unticking happens after the member was chosen, so the row shows whether the discount
        // comes back with it.
        if (ticks == QLatin1String("free-untick"))
            amounts.setFree(false);
    } else if (ticks == QLatin1String("account")) {
        amounts.setOnAccount(true);
        QVERIFY(!amounts.freeEnabled());
    }
    // An empty pay column keeps the amount CheckoutAmounts pre-filled, so received and points
    // follow that amount.
    if (!pay.isEmpty())
        amounts.setPayText(pay);
    QTEST(amounts.received(), "received");
    QTEST(amounts.benefit(), "benefit");
    QTEST(amounts.change(), "change");
    QTEST(amounts.discountText(), "zk");
    QTEST(amounts.status(), "status");
    QTEST(amounts.points(0), "points");
    QTEST(amounts.paymentSufficient(), "sufficient");
}

Settlement TestBillBatches::settlementFor(const QString& billNo, const QString& member, double rate)
{
    CheckoutAmounts amounts;
    amounts.start(amountDueText(m_fx->cn(), billNo));
    if (member != kOrdinaryGuest)
        amounts.chooseMember(member, rate, QStringLiteral("0"));
    return settlementOf(billNo, amounts, 0);
}

void TestBillBatches::settlementWritesHeaderTablesAndPoints()
{
    // The first table listed becomes the main table of every table on the bill.
    const QString bill = m_fx->openBill({QStringLiteral("D01"), QStringLiteral("D02"), QStringLiteral("D04")});
    for (const char* table : {"D01", "D02", "D04"}) {
        QCOMPARE(m_fx->tableStatus(QLatin1String(table)), QStringLiteral("占用"));
        QCOMPARE(m_fx->text(QStringLiteral("select MasterBH from CY_HouseTable where BH = ?"), {QLatin1String(table)}),
                 QStringLiteral("D01"));
    }
    m_fx->addLine(bill, QStringLiteral("D01"), 60);
    // With 60 on D01, 20 × 2 on D04 makes the 100 checked below as JE, and 85 after the 0.85
    // discount.
    m_fx->addLine(bill, QStringLiteral("D04"), 20, 2);
    const double before = m_fx->memberPoints(QStringLiteral("刘洋"));

    // The member and rate go into the settlement; no payment is typed, so the pre-filled 85 is
    // what is paid.
    const QStringList freed = settleBill(m_fx->cn(), settlementFor(bill, QStringLiteral("刘洋"), 0.85));

    // All three tables of the bill are reported freed, not only the main one.
    QCOMPARE(freed.size(), 3);
    for (const char* table : {"D01", "D02", "D04"}) {
        QCOMPARE(m_fx->tableStatus(QLatin1String(table)), QStringLiteral("空闲"));
        // One concatenation checks the bill number and the main table together; both must be
        // cleared.
        QCOMPARE(m_fx->text(QStringLiteral("select DJBH || MasterBH from CY_HouseTable where BH = ?"),
                            {QLatin1String(table)}),
                 QString());
    }
    // One query template, with the header column filled in per check.
    const QString header = QStringLiteral("select %1 from CY_KDZB where DJBH = ?");
    QCOMPARE(m_fx->number(header.arg(QStringLiteral("JE")), {bill}), 100.0);
    QCOMPARE(m_fx->number(header.arg(QStringLiteral("YSJE")), {bill}), 85.0);
    QCOMPARE(m_fx->number(header.arg(QStringLiteral("ZK")), {bill}), 0.85);
    QCOMPARE(m_fx->text(header.arg(QStringLiteral("Status")), {bill}), QStringLiteral("已结账单"));
    QCOMPARE(m_fx->text(header.arg(QStringLiteral("VIPName")), {bill}), QStringLiteral("刘洋"));
    // Points on what the guest handed over, which the dialog pre-fills with the discounted amount.
    QCOMPARE(m_fx->memberPoints(QStringLiteral("刘洋")), before + 85);
}

void TestBillBatches::settlementFailingHalfWayChangesNothing_data()
{
    // Each row names the table whose update the trigger aborts: the bill header, the tables, or
    // the member's points.
    QTest::addColumn<QString>("failingStep");
    QTest::newRow("the header") << QStringLiteral("UPDATE ON CY_KDZB");
    QTest::newRow("the tables") << QStringLiteral("UPDATE ON CY_HouseTable");
    QTest::newRow("the points") << QStringLiteral("UPDATE ON VIP");
}

void TestBillBatches::settlementFailingHalfWayChangesNothing()
{
    QFETCH(QString, failingStep);
    const QString bill = m_fx->openBill({QStringLiteral("D05"), QStringLiteral("D06")});
    m_fx->addLine(bill, QStringLiteral("D05"), 100);
    const double before = m_fx->memberPoints(QStringLiteral("张伟"));
    // The server's checkout fails at one of its steps (a disk error, say): a trigger stands in.
    lumo::test::runOnAccountDatabase(
        m_fx->server().dataFolder(),
        QStringLiteral("CREATE TRIGGER failing_step AFTER %1 BEGIN SELECT RAISE(ABORT, 'failed here'); END")
            .arg(failingStep));
    // The abort must reach the client as a ServerError, not as a success or a refusal.
    QVERIFY_THROWS_EXCEPTION(ServerError, settleBill(m_fx->cn(), settlementFor(bill, QStringLiteral("张伟"), 0.9)));
    // Dropped before the checks, so the later reads and the second settlement run without it.
    lumo::test::runOnAccountDatabase(m_fx->server().dataFolder(), QStringLiteral("DROP TRIGGER failing_step"));

    // ifnull makes a null and an empty status compare alike: the header holds no settled status.
    QCOMPARE(m_fx->text(QStringLiteral("select ifnull(Status, '') from CY_KDZB where DJBH = ?"), {bill}), QString());
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D05")), QStringLiteral("占用"));
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D06")), QStringLiteral("占用"));
    QCOMPARE(m_fx->memberPoints(QStringLiteral("张伟")), before);
    // The bill can still be settled afterwards.
    QCOMPARE(settleBill(m_fx->cn(), settlementFor(bill)).size(), 2);
}

void TestBillBatches::secondSettlementIsRefused()
{
    // One settlement is built and sent twice.
    const QString bill = m_fx->openBill({QStringLiteral("D08")});
    m_fx->addLine(bill, QStringLiteral("D08"), 40);
    const Settlement settlement = settlementFor(bill, QStringLiteral("王芳"), 0.95);
    const double before = m_fx->memberPoints(QStringLiteral("王芳"));
    settleBill(m_fx->cn(), settlement);
    // The table is opened again by the next guests before the second checkout arrives.
    const QString next = m_fx->openBill({QStringLiteral("D08")});
    try {
        settleBill(m_fx->cn(), settlement);
        QFAIL("a settled bill was settled again");
    } catch (const BatchRefused& refused) {
        // The refusal carries the same text the checkout would show for a bill that is no longer
        // open.
        QCOMPARE(refused.reason(), settlementRefusalMessage(kBillNotOpenReason));
    }
    // Points were added once: 40 × 0.95 = 38.
    QCOMPARE(m_fx->memberPoints(QStringLiteral("王芳")), before + 38);
    // The new guests' bill and status are untouched by the refused checkout.
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D08'")), next);
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D08")), QStringLiteral("占用"));
}

void TestBillBatches::linesAddedAfterTheAmountWasShownAreNotSettled()
{
    const QString bill = m_fx->openBill({QStringLiteral("D09")});
    m_fx->addLine(bill, QStringLiteral("D09"), 30);
    // The settlement is fixed when the 30 is shown, as the dialog does.
    const Settlement shown = settlementFor(bill);
    m_fx->addLine(bill, QStringLiteral("D09"), 12); // another workstation orders meanwhile
    try {
        // Sending it after the extra line must be refused, rather than settling 30 against a bill
        // that now holds 42.
        settleBill(m_fx->cn(), shown);
        QFAIL("settled without the late line");
    } catch (const BatchRefused& refused) {
        QCOMPARE(refused.reason(), settlementRefusalMessage(kLinesChangedReason));
    }
    QCOMPARE(m_fx->text(QStringLiteral("select ifnull(Status, '') from CY_KDZB where DJBH = ?"), {bill}), QString());
    QCOMPARE(m_fx->tableStatus(QStringLiteral("D09")), QStringLiteral("占用"));
    // A settlement built afresh includes the late line: 30 + 12 = 42.
    settleBill(m_fx->cn(), settlementFor(bill));
    QCOMPARE(m_fx->number(QStringLiteral("select JE from CY_KDZB where DJBH = ?"), {bill}), 42.0);
}

void TestBillBatches::twoWorkstationsOpeningOneTable()
{
    // Both saw D12 free; both draw a number and send their opening at the same moment.
    const QString openedAt = m_fx->data().GetServerDateTime();
    QString bills[2];
    QString outcome[2];
    std::thread workstations[2];
    for (int i = 0; i < 2; ++i) {
        workstations[i] = std::thread([&, i] {
            // Each thread signs in on a connection of its own, as two workstations would.
            auto connection = m_fx->server().signIn();
            BillOpening opening;
            opening.openedAt = openedAt;
            // The number is stored in bills[i] too, so the loser's number can be checked after the
            // race.
            opening.billNo = bills[i] = newBillNumber(*connection, openedAt);
            opening.mainTable = QStringLiteral("D12");
            opening.tables = {QStringLiteral("D12")};
            try {
                openBill(*connection, opening);
                outcome[i] = QStringLiteral("opened");
            } catch (const BatchRefused& refused) {
                outcome[i] = refused.reason();
            } catch (const std::exception& e) {
                outcome[i] = QString::fromStdString(e.what());
            }
        });
    }
    // Both threads are joined before bills and outcome, written by reference from the threads, are
    // read.
    for (std::thread& t : workstations)
        t.join();
    // Numbers drawn at the same moment must still differ.
    QVERIFY(bills[0] != bills[1]);
    QStringList outcomes{outcome[0], outcome[1]};
    // Sorted, so the check does not depend on which thread won.
    outcomes.sort();
    QCOMPARE(outcomes, QStringList({QStringLiteral("opened"), kTableTakenReason}));
    const int winner = outcome[0] == QLatin1String("opened") ? 0 : 1;
    QCOMPARE(m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = 'D12'")), bills[winner]);
    // The loser left no bill header behind: the opening either happens whole or not at all.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB where DJBH = ?"), {bills[1 - winner]}), 0.0);
}

// No GUI application is created: none of these cases builds a widget.
QTEST_GUILESS_MAIN(TestBillBatches)
#include "test_bill_batches.moc"
