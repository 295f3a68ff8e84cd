/*
 * Runs the table store's transactions against a real server through BillFixture: changing, merging
 * and splitting tables, moving a single dish, dropping take-away orders, and saving or cancelling
 * reservations. Each slot starts from freed work tables, since init calls freeWorkTables.
 * openWithLines then opens bills in which every table carries one line of known value, and one
 * action runs. The test compares totals, line counts, table rows and bill headers against the data
 * columns. Refusals are caught as BatchRefused, and a text snapshot of four tables taken before
 * the action must equal one taken after. checkInvariants checks the cross-table rules after the
 * actions of several slots.
 */
#include "bill_fixture.h"

#include "client/frontdesk/tables/store/bill_opening.h"
#include "client/frontdesk/tables/store/checkout_rules.h"
#include "client/frontdesk/tables/store/reservations.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/frontdesk/tables/store/table_moves.h"
#include "client/session/bill_number.h"

#include <QtTest>

using namespace lumo::client;

namespace {

// The only tables the tests touch and freeWorkTables resets. A table's index here also sets its
// line value in openWithLines: D01 gets 10, D02 20, D04 30, D05 40, D06 50, D08 60.
const QStringList kWorkTables = {QStringLiteral("D01"), QStringLiteral("D02"), QStringLiteral("D04"),
                                 QStringLiteral("D05"), QStringLiteral("D06"), QStringLiteral("D08")};

// Every line, header and table as one text: "nothing changed" compares two of these.
const QString kSnapshotSql = QStringLiteral(
    "select (select group_concat(BH || ':' || Status || ':' || ifnull(DJBH, '') || ':' || ifnull(MasterBH, ''), ' ') "
    "from (select * from CY_HouseTable order by ID)) || ' | ' || "
    "(select group_concat(ID || ':' || DJBH || ':' || CTBH, ' ') from (select * from CY_KD order by ID)) || ' | ' || "
    "(select group_concat(DJBH || ':' || ifnull(CTBH, '') || ':' || ifnull(Status, ''), ' ') "
    "from (select * from CY_KDZB order by DJBH)) || ' | ' || "
    "(select group_concat(ID || ':' || ifnull(F_HouseTableName, '') || ':' || ifnull(S1, ''), ' ') from CY_YD)");

// Every booking built here has the same contact, room, times and a deposit of 100. Only the table
// and the guest vary, so two bookings differ only where a caller changes fields afterwards.
Reservation booking(const QString& table, const QString& guest)
{
    Reservation r;
    r.name = guest;
    r.phone = QStringLiteral("13900000000");
    r.room = QStringLiteral("大厅");
    r.table = table;
    r.bookedDate = QStringLiteral("2026-12-13");
    r.bookedAt = QStringLiteral("2026-12-13 10:00:00");
    r.arrivalDate = r.bookedDate;
    r.arrivalAt = QStringLiteral("2026-12-13 19:00:00");
    r.deposit = 100.0;
    return r;
}

} // namespace

// Moves, merges, splits, dish transfers, take-away and reservations as the store's transactions,
// against a real server: what they write, what they refuse, and that no line or bill goes astray.
class TestTableMoves : public QObject {
    Q_OBJECT

private slots:
    // One fixture and its server serve every slot and row. State between rows is reset by init,
    // not by a new fixture.
    void initTestCase() { m_fx = std::make_unique<BillFixture>(); }
    // Runs before every slot and every data row, so occupied tables and bookings of one row cannot
    // leak into the next. Bills and lines are not deleted, only tables and bookings.
    void init() { freeWorkTables(); }

    void movesKeepEveryBillWhole_data();
    void movesKeepEveryBillWhole();
    void staleStatesAreRefused_data();
    void staleStatesAreRefused();
    void dishGoesToTheOpenBillNotAnOlderSettledOne();
    void takeAwayCancelledLeavesNothing();
    void splitDrawsItsNumberOnlyWhenItSplits();
    void reservations_data();
    void reservations();
    void openingTakesUpTheBookingOnlyWhenItCommits();

private:
    void freeWorkTables();
    // Opens a bill over "D01+D02" (first leads) with one line per table of 10 × (1 + index of
    // the table in kWorkTables); returns its number.
    QString openWithLines(const QString& spec);
    QString snapshot() { return m_fx->text(kSnapshotSql); }
    double openTotal(const QStringList& bills);
    void checkInvariants();
    qint64 reservationAt(const QString& table);

    std::unique_ptr<BillFixture> m_fx;
};

void TestTableMoves::freeWorkTables()
{
    QVariantList tables;
    QStringList marks;
    for (const QString& t : kWorkTables) {
        tables.append(t);
        marks.append(QStringLiteral("?"));
    }
    // The status comes first because it binds to the first ? of the update. The table names follow
    // in placeholder order, and the delete takes the names alone.
    QVariantList params{tables::TableFree};
    params.append(tables);
    // Clears the bill and main-table columns along with the status, and removes every booking on
    // these tables in the same batch. Reserved-table checks then start empty.
    runBatch(m_fx->cn(),
             {{QStringLiteral("update CY_HouseTable set Status = ?, DJBH = '', MasterBH = '' where BH in "
                              "(%1)")
                   .arg(marks.join(QLatin1Char(','))),
               params},
              {QStringLiteral("delete from CY_YD where F_HouseTableName in (%1)").arg(marks.join(QLatin1Char(','))),
               tables}});
}

QString TestTableMoves::openWithLines(const QString& spec)
{
    const QStringList tables = spec.split(QLatin1Char('+'));
    const QString bill = m_fx->openBill(tables);
    for (const QString& table : tables)
        m_fx->addLine(bill, table, 10.0 * (1 + kWorkTables.indexOf(table)));
    return bill;
}

double TestTableMoves::openTotal(const QStringList& bills)
{
    double total = 0;
    for (const QString& bill : bills)
        total += m_fx->number(QStringLiteral("select ifnull(sum(DJ * SL * NSL), 0) from CY_KD where DJBH = ?"), {bill});
    return total;
}

// What must hold after any move: no line without its header, every occupied table on an open
// bill whose main table carries the same bill, and no open bill's header naming a table outside it.
void TestTableMoves::checkInvariants()
{
    // A line must never refer to a bill without a header. An action that deletes a header must
    // therefore have moved that bill's lines first.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD k where not exists "
                                         "(select 1 from CY_KDZB z where z.DJBH = k.DJBH)")),
             0.0);
    // An occupied table must point at a header whose status is still empty (open). Its MasterBH
    // must also name a table that carries the same bill.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_HouseTable t where t.Status = ? and ("
                                         "not exists (select 1 from CY_KDZB z where z.DJBH = t.DJBH and "
                                         "ifnull(z.Status, '') = '') or not exists (select 1 from CY_HouseTable m "
                                         "where m.BH = t.MasterBH and m.DJBH = t.DJBH))"),
                          {tables::TableOccupied}),
             0.0);
    // An open header whose bill sits on some table must name one of those tables in CTBH. Headers
    // on no table, such as take-away ones, are not checked.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB z where ifnull(z.Status, '') = '' and "
                                         "exists (select 1 from CY_HouseTable t where t.DJBH = z.DJBH) and not exists "
                                         "(select 1 from CY_HouseTable t where t.DJBH = z.DJBH and t.BH = z.CTBH)")),
             0.0);
    // A reserved table needs a waiting booking at that table in CY_YD. This is why freeWorkTables
    // deletes bookings together with freeing the tables.
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_HouseTable t where t.Status = ? and not exists "
                                         "(select 1 from CY_YD y where y.F_HouseTableName = t.BH and y.S1 = ?)"),
                          {tables::TableReserved, tables::BookingWaiting}),
             0.0);
}

void TestTableMoves::movesKeepEveryBillWhole_data()
{
    // bills: open bills, tables joined by "+", the first leads. op: what is done. after: each
    // table as "table=bill@main" (bill: index into bills, or "new" for a split's) or "table=free".
    QTest::addColumn<QStringList>("bills");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("headerTable"); // CTBH of bill 0's header afterwards

    QTest::newRow("change a single table")
        << QStringList{"D01"} << "change D01 D06" << QStringList{"D01=free", "D06=0@D06"} << "D06";
    // Changing the main table moves every partner's MasterBH and the header's CTBH to the new
    // table.
    QTest::newRow("change the main table of three")
        << QStringList{"D01+D02+D04"} << "change D01 D06"
        << QStringList{"D01=free", "D06=0@D06", "D02=0@D06", "D04=0@D06"} << "D06";
    // Changing a partner leaves the main table and the header untouched.
    QTest::newRow("change a partner") << QStringList{"D01+D02+D04"} << "change D04 D06"
                                      << QStringList{"D04=free", "D06=0@D01", "D02=0@D01", "D01=0@D01"} << "D01";
    // D04's bill (bill 1) joins bill 0 under D01, and its own header disappears, which the merge
    // branch checks.
    QTest::newRow("merge into a linked bill") << QStringList{"D01+D02", "D04"} << "merge D04 D02"
                                              << QStringList{"D04=0@D01", "D01=0@D01", "D02=0@D01"} << "D01";
    QTest::newRow("split a partner off") << QStringList{"D01+D02+D04"} << "split D04"
                                         << QStringList{"D04=new@D04", "D01=0@D01", "D02=0@D01"} << "D01";
    // Splitting off the main table hands the lead to the next table, D02, and bill 0's header
    // follows it.
    QTest::newRow("split the main table off")
        << QStringList{"D01+D02+D04"} << "split D01" << QStringList{"D01=new@D01", "D02=0@D02", "D04=0@D02"} << "D02";
    // The one line of D01 goes to bill 1 at D04, while every table stays on its bill.
    QTest::newRow("move a dish") << QStringList{"D01", "D04"} << "dish D01 D04" << QStringList{"D01=0@D01", "D04=1@D04"}
                                 << "D01";
}

void TestTableMoves::movesKeepEveryBillWhole()
{
    QFETCH(QStringList, bills);
    QFETCH(QString, op);
    QFETCH(QStringList, after);
    QFETCH(QString, headerTable);

    QStringList numbers;
    for (const QString& spec : bills)
        numbers.append(openWithLines(spec));
    // Sum and line count are read before the action. Every row must end with the same values, so
    // no line is dropped or duplicated.
    const double before = openTotal(numbers);
    const double linesBefore = m_fx->number(QStringLiteral("select count(*) from CY_KD"));

    const QStringList words = op.split(QLatin1Char(' '));
    const QString& table = words.at(1);
    // The bill is read from the table row, as a dialog would show it for that table.
    const QString bill = m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = ?"), {table});
    QString newBill;
    if (words[0] == QLatin1String("change")) {
        changeTable(m_fx->cn(), {bill, table, words.at(2)});
    } else if (words[0] == QLatin1String("merge")) {
        const QString target = m_fx->text(QStringLiteral("select DJBH from CY_HouseTable where BH = ?"), {words.at(2)});
        // Arguments are the source table and its bill, then the target table and its bill.
        mergeBills(m_fx->cn(), {table, bill, words.at(2), target});
        QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB where DJBH = ?"), {bill}), 0.0);
    } else if (words[0] == QLatin1String("split")) {
        // The number is drawn with the server's time before the split. It is appended to numbers
        // so the totals afterwards include the new bill.
        const QString at = m_fx->data().GetServerDateTime();
        newBill = newBillNumber(m_fx->cn(), at);
        splitBill(m_fx->cn(), {table, bill, newBill, at, QStringLiteral("管理员")});
        numbers.append(newBill);
    } else {
        // A single-table bill from openWithLines holds exactly one line, so this finds it.
        const qint64 line = m_fx->value(QStringLiteral("select ID from CY_KD where DJBH = ?"), {bill}).toLongLong();
        // transferDish returns the bill that received the dish, which must be bill 1.
        QCOMPARE(transferDish(m_fx->cn(), {line, bill, words.at(2)}), numbers.at(1));
        // The dish keeps the table it was served at.
        QCOMPARE(m_fx->text(QStringLiteral("select CTBH from CY_KD where ID = ?"), {line}), table);
        // Example: D04 has index 2, so its own line is 30; adding D01's moved line of 10 gives 40.
        QCOMPARE(openTotal({numbers.at(1)}), 10.0 * (1 + kWorkTables.indexOf(words.at(2))) + 10.0);
    }

    QCOMPARE(openTotal(numbers), before);
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD")), linesBefore);
    // Each entry is parsed as table=state. "free" checks only the status, while any other state
    // checks Status, DJBH and MasterBH in one string.
    for (const QString& expected : after) {
        const QString bh = expected.section(QLatin1Char('='), 0, 0);
        const QString state = expected.section(QLatin1Char('='), 1);
        if (state == QLatin1String("free")) {
            QCOMPARE(m_fx->tableStatus(bh), tables::TableFree);
            continue;
        }
        const QString which = state.section(QLatin1Char('@'), 0, 0);
        // "new" stands for the split's number, anything else is an index into numbers. For
        // example, "0@D06" means bill 0 with D06 leading.
        const QString wantBill = which == QLatin1String("new") ? newBill : numbers.at(which.toInt());
        QCOMPARE(m_fx->text(QStringLiteral("select Status || ' ' || DJBH || ' ' || MasterBH from CY_HouseTable "
                                           "where BH = ?"),
                            {bh}),
                 QStringLiteral("占用 %1 %2").arg(wantBill, state.section(QLatin1Char('@'), 1)));
    }
    // Only bill 0's header is checked. For a merge or a dish move it is the bill that kept its
    // header.
    QCOMPARE(m_fx->text(QStringLiteral("select CTBH from CY_KDZB where DJBH = ?"), {numbers.first()}), headerTable);
    // Each table's one line went where the table went (a moved dish stays with its bill).
    if (words[0] != QLatin1String("dish")) {
        for (const QString& expected : after) {
            const QString bh = expected.section(QLatin1Char('='), 0, 0);
            if (expected.endsWith(QLatin1String("=free")))
                continue;
            // The join counts a line for a table only when both its bill and its serving table
            // match. Each occupied table must therefore have exactly one line. The check is
            // skipped after a dish move because D01 then has none.
            QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD k inner join CY_HouseTable t on "
                                                 "t.DJBH = k.DJBH and t.BH = k.CTBH where t.BH = ?"),
                                  {bh}),
                     1.0);
        }
    }
    checkInvariants();
}

void TestTableMoves::staleStatesAreRefused_data()
{
    // Each case changes the database after "the dialog opened", then runs the action.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("reason");
    QTest::newRow("change: target taken meanwhile") << "occupy D06"
                                                    << "change D01 D06" << kTargetNotFreeReason;
    QTest::newRow("change: target reserved") << "reserve D06"
                                             << "change D01 D06" << kTargetNotFreeReason;
    QTest::newRow("change: source already moved") << "move D01 D08"
                                                  << "change D01 D06" << kSourceChangedReason;
    // A dash stands for no target. The slot then passes the source table and its own bill as the
    // target, which must be refused as the same bill.
    QTest::newRow("merge: no target") << ""
                                      << "merge D01 -" << kSameBillReason;
    QTest::newRow("merge: onto itself") << ""
                                        << "merge D01 D01" << kSameBillReason;
    QTest::newRow("merge: target settled meanwhile") << "settle D04"
                                                     << "merge D01 D04" << kTargetNotOpenReason;
    // link puts D05 on D01's bill with D01 as main, without going through the store.
    QTest::newRow("merge: source linked meanwhile") << "link D01 D05"
                                                    << "merge D01 D04" << kLinkedReason;
    // D01 alone is not linked to any other table, so it cannot be split.
    QTest::newRow("split: not linked") << ""
                                       << "split D01" << kNotLinkedReason;
    QTest::newRow("dish: target free") << ""
                                       << "dish D01 D06" << kTargetNotOpenReason;
    QTest::newRow("dish: target settled meanwhile") << "settle D04"
                                                    << "dish D01 D04" << kTargetNotOpenReason;
    QTest::newRow("dish: source settled meanwhile") << "settle D01"
                                                    << "dish D01 D04" << kLineGoneReason;
}

void TestTableMoves::staleStatesAreRefused()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, op);
    QFETCH(QString, reason);

    // Two open single-table bills: own on D01 and other on D04. The line id is read before the
    // interim change, as a dialog opened earlier would hold it.
    const QString own = openWithLines(QStringLiteral("D01"));
    const QString other = openWithLines(QStringLiteral("D04"));
    const qint64 line = m_fx->value(QStringLiteral("select ID from CY_KD where DJBH = ?"), {own}).toLongLong();

    const QStringList change = meanwhile.split(QLatin1Char(' '));
    if (change[0] == QLatin1String("occupy")) {
        // occupy opens a new bill on the named table.
        openWithLines(change.at(1));
    } else if (change[0] == QLatin1String("reserve")) {
        saveReservation(m_fx->cn(), booking(change.at(1), QStringLiteral("钱先生")), QString());
    } else if (change[0] == QLatin1String("move")) {
        // move really changes own's table, so D01 is free when the action later names it.
        changeTable(m_fx->cn(), {own, change.at(1), change.at(2)});
    } else if (change[0] == QLatin1String("settle")) {
        // settle pays the full amount due of whichever bill sits on the named table.
        const QString bill = change.at(1) == QLatin1String("D01") ? own : other;
        CheckoutAmounts amounts;
        amounts.start(amountDueText(m_fx->cn(), bill));
        settleBill(m_fx->cn(), settlementOf(bill, amounts, 1));
    } else if (change[0] == QLatin1String("link")) {
        runBatch(m_fx->cn(),
                 {{QStringLiteral("update CY_HouseTable set Status = ?, DJBH = ?, MasterBH = ? where BH = ?"),
                   {tables::TableOccupied, own, change.at(1), change.at(2)}}});
    }
    // Taken after the interim change, so the comparison measures only what the refused action
    // wrote.
    const QString before = snapshot();

    const QStringList words = op.split(QLatin1Char(' '));
    // A normal return fails the row. Only BatchRefused is caught here, and any other exception
    // leaves this block.
    try {
        if (words[0] == QLatin1String("change")) {
            changeTable(m_fx->cn(), {own, words.at(1), words.at(2)});
        } else if (words[0] == QLatin1String("merge")) {
            const bool none = words.at(2) == QLatin1String("-");
            // With nothing ticked the dialog would hand back the table's own bill.
            mergeBills(m_fx->cn(), {words.at(1), own, none ? words.at(1) : words.at(2),
                                    none || words.at(2) == words.at(1) ? own : other});
        } else if (words[0] == QLatin1String("split")) {
            splitBill(m_fx->cn(), {words.at(1), own, QStringLiteral("CY-never"), QStringLiteral("2026-01-01"), {}});
        } else {
            transferDish(m_fx->cn(), {line, own, words.at(2)});
        }
        QFAIL("the action went through");
    } catch (const BatchRefused& refused) {
        QCOMPARE(refused.reason(), reason);
        // The reason must also map to a message that does not start with '-'.
        QVERIFY(!moveRefusalMessage(refused.reason()).startsWith(QLatin1Char('-')));
    }
    // Comparing whole snapshots shows the refused batch wrote nothing anywhere, not only on the
    // tables it names.
    QCOMPARE(snapshot(), before);
    checkInvariants();
}

void TestTableMoves::dishGoesToTheOpenBillNotAnOlderSettledOne()
{
    // D04 was used and settled before; its header, like the new one, names D04.
    const QString older = openWithLines(QStringLiteral("D04"));
    CheckoutAmounts amounts;
    amounts.start(amountDueText(m_fx->cn(), older));
    settleBill(m_fx->cn(), settlementOf(older, amounts, 1));
    const QString own = openWithLines(QStringLiteral("D01"));
    // D04 is opened again, so two headers now name D04: the settled older one and the open current
    // one.
    const QString current = openWithLines(QStringLiteral("D04"));
    const qint64 line = m_fx->value(QStringLiteral("select ID from CY_KD where DJBH = ?"), {own}).toLongLong();
    const double settledTotal = openTotal({older});

    // The open bill must receive the dish. 30 is D04's own line and 10 the dish moved from D01.
    QCOMPARE(transferDish(m_fx->cn(), {line, own, QStringLiteral("D04")}), current);
    QCOMPARE(openTotal({older}), settledTotal);
    QCOMPARE(openTotal({current}), 30.0 + 10.0);
    // own has no lines left, and ifnull makes its total 0.
    QCOMPARE(openTotal({own}), 0.0);
}

// The number is drawn in the split's own transaction: a refused split leaves the counter alone, and
// the number written by the server's statements is the one the client formats, also past four
// digits.
void TestTableMoves::splitDrawsItsNumberOnlyWhenItSplits()
{
    const QString at = m_fx->data().GetServerDateTime();
    // The counter row is keyed by a prefix plus the server time's first four characters and its
    // characters 5 and 6. This skips the separator at index 4.
    const QString key = QStringLiteral("CYKD") + at.left(4) + at.mid(5, 2);
    // The first pass uses the counter as found. The second sets it to 10000 so the drawn number
    // needs five digits.
    for (const int counter : {0, 10000}) {
        if (counter > 0)
            runBatch(m_fx->cn(),
                     {{QStringLiteral("update MaxBillNo set MaxNo = ? where TableName = ?"), {counter, key}}});
        // A bill on one table cannot be split. nextBillNo is read before and after the refused
        // split, and equal values show that the split drew nothing.
        const QString alone = m_fx->openBill({QStringLiteral("D01")});
        const QString expected = nextBillNo(m_fx->cn(), QStringLiteral("CY"), at, QStringLiteral("CYKD"), true);
        QVERIFY_THROWS_EXCEPTION(BatchRefused,
                                 splitBillNumbered(m_fx->cn(), {QStringLiteral("D01"), alone, {}, at, {}}));
        QCOMPARE(nextBillNo(m_fx->cn(), QStringLiteral("CY"), at, QStringLiteral("CYKD"), true), expected);

        // D04 and D05 share a bill and D05 gets a line of 9. Splitting D05 must return the number
        // read just before, make D05 its own main table, and carry the 9 along.
        const QString shared = m_fx->openBill({QStringLiteral("D04"), QStringLiteral("D05")});
        m_fx->addLine(shared, QStringLiteral("D05"), 9);
        const QString drawn = nextBillNo(m_fx->cn(), QStringLiteral("CY"), at, QStringLiteral("CYKD"), true);
        QCOMPARE(splitBillNumbered(m_fx->cn(), {QStringLiteral("D05"), shared, {}, at, QStringLiteral("管理员")}),
                 drawn);
        // 12 characters for the counter as found and 13 after 10000, so the server's number and
        // the client's formatting agree past four digits.
        QCOMPARE(drawn.size(), counter > 0 ? 13 : 12);
        QCOMPARE(m_fx->text(QStringLiteral("select DJBH || '/' || MasterBH from CY_HouseTable where BH = 'D05'")),
                 drawn + QStringLiteral("/D05"));
        QCOMPARE(m_fx->number(QStringLiteral("select sum(DJ * SL * NSL) from CY_KD where DJBH = ?"), {drawn}), 9.0);
        QCOMPARE(m_fx->text(QStringLiteral("select RQ from CY_KDZB where DJBH = ?"), {drawn}), at);
        // Frees the tables so the second pass can open D01, D04 and D05 again.
        freeWorkTables();
    }
}

void TestTableMoves::takeAwayCancelledLeavesNothing()
{
    const QString at = m_fx->data().GetServerDateTime();
    const QString bill = newBillNumber(m_fx->cn(), at);
    // The counter after drawing the number. The drop below must leave it as it is.
    const QString counted = m_fx->text(QStringLiteral("select MaxNo from MaxBillNo where TableName = ?"),
                                       {QStringLiteral("CYKD") + at.left(4) + at.mid(5, 2)});
    // Saved twice (a retry after a refused line): one header.
    runBatch(m_fx->cn(), takeAwayHeaderStatements(bill, at, QStringLiteral("管理员")));
    runBatch(m_fx->cn(), takeAwayHeaderStatements(bill, at, QStringLiteral("管理员")));
    // Joining the count with CTBH lets one comparison check both that one header exists and that
    // it names the take-away table.
    QCOMPARE(m_fx->text(QStringLiteral("select count(*) || CTBH from CY_KDZB where DJBH = ?"), {bill}),
             QStringLiteral("1外卖"));
    m_fx->addLine(bill, TakeAwayTable, 18);
    m_fx->addLine(bill, TakeAwayTable, 6, 2);

    // Removes the header and both lines of the open take-away in one batch.
    runBatch(m_fx->cn(), dropTakeAwayStatements(bill));
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KDZB where DJBH = ?"), {bill}), 0.0);
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_KD where DJBH = ?"), {bill}), 0.0);
    // The number stays counted.
    QCOMPARE(m_fx->text(QStringLiteral("select MaxNo from MaxBillNo where TableName = ?"),
                        {QStringLiteral("CYKD") + at.left(4) + at.mid(5, 2)}),
             counted);

    // A settled take-away is never dropped.
    const QString sold = newBillNumber(m_fx->cn(), at);
    runBatch(m_fx->cn(), takeAwayHeaderStatements(sold, at, QStringLiteral("管理员")));
    m_fx->addLine(sold, TakeAwayTable, 18);
    CheckoutAmounts amounts;
    amounts.start(amountDueText(m_fx->cn(), sold));
    // Settling must return an empty result before the drop is tried on the settled bill.
    QVERIFY(settleBill(m_fx->cn(), settlementOf(sold, amounts, 1)).isEmpty());
    runBatch(m_fx->cn(), dropTakeAwayStatements(sold));
    // After the drop the settled bill still has its header and its one line, hence "1/1".
    QCOMPARE(m_fx->text(QStringLiteral("select count(*) || '/' || (select count(*) from CY_KD where DJBH = ?) "
                                       "from CY_KDZB where DJBH = ?"),
                        {sold, sold}),
             QStringLiteral("1/1"));
}

// Returns the id of the booking still waiting at the table. The test expects 0 when none waits.
qint64 TestTableMoves::reservationAt(const QString& table)
{
    return m_fx
        ->value(QStringLiteral("select ID from CY_YD where F_HouseTableName = ? and S1 = ?"),
                {table, tables::BookingWaiting})
        .toLongLong();
}

void TestTableMoves::reservations_data()
{
    // Steps run in order: "book T" (new), "move T" (the last booking to T), "edit" (same table),
    // "cancel" (the last booking), "cancel-first". Then each listed table's state.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("states"); // "T=空闲"
    QTest::addColumn<int>("waiting");        // reservations still waiting on the work tables
    // Each row's waiting count covers D05 and D06 only.
    QTest::newRow("book") << QStringList{"book D05"} << QStringList{"D05=预订"} << 1;
    QTest::newRow("book then edit") << QStringList{"book D05", "edit"} << QStringList{"D05=预订"} << 1;
    QTest::newRow("move frees the old table")
        << QStringList{"book D05", "move D06"} << QStringList{"D05=空闲", "D06=预订"} << 1;
    QTest::newRow("cancel frees the table") << QStringList{"book D05", "cancel"} << QStringList{"D05=空闲"} << 0;
    // "second" inserts a raw booking on D05. Cancelling the first booking must leave D05 reserved
    // because the second still waits.
    QTest::newRow("a second booking keeps the table reserved")
        << QStringList{"book D05", "second D05", "cancel-first"} << QStringList{"D05=预订"} << 1;
}

void TestTableMoves::reservations()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    QFETCH(int, waiting);

    // ids holds the bookings saved by "book" in order. table is the table of the latest booking
    // after each step.
    QList<qint64> ids;
    QString table;
    for (const QString& step : steps) {
        const QString word = step.section(QLatin1Char(' '), 0, 0);
        const QString target = step.section(QLatin1Char(' '), 1);
        // A step without a target, such as "edit", gets an empty table here, and the branch below
        // restores it from table.
        Reservation r = booking(target, QStringLiteral("李先生"));
        if (word == QLatin1String("book")) {
            const ReservationOutcome outcome = saveReservation(m_fx->cn(), r, QString());
            // Each new booking reserves exactly one table.
            QCOMPARE(outcome.reservedTables.size(), 1);
            ids.append(outcome.id);
            table = target;
        } else if (word == QLatin1String("second")) {
            // Another booking of the same table, written as the older system could leave it.
            runBatch(m_fx->cn(), {{QStringLiteral("insert into CY_YD (ID, F_Name, F_HouseTableName, S1) select "
                                                  "max(ID) + 1, '吴女士', ?, ? from CY_YD"),
                                   {target, tables::BookingWaiting}}});
        } else if (word == QLatin1String("move") || word == QLatin1String("edit")) {
            // move and edit rewrite the last booking with a new phone and pass the previous table.
            // A move frees one table and an edit frees none.
            r.id = ids.last();
            r.table = word == QLatin1String("move") ? target : table;
            r.phone = QStringLiteral("13911111111");
            const ReservationOutcome outcome = saveReservation(m_fx->cn(), r, table);
            QCOMPARE(outcome.freedTables.size(), word == QLatin1String("move") ? 1 : 0);
            table = r.table;
        } else {
            cancelReservation(m_fx->cn(), word == QLatin1String("cancel") ? ids.last() : ids.first());
        }
        // Checked after every step, so a broken state in the middle of a sequence is caught too.
        checkInvariants();
    }
    for (const QString& expected : states)
        QCOMPARE(m_fx->tableStatus(expected.section(QLatin1Char('='), 0, 0)), expected.section(QLatin1Char('='), 1));
    QCOMPARE(m_fx->number(QStringLiteral("select count(*) from CY_YD where S1 = ? and F_HouseTableName in "
                                         "('D05', 'D06')"),
                          {tables::BookingWaiting}),
             double(waiting));

    // A stale change of a reservation (cancelled or moved elsewhere meanwhile) is refused.
    if (!ids.isEmpty() && steps.last() == QLatin1String("cancel")) {
        try {
            cancelReservation(m_fx->cn(), ids.last());
            QFAIL("a cancelled reservation was cancelled again");
        } catch (const BatchRefused& refused) {
            QCOMPARE(refused.reason(), kBookingChangedReason);
        }
    }
}

void TestTableMoves::openingTakesUpTheBookingOnlyWhenItCommits()
{
    saveReservation(m_fx->cn(), booking(QStringLiteral("D05"), QStringLiteral("郑女士")), QString());
    const qint64 id = reservationAt(QStringLiteral("D05"));
    QVERIFY(id > 0);

    // Another workstation seats guests at D05 first: this opening is refused and the booking stays.
    const QString first = m_fx->openBill({QStringLiteral("D06")});
    runBatch(m_fx->cn(), {{QStringLiteral("update CY_HouseTable set Status = ?, DJBH = ?, MasterBH = 'D06' "
                                          "where BH = 'D05'"),
                           {tables::TableOccupied, first}}});
    try {
        // Opening D05 must be refused because it is already occupied.
        m_fx->openBill({QStringLiteral("D05")});
        QFAIL("an occupied table was opened");
    } catch (const BatchRefused&) {
    }
    // The refused opening leaves the booking waiting with the same id.
    QCOMPARE(reservationAt(QStringLiteral("D05")), id);

    // Clears the occupied D05 and deletes its booking, so a fresh booking is the only one on D05.
    freeWorkTables();
    saveReservation(m_fx->cn(), booking(QStringLiteral("D05"), QStringLiteral("郑女士")), QString());
    m_fx->openBill({QStringLiteral("D05")});
    // After a committed opening no booking waits at D05, and the booking's S1 becomes the opened
    // state.
    QCOMPARE(reservationAt(QStringLiteral("D05")), 0);
    QCOMPARE(m_fx->text(QStringLiteral("select S1 from CY_YD where F_HouseTableName = 'D05'")), tables::BookingOpened);
    checkInvariants();
}

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestTableMoves)
#include "test_table_moves.moc"
