/*
 * Sets up a server whose bills, lines, members, goods and categories are known, for the report
 * tests. The constructor builds one list of statement and parameter pairs, deleting the demo's
 * rows before inserting its own, and runs the whole list in order on the account database. rows()
 * sends a report query's SQL and parameters to the server as CBOR and converts every returned cell
 * back to a QVariant. march() builds date ranges inside March 2026, where the bills lie.
 */
#include "report_fixture.h"

#include "client/session/guarded_batch.h"
#include "client/session/server_connection.h"

#include <QCborArray>

using namespace lumo::client;

ReportFixture::ReportFixture()
{
    // Statements run in list order, so the deletes clear the demo's rows before the inserts. The
    // dish name with a quote goes in as a bound parameter.
    QList<std::pair<QString, QVariantList>> setup = {
        {QStringLiteral("delete from CY_KD"), {}},
        {QStringLiteral("delete from CY_KDZB"), {}},
        {QStringLiteral("delete from VIP"), {}},
        // The demo's documents are audited; changing the audit levels needs a ledger without them.
        {QStringLiteral("delete from Inv_ItemList"), {}},
        {QStringLiteral("insert into VIP (ID, VIPCardID, VIPName, iDiscount) values (101, 'A1', '张三', 0.9), "
                        "(102, 'A2', '张三', 0.9), (103, 'A3', '李四', 0.8)"),
         {}},
        {QStringLiteral("insert into Pub_ItemType (ItemType, TypeName, ParentCode) values (900, '测试类', 0), "
                        "(901, '测试子类', 900), (902, '其他类', 0)"),
         {}},
        {QStringLiteral("insert into HP (ID, BH, PM, DW, HPLBID) values (9001, 'T01', '鱼香肉丝', '份', 900), "
                        "(9002, 'T02', ?, '条', 901), (9003, 'T03', '炒青菜', '份', 902)"),
         {QStringLiteral("O'Brien鱼")}},
    };
    // Bills name their member by VIPName, not by ID, so the two cards called 张三 share CY9001.
    const QString bill = QStringLiteral(
        "insert into CY_KDZB (DJBH, RQ, CTBH, ZK, JE, YSJE, Status, VIPName) values (?, ?, 'A01', ?, ?, ?, ?, ?)");
    // CY9004 has no sums and no status, which makes it the open bill. CY9005 falls on 02-28,
    // before any March range.
    const QList<QVariantList> bills = {
        {"CY9001", "2026-03-01 23:50:00", 0.9, 100, 90, "已结账单", "张三"},
        {"CY9002", "2026-03-02 00:10:00", 1, 50, 0, "免费账单", ""},
        {"CY9003", "2026-03-02 12:00:00", 0.8, 80, 0, "挂账账单", "李四"},
        {"CY9004", "2026-03-03 12:00:00", 1, QVariant(), QVariant(), "", ""},
        {"CY9005", "2026-02-28 20:00:00", 1, 30, 30, "已结账单", ""},
        {"CY9006", "2026-03-04 09:00:00", 1, 40, 40, "已结账单", ""},
    };
    // Every line is stamped 03-01 20:00 at table A01 whatever its bill's date. NSL is 1 on each
    // line except CY9002's first, the given-away one.
    const QString line = QStringLiteral(
        "insert into CY_KD (DJBH, HH, RQ, HPID, SL, DJ, NSL, CTBH) values (?, ?, '2026-03-01 20:00:00', ?, ?, ?, ?, "
        "'A01')");
    const QList<QVariantList> lines = {
        {"CY9001", 1, 9001, 2, 20, 1}, {"CY9001", 2, 9002, 1, 30, 1}, {"CY9001", 3, 9003, 6, 1, 1},
        {"CY9002", 1, 9001, 1, 20, 0}, {"CY9002", 2, 9001, 1, 25, 1}, {"CY9003", 1, 9003, 8, 10, 1},
        {"CY9004", 1, 9002, 3, 30, 1}, {"CY9005", 1, 9003, 5, 10, 1},
    };
    // Lines first: a settled bill refuses new lines.
    for (const QVariantList& values : lines)
        setup.append({line, values});
    for (const QVariantList& values : bills)
        setup.append({bill, values});
    // Settled bills are the server's to write: the fixture writes the file as the server does.
    lumo::test::runOnAccountDatabase(server().dataFolder(), setup);
}

QList<QVariantList> ReportFixture::rows(const reports::ReportQuery& query)
{
    // Query parameters are sent as CBOR values, so each QVariant is converted first.
    QCborArray params;
    for (const QVariant& p : query.params)
        params.append(QCborValue::fromVariant(p));
    QList<QVariantList> result;
    // Each row arrives as a CBOR array in the query's column order, and values keep that order.
    for (const QCborValue& row : lumo::test::queryRows(cn(), query.sql, params)) {
        QVariantList values;
        for (const QCborValue& value : row.toArray())
            values.append(value.toVariant());
        result.append(values);
    }
    return result;
}

// A day that March lacks, such as 32, gives an invalid QDate.
reports::DateRange ReportFixture::march(int fromDay, int toDay)
{
    return {QDate(2026, 3, fromDay), QDate(2026, 3, toDay)};
}
