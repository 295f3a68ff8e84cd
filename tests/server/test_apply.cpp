/*
 * Tests how the Apply operation writes client-side change lists through a provider, and how
 * ExecuteBatch runs statement lists. Two sessions on one server share an account set, with m_b
 * acting as a second client that changes rows behind m_a's back. Before each test function, init
 * rebuilds the Dish table directly in the database file with rows 1 to 3 and codes 001 to 003, so
 * every test starts from the same data. The helpers in the anonymous namespace only build the CBOR
 * argument maps, and results are read from errorCount, errors (each with index and message) and
 * refreshed.
 */
#include "test_server.h"

#include "common/protocol.h"
#include "server/session/session_log.h"

#include <QCborArray>
#include <QtTest>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
namespace op = lumo::protocol::op;

namespace {

// A change records its kind with the row's old and new values; inserts leave old empty and deletes
// leave new empty.
QCborMap change(const QString& kind, const QCborMap& oldValues, const QCborMap& newValues)
{
    return args(
        {{QStringLiteral("kind"), kind}, {QStringLiteral("old"), oldValues}, {QStringLiteral("new"), newValues}});
}

// maxErrors is passed on unchanged; the tests use -1, 0 and 1.
QCborMap apply(ServerConnection& client, const QString& provider, const QString& sql, const QCborArray& changes,
               int maxErrors)
{
    QCborMap arguments = args({{QStringLiteral("provider"), provider},
                               {QStringLiteral("changes"), changes},
                               {QStringLiteral("maxErrors"), maxErrors}});
    // With no SQL the commandText key is left out, so the provider runs its own query.
    if (!sql.isEmpty())
        arguments.insert(QStringLiteral("commandText"), sql);
    return client.call(op::Apply, arguments);
}

void execute(ServerConnection& client, const QString& sql)
{
    client.call(op::Execute, args({{QStringLiteral("sql"), sql}}));
}

// Only an alias of args, so row values read differently from call arguments.
QCborMap row(std::initializer_list<std::pair<QString, QCborValue>> values)
{
    return args(values);
}

} // namespace

// Both sessions and the server live for the whole class; only Dish is reset between test
// functions.
class TestApply : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void whereAllFailsAfterAnotherSessionChangedTheRow();
    void whereChangedLocatesByKeyAndChangedFields();
    void maxErrorsDecidesCommitOrRollback_data();
    void maxErrorsDecidesCommitOrRollback();
    void autonumbersComeBack();
    void anUpdateTouchingManyRowsFails();
    void executeBatchIsAllOrNothing();
    void executeBatchReturnsRows();
    void guardCancelsInsideBatch();

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    // Session whose changes are applied and checked.
    std::unique_ptr<ServerConnection> m_a;
    // Second session that changes rows between m_a's read and its Apply.
    std::unique_ptr<ServerConnection> m_b;
};

void TestApply::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_a = m_server->signIn();
    m_b = m_server->signIn();
}

// Runs before every test function; BH is unique without regard to case, and ZT defaults to 0, so
// the original rows below carry ZT 0.
void TestApply::init()
{
    lumo::test::runOnAccountDatabase(
        m_server->dataFolder(),
        QStringLiteral("drop table if exists Dish; create table Dish (ID integer primary key autoincrement, BH "
                       "text(20) collate nocase unique, PM text(50) collate nocase, SJ real, ZT boolean not null "
                       "default 0)"));
    execute(*m_a, QStringLiteral("insert into Dish (ID, BH, PM, SJ) values (1, '001', '宫保鸡丁', 28), "
                                 "(2, '002', '麻婆豆腐', 18), (3, '003', '米饭', 2)"));
}

void TestApply::whereAllFailsAfterAnotherSessionChangedTheRow()
{
    // The row as m_a last saw it, with SJ 28.
    const QCborMap original = row({{QStringLiteral("ID"), 1},
                                   {QStringLiteral("BH"), QStringLiteral("001")},
                                   {QStringLiteral("PM"), QStringLiteral("宫保鸡丁")},
                                   {QStringLiteral("SJ"), 28.0},
                                   {QStringLiteral("ZT"), 0}});
    // m_b raises SJ to 30, so the old values m_a sends no longer match the stored row.
    execute(*m_b, QStringLiteral("update Dish set SJ = 30 where ID = 1"));
    // With every old value used to find the row, the SJ mismatch finds nothing, and with no error
    // limit the error is only reported.
    const QCborMap result = apply(
        *m_a, QStringLiteral("pTmp"), QStringLiteral("select * from Dish"),
        {change(QStringLiteral("update"), original, row({{QStringLiteral("PM"), QStringLiteral("宫爆鸡丁")}}))}, -1);
    QCOMPARE(result.value(QStringLiteral("errorCount")).toInteger(), 1);
    QVERIFY(!result.value(QStringLiteral("errors"))
                 .toArray()
                 .at(0)
                 .toMap()
                 .value(QStringLiteral("message"))
                 .toString()
                 .isEmpty());
    // PM is unchanged, so the failed update wrote nothing.
    QCOMPARE(lumo::test::queryRows(*m_a, QStringLiteral("select PM from Dish where ID = 1"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toString(),
             QStringLiteral("宫保鸡丁"));
}

void TestApply::whereChangedLocatesByKeyAndChangedFields()
{
    // AppUser is not rebuilt by init, so the row added here is deleted at the end of the test.
    execute(*m_a, QStringLiteral("insert into AppUser (ID, uCode, uName, gID, gName) values "
                                 "(77, 'W77', '服务员', '(1)', '前台')"));
    // uPassword is included as null, matching the stored row that has none.
    const QCborMap original = row({{QStringLiteral("ID"), 77},
                                   {QStringLiteral("uCode"), QStringLiteral("W77")},
                                   {QStringLiteral("uName"), QStringLiteral("服务员")},
                                   {QStringLiteral("uPassword"), QCborValue()},
                                   {QStringLiteral("gID"), QStringLiteral("(1)")},
                                   {QStringLiteral("gName"), QStringLiteral("前台")}});
    // Another column changed meanwhile does not matter to pAppUser...
    execute(*m_b, QStringLiteral("update AppUser set gName = '大厅' where ID = 77"));
    // An empty SQL leaves out commandText, so pAppUser runs its own query, and the gName changed
    // by m_b does not stop an update of uName.
    QCOMPARE(
        apply(*m_a, QStringLiteral("pAppUser"), {},
              {change(QStringLiteral("update"), original, row({{QStringLiteral("uName"), QStringLiteral("王芳")}}))}, 0)
            .value(QStringLiteral("errorCount"))
            .toInteger(),
        0);
    // ...but the changed column itself does.
    execute(*m_b, QStringLiteral("update AppUser set uName = '李强' where ID = 77"));
    // uName is now stored as 李强 while the old value sent is still 服务员, so the row is not found and
    // one error is counted.
    QCOMPARE(
        apply(*m_a, QStringLiteral("pAppUser"), {},
              {change(QStringLiteral("update"), original, row({{QStringLiteral("uName"), QStringLiteral("王芳")}}))}, 0)
            .value(QStringLiteral("errorCount"))
            .toInteger(),
        1);
    // Clean-up, because init does not reset AppUser.
    execute(*m_a, QStringLiteral("delete from AppUser where ID = 77"));
}

void TestApply::maxErrorsDecidesCommitOrRollback_data()
{
    // With one error in the list, a limit of 0 rolls everything back, while a limit of 1 or no
    // limit commits the two good changes.
    QTest::addColumn<int>("maxErrors");
    QTest::addColumn<bool>("committed");
    QTest::newRow("no errors allowed") << 0 << false;
    QTest::newRow("one allowed") << 1 << true;
    QTest::newRow("no limit") << -1 << true;
}

void TestApply::maxErrorsDecidesCommitOrRollback()
{
    QFETCH(int, maxErrors);
    QFETCH(bool, committed);
    // The second insert repeats code 001 and breaks BH's unique index, so it is the only failing
    // change, at index 1.
    const QCborArray changes = {
        change(QStringLiteral("insert"), {},
               row({{QStringLiteral("ID"), 10}, {QStringLiteral("BH"), QStringLiteral("010")}})),
        change(QStringLiteral("insert"), {},
               row({{QStringLiteral("ID"), 11}, {QStringLiteral("BH"), QStringLiteral("001")}})),
        change(QStringLiteral("delete"),
               row({{QStringLiteral("ID"), 3},
                    {QStringLiteral("BH"), QStringLiteral("003")},
                    {QStringLiteral("PM"), QStringLiteral("米饭")},
                    {QStringLiteral("SJ"), 2.0},
                    {QStringLiteral("ZT"), 0}}),
               {}),
    };
    const QCborMap result =
        apply(*m_a, QStringLiteral("pTmp"), QStringLiteral("select * from Dish"), changes, maxErrors);
    // The error count is 1 whether the result was committed or rolled back.
    QCOMPARE(result.value(QStringLiteral("errorCount")).toInteger(), 1);
    QCOMPARE(result.value(QStringLiteral("errors")).toArray().at(0).toMap().value(QStringLiteral("index")).toInteger(),
             1);
    const QCborArray ids = lumo::test::queryRows(*m_a, QStringLiteral("select ID from Dish order by ID"));
    QCOMPARE(ids.size(), 3); // 1, 2, 10 after the commit; 1, 2, 3 after the rollback
    // After commit, row 3 is deleted and row 10 added, so the third ID is 10; after rollback it is
    // still 3.
    QCOMPARE(ids.at(2).toArray().at(0).toInteger(), committed ? 10 : 3);
}

void TestApply::autonumbersComeBack()
{
    // aExtra is a computed column of the query, and its value in the new row must be ignored on
    // insert; no ID is sent.
    const QCborMap result =
        apply(*m_a, QStringLiteral("pTmp"), QStringLiteral("select ID, BH, PM, 'x' as aExtra from Dish"),
              {change(QStringLiteral("insert"), {},
                      row({{QStringLiteral("BH"), QStringLiteral("004")},
                           {QStringLiteral("PM"), QStringLiteral("啤酒")},
                           {QStringLiteral("aExtra"), QStringLiteral("ignored")}}))},
              0);
    QCOMPARE(result.value(QStringLiteral("errorCount")).toInteger(), 0);
    const QCborMap refreshed = result.value(QStringLiteral("refreshed")).toArray().at(0).toMap();
    QCOMPARE(refreshed.value(QStringLiteral("index")).toInteger(), 0);
    // init drops and recreates Dish before inserting IDs 1 to 3, so the autoincrement gives the
    // new row ID 4, sent back as refreshed values for change 0.
    QCOMPARE(refreshed.value(QStringLiteral("values")).toMap().value(QStringLiteral("ID")).toInteger(), 4);
}

void TestApply::anUpdateTouchingManyRowsFails()
{
    // Twin has no key column, so the two identical rows below cannot be told apart.
    lumo::test::runOnAccountDatabase(m_server->dataFolder(),
                                     QStringLiteral("create table if not exists Twin (MC text, SL real)"));
    execute(*m_a, QStringLiteral("delete from Twin"));
    execute(*m_a, QStringLiteral("insert into Twin values ('可乐', 1), ('可乐', 1)"));
    // The old values match both rows, and the update must fail rather than change two rows.
    const QCborMap result =
        apply(*m_a, QStringLiteral("pTmp"), QStringLiteral("select * from Twin"),
              {change(QStringLiteral("update"),
                      row({{QStringLiteral("MC"), QStringLiteral("可乐")}, {QStringLiteral("SL"), 1.0}}),
                      row({{QStringLiteral("SL"), 2.0}}))},
              -1);
    QCOMPARE(result.value(QStringLiteral("errorCount")).toInteger(), 1);
    // 1 plus 1 is still 2.0; had both rows been updated to 2 the sum would be 4.
    QCOMPARE(lumo::test::queryRows(*m_a, QStringLiteral("select sum(SL) from Twin")).at(0).toArray().at(0).toDouble(),
             2.0);
    lumo::test::runOnAccountDatabase(m_server->dataFolder(), QStringLiteral("drop table Twin"));
}

void TestApply::executeBatchIsAllOrNothing()
{
    // The third statement repeats code 001, which BH's unique index refuses after the first two
    // have succeeded.
    const QCborArray statements = {
        args({{QStringLiteral("sql"), QStringLiteral("insert into Dish (ID, BH) values (?, ?)")},
              {QStringLiteral("params"), QCborArray{20, QStringLiteral("020")}}}),
        args({{QStringLiteral("sql"), QStringLiteral("update Dish set SJ = SJ + 1 where ID = ?")},
              {QStringLiteral("params"), QCborArray{1}}}),
        args({{QStringLiteral("sql"), QStringLiteral("insert into Dish (ID, BH) values (?, ?)")},
              {QStringLiteral("params"), QCborArray{21, QStringLiteral("001")}}}), // duplicate code
    };
    QVERIFY_THROWS_EXCEPTION(ServerError,
                             m_a->call(op::ExecuteBatch, args({{QStringLiteral("statements"), statements}})));
    // Neither ID 20 from the first statement nor 21 exists, so the whole batch was rolled back.
    QCOMPARE(lumo::test::queryRows(*m_a, QStringLiteral("select count(*) from Dish where ID in (20, 21)"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toInteger(),
             0);
    // SJ is still 28, so the second statement's update was undone too.
    QCOMPARE(lumo::test::queryRows(*m_a, QStringLiteral("select SJ from Dish where ID = 1"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toDouble(),
             28.0);
    // The session is usable after the failure.
    execute(*m_a, QStringLiteral("update Dish set SJ = 29 where ID = 1"));
}

void TestApply::executeBatchReturnsRows()
{
    const QCborArray statements = {
        args({{QStringLiteral("sql"), QStringLiteral("update Dish set SJ = SJ * 2 where ID <= ? returning ID, SJ")},
              {QStringLiteral("params"), QCborArray{2}}}),
        args({{QStringLiteral("sql"), QStringLiteral("delete from Dish where ID = 3")}}),
    };
    // results holds one entry per statement, in batch order.
    const QCborArray results = m_a->call(op::ExecuteBatch, args({{QStringLiteral("statements"), statements}}))
                                   .value(QStringLiteral("results"))
                                   .toArray();
    QCOMPARE(results.size(), 2);
    // The update with returning hits IDs 1 and 2, so two rows come back.
    QCOMPARE(results.at(0).toMap().value(QStringLiteral("rows")).toArray().size(), 2);
    // fields follow the returning list, so the second field is SJ.
    QCOMPARE(results.at(0)
                 .toMap()
                 .value(QStringLiteral("fields"))
                 .toArray()
                 .at(1)
                 .toMap()
                 .value(QStringLiteral("name"))
                 .toString(),
             QStringLiteral("SJ"));
    // A statement without returning reports only rowsAffected, here the single row 3.
    QCOMPARE(results.at(1).toMap().value(QStringLiteral("rowsAffected")).toInteger(), 1);
    QVERIFY(!results.at(1).toMap().contains(QStringLiteral("rows")));
}

void TestApply::guardCancelsInsideBatch()
{
    // The second statement is an UPDATE with no SET clause, which the server's guard stops before
    // it runs.
    const QCborArray statements = {
        args({{QStringLiteral("sql"), QStringLiteral("delete from Dish where ID = 2")}}),
        args({{QStringLiteral("sql"), QStringLiteral("UPDATE Dish")}}),
    };
    try {
        m_a->call(op::ExecuteBatch, args({{QStringLiteral("statements"), statements}}));
        QFAIL("the guard let an UPDATE without SET through");
    } catch (const ServerError& e) {
        // The guard answers with Cancelled, not an SQL error.
        QCOMPARE(e.code(), lumo::protocol::error::Cancelled);
    }
    // Three rows remain, so the delete that ran before the guard was rolled back.
    QCOMPARE(lumo::test::queryRows(*m_a, QStringLiteral("select count(*) from Dish")).at(0).toArray().at(0).toInteger(),
             3);
    // The guard writes the refused statement into the server log.
    QVERIFY(m_server->log().text().contains(QStringLiteral("Not Execute: UPDATE Dish")));
}

QTEST_GUILESS_MAIN(TestApply)
#include "test_apply.moc"
