// A large account set for the benchmarks of the reports and lists.
#include "large_account_set.h"

#include "server/engine/connection.h"

#include <QDate>

namespace engine = lumo::server::engine;

LargeAccountSet::LargeAccountSet()
{
    // The database path is worked out under the server's data folder, and the rows below are
    // written straight into that file with an engine connection.
    server = std::make_unique<lumo::test::TestServer>(true);
    database = server->dataFolder() + QStringLiteral("/001/LumoData.db");
    engine::Connection db(database);
    // All the inserts below share this one transaction, which is committed only after the last
    // bill is written.
    engine::Transaction transaction(db);
    // Goods, bill lines and bills are emptied first because goods are inserted with fixed IDs from
    // 1 and bills get numbers built from their index, which rows already there could clash with.
    db.executeScript(QStringLiteral("delete from HP; delete from CY_KD; delete from CY_KDZB;"));
    // The categories the goods are spread over, so that the dish ranking's join finds them.
    engine::Statement category = db.prepare(
        QStringLiteral("insert or ignore into Pub_ItemType (ItemType, TypeName, ParentCode) values (?, ?, 0)"));
    for (int type = 1; type <= 8; ++type) {
        // One prepared statement is reused for all eight categories; it is reset before each new
        // set of values is bound.
        category.reset();
        category.bindAll({type, QStringLiteral("类别%1").arg(type)});
        category.step();
    }
    engine::Statement goods = db.prepare(
        QStringLiteral("insert into HP (ID, BH, PM, DW, HPLBID, JJ, ZJM, ZT) values (?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 1; i <= kLargeGoods; ++i) {
        goods.reset();
        // Example: i = 7 gives code "000007", category 1 + 7 % 8 = 8 and price 10 + 7 % 30 = 17,
        // so goods spread evenly over the eight categories.
        goods.bindAll({i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("菜品%1").arg(i),
                       QStringLiteral("份"), 1 + i % 8, 10.0 + i % 30, QStringLiteral("CP%1").arg(i)});
        goods.step();
    }
    engine::Statement bill = db.prepare(
        QStringLiteral("insert into CY_KDZB (DJBH, RQ, CTBH, ZK, JE, YSJE, Status) values (?, ?, 'D01', 1, ?, ?, ?)"));
    engine::Statement line =
        db.prepare(QStringLiteral("insert into CY_KD (DJBH, HH, RQ, HPID, SL, DJ, NSL, CTBH) values (?, ?, ?, ?, ?, "
                                  "?, 1, 'D01')"));
    const QDate first(2025, 1, 1);
    for (int b = 0; b < kLargeBills; ++b) {
        // Bills are spread evenly over the year: b = 62,500 gives 62,500 * 365 / 125,000 = 182
        // days after 1 January, which is 2 July. The largest product, 124,999 * 365, still fits in
        // an int.
        const QDate day = first.addDays(b * 365 / kLargeBills);
        const QString stamp =
            day.toString(Qt::ISODate) + QStringLiteral(" 19:%1:00").arg(b % 60, 2, 10, QLatin1Char('0'));
        // The number is "CY", the bill's year and month, and b padded to six digits, e.g.
        // "CY202501000042" for b = 42. It is unique because b is.
        const QString number =
            QStringLiteral("CY%1%2").arg(day.toString(QStringLiteral("yyyyMM"))).arg(b, 6, 10, QLatin1Char('0'));
        double total = 0;
        for (int l = 0; l < kLargeLinesPerBill; ++l) {
            const double price = 8.0 + (b + l) % 40;
            // Every line is bound with quantity 2.0, so the bill's total adds twice the line
            // price.
            total += price * 2;
            line.reset();
            // Goods IDs cycle through 1..kLargeGoods over the bills' lines in order, so every
            // goods row appears in lines.
            line.bindAll({number, l + 1, stamp, 1 + (b * kLargeLinesPerBill + l) % kLargeGoods, 2.0, price});
            line.step();
        }
        bill.reset();
        // Every tenth bill records 0 in YSJE and gets the 挂账账单 status; the others record their
        // full total.
        bill.bindAll({number, stamp, total, b % 10 == 0 ? 0.0 : total,
                      b % 10 == 0 ? QStringLiteral("挂账账单") : QStringLiteral("已结账单")});
        bill.step();
    }
    transaction.commit();
    // The report range is June 2025, one month of the data built above.
    from = QStringLiteral("2025-06-01");
    to = QStringLiteral("2025-06-30");
    // The client signs in only after the commit, so it sees the whole data set.
    client = server->signIn();
}

LargeAccountSet& largeAccountSet()
{
    // Function-local static: the set is built on the first call only, and that first construction
    // is thread-safe.
    static LargeAccountSet set;
    return set;
}
