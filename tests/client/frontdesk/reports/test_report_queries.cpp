/*
 * Runs the report queries, the chart builders and the settings store against a real server holding
 * ReportFixture's data. One fixture is built in initTestCase and shared by every slot, and QtTest
 * runs the slots in declaration order. The report checks read the bills. The settings checks then
 * change CompanyInfo, Sys_FuncItem and the ledger, and the last of them empties the ledger again.
 * Data-driven slots take their expected rows from the matching _data function, with figures traced
 * from the fixture's bills and lines.
 */
#include "report_fixture.h"

#include "client/frontdesk/reports/store/chart_data.h"
#include "client/frontdesk/reports/store/report_queries.h"
#include "client/frontdesk/reports/store/system_settings.h"
#include "client/session/client_dataset.h"
#include "client/session/guarded_batch.h"
#include "client/session/server_connection.h"

#include <QtTest>

using namespace lumo::client;
using namespace lumo::client::reports;

// The report queries and the settings' save against a real server.
class TestReportQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_fx = std::make_unique<ReportFixture>(); }

    void dailyTakings_data();
    void dailyTakings();
    void settledBills_data();
    void settledBills();
    void dishRanking_data();
    void dishRanking();
    void memberHintNeverBecomesSql();
    void chartsFollowTheRows();

    void auditLevels_data();
    void auditLevels();
    void auditedDocumentsKeepEverything();
    void pageSetup_data();
    void pageSetup();
    void documentDateRangeRoundTrip();

private:
    std::unique_ptr<ReportFixture> m_fx;
};

void TestReportQueries::dailyTakings_data()
{
    // from and to are days of March 2026. days, due and received give the expected rows in order.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QList<double>>("due");
    QTest::addColumn<QList<double>>("received");

    // 23:50 on the first day counts for it, 00:10 on the next day for the next; free and
    // on-account bills count; a day of only open bills shows with nothing to sum.
    QTest::newRow("two days") << 1 << 2 << QStringList{"2026-03-01", "2026-03-02"} << QList<double>{100, 130}
                              << QList<double>{90, 0};
    QTest::newRow("the opening day of a late bill")
        << 1 << 1 << QStringList{"2026-03-01"} << QList<double>{100} << QList<double>{90};
    // Only CY9004 falls on 03-03, and its sums are null, yet the day still gives a row of 0 and 0.
    QTest::newRow("only an open bill") << 3 << 3 << QStringList{"2026-03-03"} << QList<double>{0} << QList<double>{0};
    // No bill lies in 10–12, so no rows come back.
    QTest::newRow("empty range") << 10 << 12 << QStringList{} << QList<double>{} << QList<double>{};
}

void TestReportQueries::dailyTakings()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, days);
    QFETCH(QList<double>, due);
    QFETCH(QList<double>, received);
    // Columns are 0 the day, 1 the amount due and 2 the amount received.
    const QList<QVariantList> rows = m_fx->rows(dailyTakingsQuery(ReportFixture::march(from, to)));
    QCOMPARE(rows.size(), days.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][0].toString(), days[i]);
        QCOMPARE(rows[i][1].toDouble(), due[i]);
        QCOMPARE(rows[i][2].toDouble(), received[i]);
    }
}

void TestReportQueries::settledBills_data()
{
    // kinds 0 selects checked-out bills and 1 on-account bills. members holds card IDs, and an
    // empty list means no member filter.
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QList<qint64>>("members");
    QTest::addColumn<QStringList>("bills");
    QTest::addColumn<QList<double>>("zk");

    // The range is 03-01 to 03-04. CY9005 (02-28) falls outside it and CY9004 is open, so four
    // bills remain.
    QTest::newRow("checked out: open bill left out, free and on-account in")
        << 0 << QList<qint64>{} << QStringList{"CY9001", "CY9002", "CY9003", "CY9006"} << QList<double>{0.9, 1, 0.8, 1};
    // Two members are called 张三: choosing either lists the bill once.
    QTest::newRow("one of two members of one name")
        << 0 << QList<qint64>{102} << QStringList{"CY9001"} << QList<double>{0.9};
    QTest::newRow("both members of one name")
        << 0 << QList<qint64>{101, 102} << QStringList{"CY9001"} << QList<double>{0.9};
    QTest::newRow("on account only") << 1 << QList<qint64>{} << QStringList{"CY9003"} << QList<double>{0.8};
    // Card 101 is 张三, and the only on-account bill, CY9003, belongs to 李四, so nothing is listed.
    QTest::newRow("on account, another member") << 1 << QList<qint64>{101} << QStringList{} << QList<double>{};
}

void TestReportQueries::settledBills()
{
    QFETCH(int, kinds);
    QFETCH(QList<qint64>, members);
    QFETCH(QStringList, bills);
    QFETCH(QList<double>, zk);
    const QList<QVariantList> rows = m_fx->rows(
        settledBillsQuery(ReportFixture::march(1, 4), members, kinds ? BillKinds::OnAccount : BillKinds::CheckedOut));
    // Columns used: 1 the discount rate, 2 the bill number, 4 the amount due and 6 the opening
    // date.
    QStringList numbers;
    QList<double> rates;
    for (const QVariantList& row : rows) {
        numbers.append(row[2].toString());
        rates.append(row[1].toDouble());
    }
    QCOMPARE(numbers, bills);
    QCOMPARE(rates, zk);
    if (!rows.isEmpty())
        QVERIFY(rows[0][6].toString().startsWith(QLatin1String("2026-03-0"))); // the opening date, no time
    // The two sums of the list agree with the bills once each.
    double due = 0;
    for (const QVariantList& row : rows)
        due += row[4].toDouble();
    // Each bill's JE is read once. With both 张三 cards chosen, the expected sum is 100, not 200.
    double expected = 0;
    for (const QString& number : bills)
        expected += m_fx->number(QStringLiteral("select JE from CY_KDZB where DJBH = ?"), {number});
    QCOMPARE(due, expected);
}

void TestReportQueries::dishRanking_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("dish");
    QTest::addColumn<bool>("byQuantity");
    // Only the March 1–3 range is used here.
    QTest::addColumn<QStringList>("expected"); // "name@price:quantity:amount"

    // The open bill's three fish count; the given-away line adds quantity and no amount; the
    // dish sold at two prices gives two rows.
    QTest::newRow("by amount") << "所有"
                               << "所有" << false
                               << QStringList{"O'Brien鱼@30:4:120", "炒青菜@10:8:80", "鱼香肉丝@20:3:40",
                                              "鱼香肉丝@25:1:25", "炒青菜@1:6:6"};
    // Empty names for category and dish give the same rows as 所有, here ordered by quantity: 8, 6,
    // 4, 3, 1.
    QTest::newRow("by quantity") << ""
                                 << "" << true
                                 << QStringList{"炒青菜@10:8:80", "炒青菜@1:6:6", "O'Brien鱼@30:4:120",
                                                "鱼香肉丝@20:3:40", "鱼香肉丝@25:1:25"};
    // 测试类 (900) takes in its child 测试子类 (901) but not 其他类 (902).
    QTest::newRow("a category takes its sub-category")
        << "测试类"
        << "所有" << false << QStringList{"O'Brien鱼@30:4:120", "鱼香肉丝@20:3:40", "鱼香肉丝@25:1:25"};
    QTest::newRow("the sub-category alone") << "测试子类"
                                            << "所有" << false << QStringList{"O'Brien鱼@30:4:120"};
    QTest::newRow("a dish with a quote in its name") << "所有"
                                                     << "O'Brien鱼" << false << QStringList{"O'Brien鱼@30:4:120"};
    QTest::newRow("an unknown category") << "没有这类"
                                         << "所有" << false << QStringList{};
}

void TestReportQueries::dishRanking()
{
    QFETCH(QString, category);
    QFETCH(QString, dish);
    QFETCH(bool, byQuantity);
    QFETCH(QStringList, expected);
    // The filter's fields go in the order dish, category, ordering.
    const RankingFilter filter{dish, category, byQuantity ? RankingOrder::ByQuantity : RankingOrder::ByAmount};
    QStringList got;
    for (const QVariantList& row : m_fx->rows(dishRankingQuery(ReportFixture::march(1, 3), filter))) {
        // arg(double) prints the shortest form, so 30.0 becomes "30" and 1.0 becomes "1".
        got.append(QStringLiteral("%1@%2:%3:%4")
                       .arg(row[0].toString())
                       .arg(row[1].toDouble())
                       .arg(row[2].toDouble())
                       .arg(row[3].toDouble()));
    }
    QCOMPARE(got, expected);
}

void TestReportQueries::memberHintNeverBecomesSql()
{
    QCOMPARE(memberIdsFromHint(QStringLiteral("(1,3)")), (QList<qint64>{1, 3}));
    // Text after the parenthesised list is dropped, leaving only the ID 1.
    QCOMPARE(memberIdsFromHint(QStringLiteral("(1) or 1=1 --")), (QList<qint64>{1}));
    QCOMPARE(memberIdsFromHint(QString()), QList<qint64>{});
}

void TestReportQueries::chartsFollowTheRows()
{
    // The chart builders read a ClientDataSet opened with the same SQL and parameters that the
    // report queries produce.
    ClientDataSet rows(QStringLiteral("cdsQry"));
    rows.SetRemoteServer(&m_fx->cn());
    rows.SetProviderName(QStringLiteral("pQryPub"));
    const ReportQuery takings = dailyTakingsQuery(ReportFixture::march(1, 4));
    rows.SetCommandText(takings.sql);
    rows.SetParams(takings.params);
    rows.Open();
    const ChartData days = takingsChart(rows);
    QCOMPARE(days.labels, (QStringList{"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"}));
    QCOMPARE(days.series.size(), 2);
    // 03-03 shows 0 and 0 from the open bill, and 03-04 shows 40 and 40 from CY9006.
    QCOMPARE(days.series[0].values, (QList<double>{100, 130, 0, 40}));
    QCOMPARE(days.series[1].values, (QList<double>{90, 0, 0, 40}));

    // Closed before the command text and parameters are changed and the set is reopened.
    rows.Close();
    const ReportQuery ranking = dishRankingQuery(ReportFixture::march(1, 3), {{}, {}, RankingOrder::ByQuantity});
    rows.SetCommandText(ranking.sql);
    rows.SetParams(ranking.params);
    rows.Open();
    // The limit keeps the top four rows. 炒青菜 appears twice among them, so both labels carry the
    // price.
    const ChartData top = rankingChart(rows, RankingOrder::ByQuantity, 4);
    // A dish shown at two prices is told apart by its price; one shown once is not.
    QCOMPARE(top.labels, (QStringList{"炒青菜 (10.00)", "炒青菜 (1.00)", "O'Brien鱼", "鱼香肉丝"}));
    QCOMPARE(top.series[0].values, (QList<double>{8, 6, 4, 3}));
    // With a limit of 1, only one 炒青菜 row is charted, so its label has no price.
    QCOMPARE(rankingChart(rows, RankingOrder::ByQuantity, 1).labels, QStringList{"炒青菜"});
}

void TestReportQueries::auditLevels_data()
{
    QTest::addColumn<int>("levels");
    // Each level beyond the first adds one item, from IndexNo 041 upward. A single level adds
    // none.
    QTest::addColumn<QStringList>("items"); // IndexNo:FuncItemNo:FuncItemName

    QTest::newRow("1") << 1 << QStringList{};
    QTest::newRow("3") << 3 << QStringList{"041:Auditing2:二审", "042:Auditing3:三审"};
    QTest::newRow("10") << 10 << QStringList{"041:Auditing2:二审", "042:Auditing3:三审", "043:Auditing4:四审",
                                             "044:Auditing5:五审", "045:Auditing6:六审", "046:Auditing7:七审",
                                             "047:Auditing8:八审", "048:Auditing9:九审", "049:Auditing10:0审"};
}

void TestReportQueries::auditLevels()
{
    QFETCH(int, levels);
    QFETCH(QStringList, items);
    systemset::saveSettings(m_fx->cn(), {{QStringLiteral("fAuditNum"), levels}}, levels);
    QStringList got;
    for (const QCborValue& row : lumo::test::queryRows(
             m_fx->cn(), QStringLiteral("select IndexNo, FuncItemNo, FuncItemName, ObjectType from Sys_FuncItem "
                                        "where IndexNo like '04%' order by length(IndexNo), IndexNo"))) {
        const QCborArray cells = row.toArray();
        QCOMPARE(cells.at(3).toString(), QStringLiteral("Bill"));
        got.append(
            QStringLiteral("%1:%2:%3").arg(cells.at(0).toString(), cells.at(1).toString(), cells.at(2).toString()));
    }
    QCOMPARE(got, items);
    QCOMPARE(m_fx->value(QStringLiteral("select fAuditNum from CompanyInfo")).toInt(), levels);
}

void TestReportQueries::auditedDocumentsKeepEverything()
{
    systemset::saveSettings(m_fx->cn(), {{QStringLiteral("fAuditNum"), 3}}, 3);
    // The ledger is written by audits: the fixture writes it as the server does.
    lumo::test::runOnAccountDatabase(m_fx->server().dataFolder(),
                                     QStringLiteral("insert into Inv_ItemList (RQ, BillType, Flag, DJBH, HPID, SL) "
                                                    "values ('2026-03-01', 'XSKD', -1, 'XS1', 9001, 1)"));
    // With a ledger row present, a change of levels must throw BatchRefused with kAuditReset. The
    // company name sent in the same call must not be stored either.
    try {
        systemset::saveSettings(
            m_fx->cn(), {{QStringLiteral("fAuditNum"), 5}, {QStringLiteral("fCompanyName"), QStringLiteral("新名")}},
            5);
        QFAIL("saved while documents were audited");
    } catch (const BatchRefused& refused) {
        QCOMPARE(refused.reason(), systemset::kAuditReset);
    }
    // Neither the items nor the company row changed.
    QCOMPARE(m_fx->value(QStringLiteral("select count(*) from Sys_FuncItem where IndexNo like '04%'")).toInt(), 2);
    QCOMPARE(m_fx->value(QStringLiteral("select fAuditNum from CompanyInfo")).toInt(), 3);
    QVERIFY(m_fx->text(QStringLiteral("select fCompanyName from CompanyInfo")) != QStringLiteral("新名"));
    // Unchanged levels save the rest as usual.
    systemset::saveSettings(m_fx->cn(), {{QStringLiteral("fCompanyName"), QStringLiteral("新名")}}, std::nullopt);
    QCOMPARE(m_fx->text(QStringLiteral("select fCompanyName from CompanyInfo")), QStringLiteral("新名"));
    // Empties the ledger again, as the fixture left it.
    lumo::test::runOnAccountDatabase(m_fx->server().dataFolder(), QStringLiteral("delete from Inv_ItemList"));
}

void TestReportQueries::pageSetup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("margins"); // empty: the edits keep their initial values

    QTest::newRow("six") << "2,2,1.5,1.5,1,1" << QStringList{"2", "2", "1.5", "1.5", "1", "1"};
    // Five parts are too few, so the result is an empty optional.
    QTest::newRow("five") << "2,2,1.5,1.5,1" << QStringList{};
    QTest::newRow("seven takes the first six") << "1,2,3,4,5,6,7" << QStringList{"1", "2", "3", "4", "5", "6"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestReportQueries::pageSetup()
{
    QFETCH(QString, text);
    QFETCH(QStringList, margins);
    const std::optional<QStringList> parts = systemset::marginsFromPageSetup(text);
    QCOMPARE(parts.value_or(QStringList{}), margins);
    // When parsing succeeds, pageSetupText must rebuild the kept parts joined by commas, so seven
    // parts come back as six.
    if (parts)
        QCOMPARE(systemset::pageSetupText(*parts), margins.join(QLatin1Char(',')));
}

void TestReportQueries::documentDateRangeRoundTrip()
{
    // The temporary folder is removed when dir goes out of scope. The System subfolder does not
    // exist before the write.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("System/SystemSet.ini"));
    const QDate today(2026, 3, 5);
    // Read from a missing file, the range falls back to item 0, day 1 and today as dateA.
    const systemset::DocumentDateRange fresh = systemset::readDocumentDateRange(path, today);
    QCOMPARE(fresh.itemIndex, 0);
    QCOMPARE(fresh.day, 1);
    QCOMPARE(fresh.dateA, today);
    // Fields go in the order itemIndex, day, dateA, dateB. Reading them back proves the write
    // created the file at that path.
    systemset::writeDocumentDateRange(path, {3, 7, QDate(2026, 3, 4), QDate(2026, 2, 1)});
    const systemset::DocumentDateRange back = systemset::readDocumentDateRange(path, today);
    QCOMPARE(back.itemIndex, 3);
    QCOMPARE(back.day, 7);
    QCOMPARE(back.dateA, QDate(2026, 3, 4));
    QCOMPARE(back.dateB, QDate(2026, 2, 1));
}

QTEST_GUILESS_MAIN(TestReportQueries)
#include "test_report_queries.moc"
