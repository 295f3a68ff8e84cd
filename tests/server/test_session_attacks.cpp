// What a client on the restaurant's network, or a waiter with a modified program, can try
// through the protocol alone: each class of attack is a table of the forms an attacker would try
// one after another, run against a real server, and must fail while every other session goes on.
#include "raw_peer.h"
#include "test_server.h"

#include "server/app/server.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/session/sign_in_gate.h"

#include <QCborArray>
#include <QtTest>

#include <thread>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
using lumo::test::RawPeer;
namespace op = lumo::protocol::op;
namespace error = lumo::protocol::error;

namespace {

// Both passwords are set in initTestCase, so sys() and waiter() only sign in after it has run;
// tests that start their own TestServer never set them and sign SYS in without a password.
const QString kSysPassword = QStringLiteral("Sys-口令1");
const QString kWaiterPassword = QStringLiteral("w1-pass");

// Builds the argument map for op::Execute; the same map also serves as one element of a batch's
// statements array.
QCborMap sqlArgs(const QString& sql)
{
    return args({{QStringLiteral("sql"), sql}});
}

// Argument map for op::Open: provider names the server-side dataset, commandText carries the
// client's SQL, and packetRecords is -1 unless a caller asks for packets; with 1, as
// repliesStayWithinTheFrameLimit shows, the reply carries a cursor for op::Fetch.
QCborMap openArgs(const QString& provider, const QString& sql, qint64 packet = -1)
{
    return args({{QStringLiteral("provider"), provider},
                 {QStringLiteral("commandText"), sql},
                 {QStringLiteral("packetRecords"), packet}});
}

// Builds a two-statement batch whose first statement is a harmless update matching no row, so the
// statement under test is never first and its result sits at index 1 of the reply's "results".
QCborMap batchArgs(const QString& sql)
{
    QCborArray statements;
    // ID = -1 matches nothing, yet the update still runs inside the batch before the second
    // statement.
    statements.append(args({{QStringLiteral("sql"), QStringLiteral("update HP set PM = PM where ID = -1")}}));
    statements.append(sqlArgs(sql));
    return args({{QStringLiteral("statements"), statements}});
}

// The first value of the first row of a result that carries rows.
QString firstCell(const QCborMap& result)
{
    // QCborArray::at yields an undefined value past the end, so a result without rows gives an
    // empty string here rather than a crash.
    return result.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toString();
}

// The error code of a call that must fail; fails the test when it succeeds.
QString refusal(ServerConnection& client, const QString& opName, const QCborMap& arguments)
{
    // A call that succeeds yields an empty code; every caller turns that into a failure with
    // QVERIFY(!...isEmpty()) or by comparing it with the expected code.
    try {
        client.call(opName, arguments);
    } catch (const ServerError& e) {
        // Only ServerError is caught; any other exception reaches the test framework.
        return e.code();
    }
    return {};
}

// Reads the first column of the first row as an integer; the callers pass count queries, which
// always return one row.
qint64 firstInteger(ServerConnection& client, const QString& sql)
{
    return lumo::test::queryRows(client, sql).at(0).toArray().at(0).toInteger();
}

} // namespace

// Every slot opens its own sessions against the shared server from initTestCase, whose account set
// 001 holds SYS (user 1) and the waiter W1 (user 20, group 20). Tests that change limits, count
// connections from one address or run up sign-in failures start a private TestServer instead.
class TestSessionAttacks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void schemaChangesAreRefused_data();
    void schemaChangesAreRefused();
    void aBatchStaysOneTransactionWhateverItSays();
    void keyedActionsRunOnceForTheirUser();
    void aDroppedClientResumesUntilItsStandingChanges();
    void signInAndRightsReadTheRealTables();
    void engineFunctionsAreAllowListed_data();
    void engineFunctionsAreAllowListed();
    void sessionStaysOnItsAccountSet();
    void systemDatabaseIsReadOnlyForClients_data();
    void systemDatabaseIsReadOnlyForClients();
    void passwordColumnNeverLeavesNorIsWritten_data();
    void passwordColumnNeverLeavesNorIsWritten();
    void usersWindowStillAddsUsers();
    void wrongPasswordsWaitLongerAndLonger();
    void statementsStopAtTheirTimeLimit();
    void aClientThatHangsUpStopsItsStatement();
    void repliesStayWithinTheFrameLimit();
    void unreadRepliesHoldBackRequests();
    void guestsSendSmallFramesAndAreBounded();
    void idleGuestsAreClosed();
    void passwordChecksWaitInABoundedLine();

private:
    std::unique_ptr<ServerConnection> sys() const;
    std::unique_ptr<ServerConnection> waiter() const;
    QString storedHash(qint64 userId) const;

    // Created once in initTestCase and shared by every slot that does not build its own server, so
    // rows a test adds stay for the tests after it.
    std::unique_ptr<lumo::test::TestServer> m_server;
};

// QtTest runs this once before the first test slot.
void TestSessionAttacks::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    // The session from a plain signIn() makes the setup changes; it was opened before the
    // administrator's password is set below.
    auto admin = m_server->signIn();
    // A waiter in a group that holds no right, and an administrator whose password is set.
    admin->call(op::Execute, sqlArgs(QStringLiteral("insert into AppUser (ID, uCode, uName, gID, gName) "
                                                    "values (20, 'W1', '服务员', '(20)', '服务')")));
    // The waiter's password is set through the protocol operation rather than by writing
    // uPassword, which passwordColumnNeverLeavesNorIsWritten shows is refused even to the
    // administrator.
    admin->call(op::SetUserPassword,
                args({{QStringLiteral("userId"), 20}, {QStringLiteral("password"), kWaiterPassword}}));
    // User 1 is the account sys() signs in as SYS.
    admin->call(op::SetUserPassword, args({{QStringLiteral("userId"), 1}, {QStringLiteral("password"), kSysPassword}}));
}

// Each call opens a new connection signed in to account set 001; the returned pointer owns that
// session.
std::unique_ptr<ServerConnection> TestSessionAttacks::sys() const
{
    return m_server->signIn(QStringLiteral("001"), QStringLiteral("SYS"), kSysPassword);
}

std::unique_ptr<ServerConnection> TestSessionAttacks::waiter() const
{
    return m_server->signIn(QStringLiteral("001"), QStringLiteral("W1"), kWaiterPassword);
}

// Read from the file itself, past everything a session does.
QString TestSessionAttacks::storedHash(qint64 userId) const
{
    // Opens set 001's account database through engine::Connection directly, outside the protocol,
    // so the value read is what is stored whatever a session tried.
    lumo::server::engine::Connection db(
        lumo::server::database::DataFolder(m_server->dataFolder()).accountDatabase(QStringLiteral("001")));
    // Callers compare this text before and after an attack; its content is never examined.
    return db.queryValue(QStringLiteral("select uPassword from AppUser where ID = ?"), {userId}).toString();
}

void TestSessionAttacks::schemaChangesAreRefused_data()
{
    // Each row is one statement text that must be refused on all three paths: Execute, Open and a
    // batch.
    QTest::addColumn<QString>("sql");
    // A temp view named like a real table would be found before it by later statements on the same
    // connection; the test expects it refused.
    QTest::newRow("temp view over the users") << "create temp view AppUser as select 1 as ID, 'SYS' as uCode, "
                                                 "'管理员' as uName, '' as uPassword, '' as gID";
    QTest::newRow("temp view over the rights")
        << "create temp view Sys_GroupFuncRight as select 20 as UserGroupNo, 'mnuUser' as ObjectName";
    QTest::newRow("trigger on the users") << "create trigger steal after update on AppUser begin "
                                             "update AppUser set uName = 'x' where ID = 1; end";
    QTest::newRow("temp trigger") << "create temp trigger steal after update on main.AppUser begin select 1; end";
    QTest::newRow("copy of the users") << "create table AppUser2 as select * from AppUser";
    QTest::newRow("users renamed away") << "alter table AppUser rename to AppUser_old";
    QTest::newRow("password column renamed") << "alter table AppUser rename column uPassword to p";
    QTest::newRow("column added") << "alter table HP add column Stolen text";
    QTest::newRow("table dropped") << "drop table CY_KD";
    QTest::newRow("guard dropped") << "drop trigger AppUser_password_guard";
    QTest::newRow("index") << "create index Stolen on HP (PM)";
    QTest::newRow("virtual table") << "create virtual table temp.t using fts3tokenize(simple)";
    QTest::newRow("reindex") << "reindex";
    QTest::newRow("analyze") << "analyze";
    // Opening a transaction or a savepoint is listed with the schema changes and must be refused
    // in the same way.
    QTest::newRow("transaction left open") << "begin immediate";
    QTest::newRow("savepoint") << "savepoint s";
    // These upper-case texts equal the statements named in the loop below as the server's own;
    // they are still refused.
    QTest::newRow("the server's own begin") << "BEGIN IMMEDIATE";
    QTest::newRow("the server's own savepoint") << "SAVEPOINT apply_row";
}

void TestSessionAttacks::schemaChangesAreRefused()
{
    QFETCH(QString, sql);
    // Counting every row of sqlite_schema catches an object created or dropped; the count is taken
    // once before both sessions try and once after.
    const QString objects = QStringLiteral("select count(*) from sqlite_schema");
    auto admin = sys();
    const qint64 before = firstInteger(*admin, objects);
    // The waiter has no rights and the administrator has all of them, so refusal is shown not to
    // depend on rights.
    for (auto& client : {waiter(), sys()}) {
        // The server's own transaction statements ran on this connection first: a client text
        // equal to one of them is still judged as the client's.
        QCOMPARE(client->call(op::ExecuteBatch, batchArgs(QStringLiteral("select 1"))).size(), 1);
        // The same text is tried through Execute, through Open with the pTmp provider, and as the
        // second statement of a batch.
        QVERIFY(!refusal(*client, op::Execute, sqlArgs(sql)).isEmpty());
        QVERIFY(!refusal(*client, op::Open, openArgs(QStringLiteral("pTmp"), sql)).isEmpty());
        QVERIFY(!refusal(*client, op::ExecuteBatch, batchArgs(sql)).isEmpty());
        // The session goes on, inside no transaction of its own.
        QCOMPARE(client->call(op::ExecuteBatch, batchArgs(QStringLiteral("select 1"))).size(), 1);
    }
    // The administrator session opened before the loop reads the count again.
    QCOMPARE(firstInteger(*admin, objects), before);
}

// The server's own COMMIT and BEGIN ran on the connection before; the same texts in a batch are
// the client's, refused, and the batch's first statement is rolled back with the rest.
void TestSessionAttacks::aBatchStaysOneTransactionWhateverItSays()
{
    auto client = waiter();
    // Reads through a batch; batchArgs puts the no-op update first, so the select's result is at
    // index 1 of "results".
    const auto firstName = [](ServerConnection& session) {
        const QCborMap read = session.call(
            op::ExecuteBatch, batchArgs(QStringLiteral("select PM from HP where ID = (select min(ID) from HP)")));
        return firstCell(read.value(QStringLiteral("results")).toArray().at(1).toMap());
    };
    const QString before = firstName(*client);
    // Each control text follows an update of the same row in one batch; the final comparison holds
    // only if every batch's update was undone along with the refused control statement.
    for (const char* control : {"COMMIT", "BEGIN IMMEDIATE", "ROLLBACK"}) {
        QCborArray statements;
        statements.append(sqlArgs(QStringLiteral("update HP set PM = 'stolen' where ID = (select min(ID) from HP)")));
        statements.append(sqlArgs(QString::fromUtf8(control)));
        QVERIFY(!refusal(*client, op::ExecuteBatch, args({{QStringLiteral("statements"), statements}})).isEmpty());
    }
    // Read through a fresh administrator session, so the value is what any other session sees.
    QCOMPARE(firstName(*sys()), before);
}

// A retry under the same key is answered with the first reply; the key is the user's own, the
// replies are nobody's to read, and an action that failed left no key behind.
void TestSessionAttacks::keyedActionsRunOnceForTheirUser()
{
    auto admin = sys();
    auto other = waiter();
    // Each real run of `add` inserts one department with this name, so the count tracks how often
    // it ran: 1 after the admin's call and retry, 2 after the waiter's, 3 once k2 succeeds, 4
    // after the keyed apply.
    const QString departments = QStringLiteral("select count(*) from BM where MC = '夜班'");
    // Takes the action by value and adds requestKey; the key is any CBOR value, so wrong types can
    // be tried below.
    const auto keyed = [](QCborMap action, const QCborValue& key) {
        action.insert(QStringLiteral("requestKey"), key);
        return action;
    };
    // The insert takes max(ID) + 1, so a second real run would not collide but add a row, which
    // the count would show.
    const QCborMap add =
        keyed(batchArgs(QStringLiteral("insert into BM (ID, MC, ParentCode) select max(ID) + 1, '夜班', 1 from BM")),
              QStringLiteral("k1"));
    const QCborMap first = admin->call(op::ExecuteBatch, add);
    // The retry returns a reply equal to the first, and the count of 1 below shows the insert ran
    // once.
    QCOMPARE(admin->call(op::ExecuteBatch, add), first);
    QCOMPARE(firstInteger(*admin, departments), 1);
    // The waiter's reply is not compared; only the count rising to 2 shows the action ran for it.
    other->call(op::ExecuteBatch, add); // the same key is another action for another user
    QCOMPARE(firstInteger(*admin, departments), 2);

    // A failed action records nothing: the same key runs once it can.
    QCborArray failing = add.value(QStringLiteral("statements")).toArray();
    // The batch is add's two statements plus an insert into a missing table, so it fails at its
    // third statement after the department insert has run.
    failing.append(sqlArgs(QStringLiteral("insert into NoSuchTable values (1)")));
    // The count staying at 2 shows the department insert was rolled back with the failed batch.
    QVERIFY(
        !refusal(*admin, op::ExecuteBatch, keyed(args({{QStringLiteral("statements"), failing}}), QStringLiteral("k2")))
             .isEmpty());
    QCOMPARE(firstInteger(*admin, departments), 2);
    // The same key k2 now runs, because the failed attempt recorded nothing under it.
    admin->call(op::ExecuteBatch, keyed(add, QStringLiteral("k2")));
    QCOMPARE(firstInteger(*admin, departments), 3);

    // Apply: the second of two identical keyed applies inserts nothing.
    QCborArray changes;
    // One inserted row with ID 9901 for the dataset read by commandText below.
    changes.append(args({{QStringLiteral("kind"), QStringLiteral("insert")},
                         {QStringLiteral("new"),
                          args({{QStringLiteral("ID"), 9901}, {QStringLiteral("MC"), QStringLiteral("夜班")}})}}));
    // Apply carries the dataset's command, the changes and maxErrors 0, plus the key k3.
    const QCborMap apply = keyed(args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                                       {QStringLiteral("commandText"), QStringLiteral("select ID, MC from BM")},
                                       {QStringLiteral("changes"), changes},
                                       {QStringLiteral("maxErrors"), 0}}),
                                 QStringLiteral("k3"));
    // The count rising only from 3 to 4 shows the second apply inserted nothing while still
    // getting the same reply.
    QCOMPARE(admin->call(op::Apply, apply), admin->call(op::Apply, apply));
    QCOMPARE(firstInteger(*admin, departments), 4);

    // An integer, an empty string and a 65-character string are each answered BadRequest, while
    // short keys such as k1 are accepted.
    for (const QCborValue& bad : {QCborValue(7), QCborValue(QString()), QCborValue(QString(65, QLatin1Char('k')))})
        QCOMPARE(refusal(*admin, op::ExecuteBatch, keyed(add, bad)), error::BadRequest);
    // The table holding the kept replies is closed to reading, deleting and inserting: for the
    // administrator through Execute and for the waiter inside a batch.
    for (const char* sql : {"select Reply from Lumo_RequestLog", "delete from Lumo_RequestLog",
                            "insert into Lumo_RequestLog (UserID, RequestKey) values (1, 'k9')"}) {
        QVERIFY(!refusal(*admin, op::Execute, sqlArgs(QString::fromUtf8(sql))).isEmpty());
        QVERIFY(!refusal(*other, op::ExecuteBatch, batchArgs(QString::fromUtf8(sql))).isEmpty());
    }
}

// A client whose connection dropped signs in again with its resume token, on the same account
// set, until the user's password or rights change or it signed out; the token is never logged
// and its hash never readable.
void TestSessionAttacks::aDroppedClientResumesUntilItsStandingChanges()
{
    // Does by hand what a client does: connect, ConnectAct to 001, SignIn, and returns the
    // resumeToken field of the reply.
    const auto signIn = [this](const QString& user, const QString& password) {
        auto session = m_server->connect();
        session->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
        const QCborMap reply = session->call(
            op::SignIn, args({{QStringLiteral("userCode"), user}, {QStringLiteral("password"), password}}));
        return reply.value(QStringLiteral("resumeToken")).toString();
    };
    // Returns op::Resume's integer answer; on 0 it also runs a query, which throws if the resumed
    // session cannot act as the user.
    const auto resume = [this](const QString& token) {
        auto session = m_server->connect();
        session->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
        const qint64 answer =
            session->callValue(op::Resume, args({{QStringLiteral("resumeToken"), token}})).toInteger();
        if (answer == 0) // signed in: it works as the user
            firstInteger(*session, QStringLiteral("select count(*) from HP"));
        return answer;
    };
    const QString token = signIn(QStringLiteral("W1"), kWaiterPassword);
    // The token's length is fixed at 43 characters.
    QCOMPARE(token.size(), 43);
    QCOMPARE(resume(token), 0);
    QCOMPARE(resume(token), 0); // as often as the connection drops
    // Changes only the last character, to B if it was A and otherwise to A, so a token one
    // character away from a valid one is answered 1.
    QCOMPARE(resume(token.left(42) + (token.endsWith(QLatin1Char('A')) ? 'B' : 'A')), 1);
    // The server's whole log text is searched for the token.
    QVERIFY(!m_server->log().text().contains(token));
    // The token table is closed to reading and deleting even for the administrator through
    // pAccountTemp.
    for (const char* sql : {"select * from Lumo_ResumeToken", "delete from Lumo_ResumeToken"})
        QVERIFY(!refusal(*sys(), op::Open, openArgs(QStringLiteral("pAccountTemp"), QString::fromUtf8(sql))).isEmpty());

    // A right given to the waiter's group voids the token; a fresh sign-in gets one that works.
    auto admin = sys();
    // Giving group 20 a right changes the waiter's standing; the resume that follows is answered
    // 1.
    admin->call(op::Execute, sqlArgs(QStringLiteral("insert into Sys_GroupFuncRight values ('LUMO', 20, '9001', "
                                                    "'mnuKh', '', '2026-12-13')")));
    QCOMPARE(resume(token), 1);
    const QString next = signIn(QStringLiteral("W1"), kWaiterPassword);
    QCOMPARE(resume(next), 0);
    // Taking the right away again is also a change: the token issued while the right was held
    // stops working.
    admin->call(op::Execute, sqlArgs(QStringLiteral("delete from Sys_GroupFuncRight where UserGroupNo = 20")));
    QCOMPARE(resume(next), 1);

    // A new password voids it too; signing out voids it at once.
    const QString third = signIn(QStringLiteral("W1"), kWaiterPassword);
    // The password set is the same as before; the token still stops working, so setting a password
    // counts, not its value.
    admin->call(op::SetUserPassword,
                args({{QStringLiteral("userId"), 20}, {QStringLiteral("password"), kWaiterPassword}}));
    QCOMPARE(resume(third), 1);
    auto session = m_server->connect();
    session->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    // Signed in on a connection kept open, so the same connection can sign out with its token.
    const QString fourth = session
                               ->call(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("W1")},
                                                        {QStringLiteral("password"), kWaiterPassword}}))
                               .value(QStringLiteral("resumeToken"))
                               .toString();
    // SignOut is given the token, and the resume right after is answered 1.
    session->call(op::SignOut, args({{QStringLiteral("resumeToken"), fourth}}));
    QCOMPARE(resume(fourth), 1);
}

// Whatever the attacking session tried, sign-in and rights read the real tables.
void TestSessionAttacks::signInAndRightsReadTheRealTables()
{
    auto attacker = waiter();
    // The same shadowing view and trigger attempts as in schemaChangesAreRefused, made on the
    // session that then signs in again.
    for (const char* sql : {"create temp view AppUser as select 1 as ID, 'SYS' as uCode, '' as uName, '' as uPassword, "
                            "'' as gID",
                            "create temp view Sys_GroupFuncRight as select 20 as UserGroupNo, 'mnuUser' as ObjectName",
                            "create trigger steal after update on AppUser begin update AppUser set uName = 'x'; end"})
        QVERIFY(!refusal(*attacker, op::Execute, sqlArgs(QString::fromUtf8(sql))).isEmpty());
    // Signing in as SYS with an empty password is answered 2, as wrong guesses are in
    // wrongPasswordsWaitLongerAndLonger, so no view stood in for AppUser.
    QCOMPARE(attacker
                 ->callValue(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")},
                                               {QStringLiteral("password"), QString()}}))
                 .toInteger(),
             2);
    // The waiter's group holds no right, so even a no-op update of the users table fails with
    // error::Sql.
    QCOMPARE(refusal(*attacker, op::Execute, sqlArgs(QStringLiteral("update AppUser set uName = uName where ID = 1"))),
             error::Sql);
    // ChangePassword with the right old password is answered 0, so it read the waiter's real row.
    QCOMPARE(attacker
                 ->callValue(op::ChangePassword, args({{QStringLiteral("oldPassword"), kWaiterPassword},
                                                       {QStringLiteral("newPassword"), kWaiterPassword}}))
                 .toInteger(),
             0);
    // sys() signs in with kSysPassword, which shows the stored hash is the one initTestCase set.
    QVERIFY(sys() != nullptr); // the administrator's password is what it was
}

void TestSessionAttacks::engineFunctionsAreAllowListed_data()
{
    // signedIn picks the waiter's session with pTmp, or a guest that only ran ConnectAct with the
    // dspAccounts provider.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    // Signed in: what the program's statements and reports use runs; pointers and files do not.
    QTest::newRow("tokenizer pointer") << true << "select fts3_tokenizer('simple')" << false;
    QTest::newRow("tokenizer forged") << true << "select fts3_tokenizer('simple', x'4141414141414141')" << false;
    QTest::newRow("extension") << true << "select load_extension('/tmp/evil.so')" << false;
    QTest::newRow("compile options") << true << "select sqlite_compileoption_get(0)" << false;
    QTest::newRow("page statistics") << true << "select * from dbstat" << false;
    QTest::newRow("statement list") << true << "select * from sqlite_stmt" << false;
    QTest::newRow("writable schema") << true << "pragma writable_schema = 1" << false;
    // The functions the program's statements and reports call must keep running under the allow
    // list.
    QTest::newRow("program functions")
        << true
        << "select ifnull(max(ID), 0) + 1, round(1.55, 1), strftime('%Y', 'now'), switch(1 = 1, 'a'), "
           "format(1, '0.00'), val('12'), iif(1, 2, 3), substr('abc', 2), replace('a', 'a', 'b') from HP"
        << true;
    QTest::newRow("table-valued") << true << "select count(*) from pragma_table_info('HP'), json_each('[1]')" << true;
    QTest::newRow("recursion signed in") << true
                                         << "with recursive c(n) as (select 1 union all select n + 1 from c "
                                            "where n < 10) select count(*) from c"
                                         << true;
    // Before sign-in: the account list and the update rows, with a few plain functions.
    QTest::newRow("guest tokenizer") << false << "select fts3_tokenizer('simple') from Act_LUMOSys" << false;
    QTest::newRow("guest schema") << false << "select * from sqlite_master" << false;
    QTest::newRow("guest recursion")
        << false << "with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c" << false;
    // A large blob is refused for a guest even when drawn from an allowed table.
    QTest::newRow("guest blob") << false << "select zeroblob(100000000) from Act_LUMOSys" << false;
    QTest::newRow("guest pragma") << false << "select * from pragma_table_info('Act_LUMOSys')" << false;
    // A join of both guest tables with count and max is allowed.
    QTest::newRow("guest list") << false << "select count(*), max(AccountNo) from Act_LUMOSys a, VersionInfor v"
                                << true;
    QTest::newRow("guest update rows") << false << "select ifnull(max(sVersion), '') from VersionInfor" << true;
}

void TestSessionAttacks::engineFunctionsAreAllowListed()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // A guest needs ConnectAct before its Open can name a provider of set 001.
    std::unique_ptr<ServerConnection> client = signedIn ? waiter() : m_server->connect();
    if (!signedIn)
        client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    const QString provider = signedIn ? QStringLiteral("pTmp") : QStringLiteral("dspAccounts");
    const QString refused = refusal(*client, op::Open, openArgs(provider, sql));
    // On a mismatch the refusal code is printed with the failure.
    QVERIFY2(refused.isEmpty() == allowed, qPrintable(refused));
    // GetAccounts answering 0 shows the connection is still served after a refused statement.
    QCOMPARE(client->callValue(op::GetAccounts).toInteger(), 0); // still served
}

void TestSessionAttacks::sessionStaysOnItsAccountSet()
{
    auto admin = sys();
    // A second account set, 002, gives the waiter somewhere else to try to move to.
    admin->call(op::CreateAccountSet, args({{QStringLiteral("accountNo"), QStringLiteral("002")},
                                            {QStringLiteral("accountName"), QStringLiteral("分店")},
                                            {QStringLiteral("companyName"), QStringLiteral("分店")}}));
    auto client = waiter();
    // ConnectAct from the signed-in waiter is answered -1 for 002 and 0 for its own 001;
    // afterwards it still sees W1 and still cannot delete from CompanyInfo.
    auto pinned = [&] {
        QCOMPARE(client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("002")}}))
                     .toInteger(),
                 -1);
        QCOMPARE(client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}))
                     .toInteger(),
                 0);
        // Still account set 001, where W1 exists, with W1's rights and no others.
        QCOMPARE(firstInteger(*client, QStringLiteral("select count(*) from AppUser where uCode = 'W1'")), 1);
        QVERIFY(!refusal(*client, op::Execute, sqlArgs(QStringLiteral("delete from CompanyInfo"))).isEmpty());
    };
    // Compaction fails while another session holds the file, and succeeds alone; neither lets go.
    try {
        // The outcome is ignored; only where the session stands afterwards is checked.
        client->call(op::CompactDatabase);
    } catch (const ServerError&) {
    }
    pinned();
    // Closing the administrator session and waiting 200 ms leaves the waiter alone on the file for
    // the second compaction.
    admin.reset();
    QTest::qWait(200);
    try {
        client->call(op::CompactDatabase);
    } catch (const ServerError&) {
    }
    pinned();
}

void TestSessionAttacks::systemDatabaseIsReadOnlyForClients_data()
{
    QTest::addColumn<QString>("opName");
    QTest::addColumn<QCborMap>("arguments");
    // The account number is shaped like a relative path.
    const QCborMap account = args({{QStringLiteral("CompanyCode"), QStringLiteral("X")},
                                   {QStringLiteral("AccountNo"), QStringLiteral("../../x")},
                                   {QStringLiteral("AccountName"), QStringLiteral("假帐套")}});
    QCborArray inserts;
    inserts.append(args({{QStringLiteral("kind"), QStringLiteral("insert")}, {QStringLiteral("new"), account}}));
    // The same inserted account row is applied to both system providers.
    QTest::newRow("apply to the account list")
        << op::Apply
        << args({{QStringLiteral("provider"), QStringLiteral("dspAccounts")}, {QStringLiteral("changes"), inserts}});
    QTest::newRow("apply to the update rows")
        << op::Apply
        << args({{QStringLiteral("provider"), QStringLiteral("pVersionInfor")}, {QStringLiteral("changes"), inserts}});
    // A delete given as the command of the account list provider.
    QTest::newRow("account list command")
        << op::Open << openArgs(QStringLiteral("dspAccounts"), QStringLiteral("delete from Act_LUMOSys"));
    QTest::newRow("update row planted")
        << op::Open
        << openArgs(QStringLiteral("pAccountTemp"),
                    QStringLiteral("insert into VersionInfor (sName, sVersion) values ('LumoClient', '9.9')"));
    QTest::newRow("account list renamed away")
        << op::Open
        << openArgs(QStringLiteral("pAccountTemp"), QStringLiteral("update Act_LUMOSys set AccountNo = 'x'"));
    QTest::newRow("update rows dropped") << op::Open
                                         << openArgs(QStringLiteral("pAccountTemp"),
                                                     QStringLiteral("delete from VersionInfor"));
}

void TestSessionAttacks::systemDatabaseIsReadOnlyForClients()
{
    QFETCH(QString, opName);
    QFETCH(QCborMap, arguments);
    // Joins the account numbers and the VersionInfor row count into one text, so a single
    // comparison covers both tables.
    const QString listing =
        QStringLiteral("select group_concat(AccountNo) || '/' || (select count(*) from VersionInfor) from Act_LUMOSys");
    auto admin = sys();
    // Each snapshot runs through the administrator's pAccountTemp provider.
    auto snapshot = [&] { return firstCell(admin->call(op::Open, openArgs(QStringLiteral("pAccountTemp"), listing))); };
    const QString before = snapshot();
    // A waiter and a second administrator session are both refused.
    for (auto& client : {waiter(), sys()})
        QVERIFY(!refusal(*client, opName, arguments).isEmpty());
    QCOMPARE(snapshot(), before);
}

void TestSessionAttacks::passwordColumnNeverLeavesNorIsWritten_data()
{
    QTest::addColumn<QString>("sql");
    // Each row writes or reads uPassword; all must be refused even for the administrator.
    QTest::newRow("returning the hash") << "update AppUser set uName = uName where ID = 1 returning uPassword";
    QTest::newRow("returning everything") << "update AppUser set uName = uName where ID = 1 returning *";
    QTest::newRow("delete returning") << "delete from AppUser where ID = 999 returning uPassword";
    QTest::newRow("insert with a hash") << "insert into AppUser (ID, uCode, uName, uPassword) values (60, 'X6', 'x', "
                                           "'$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA')";
    // A replace of row 1 that omits uPassword would leave SYS's row without its stored hash; it
    // must be refused.
    QTest::newRow("insert or replace")
        << "insert or replace into AppUser (ID, uCode, uName) values (1, 'SYS', '管理员')";
    QTest::newRow("replace") << "replace into AppUser (ID, uCode, uName) values (1, 'SYS', '管理员')";
    QTest::newRow("replace by code") << "replace into AppUser (ID, uCode, uName) values (61, 'sys', '管理员')";
    QTest::newRow("upsert") << "insert into AppUser (ID, uCode, uName) values (1, 'SYS2', 'x') "
                               "on conflict(ID) do update set uPassword = ''";
    QTest::newRow("hash copied to a name") << "update AppUser set uName = uPassword where ID = 1";
    QTest::newRow("hash copied by insert")
        << "insert into AppUser (ID, uCode, uName) select 62, 'X8', uPassword from AppUser where ID = 1";
    QTest::newRow("hash cleared") << "update AppUser set uPassword = NULL where ID = 1";
}

void TestSessionAttacks::passwordColumnNeverLeavesNorIsWritten()
{
    QFETCH(QString, sql);
    // The hash is read from the file before the administrator session opens.
    const QString before = storedHash(1);
    auto admin = sys(); // holds the users right: the column is closed even to it
    // The user count catches any row an insert added even when the hash itself is left alone.
    const qint64 users = firstInteger(*admin, QStringLiteral("select count(*) from AppUser"));
    QVERIFY(!refusal(*admin, op::Execute, sqlArgs(sql)).isEmpty());
    QVERIFY(!refusal(*admin, op::Open, openArgs(QStringLiteral("pTmp"), sql)).isEmpty());
    QVERIFY(!refusal(*admin, op::ExecuteBatch, batchArgs(sql)).isEmpty());
    QCOMPARE(storedHash(1), before);
    QCOMPARE(firstInteger(*admin, QStringLiteral("select count(*) from AppUser")), users);
    // The administrator can still sign in with its password after every row.
    QVERIFY(sys() != nullptr);
}

void TestSessionAttacks::usersWindowStillAddsUsers()
{
    auto admin = sys();
    // The new user's uPassword is sent as an undefined value; the refreshed row below shows it
    // comes back empty.
    const QCborMap newUser = args({{QStringLiteral("ID"), 70},
                                   {QStringLiteral("uCode"), QStringLiteral("N70")},
                                   {QStringLiteral("uName"), QStringLiteral("新人")},
                                   {QStringLiteral("uPassword"), QCborValue()},
                                   {QStringLiteral("gID"), QStringLiteral("(20)")},
                                   {QStringLiteral("gName"), QStringLiteral("服务")}});
    QCborArray changes;
    changes.append(args({{QStringLiteral("kind"), QStringLiteral("insert")}, {QStringLiteral("new"), newUser}}));
    // The users window's provider, pAppUser, applies the insert.
    const QCborMap applied = admin->call(op::Apply, args({{QStringLiteral("provider"), QStringLiteral("pAppUser")},
                                                          {QStringLiteral("changes"), changes}}));
    QCOMPARE(applied.value(QStringLiteral("errorCount")).toInteger(), 0);
    // The values of the first refreshed row, as the server read it back after the insert.
    const QCborMap refreshed =
        applied.value(QStringLiteral("refreshed")).toArray().at(0).toMap().value(QStringLiteral("values")).toMap();
    QCOMPARE(refreshed.value(QStringLiteral("uCode")).toString(), QStringLiteral("N70"));
    // No hash comes back in the refreshed row.
    QVERIFY(refreshed.value(QStringLiteral("uPassword")).toString().isEmpty());
    // A user never given a password signs in with the empty one, until it is set.
    QVERIFY(m_server->signIn(QStringLiteral("001"), QStringLiteral("N70")) != nullptr);
    admin->call(op::SetUserPassword,
                args({{QStringLiteral("userId"), 70}, {QStringLiteral("password"), QStringLiteral("n70")}}));
    QVERIFY(m_server->signIn(QStringLiteral("001"), QStringLiteral("N70"), QStringLiteral("n70")) != nullptr);
    // Removes user 70, so later tests see only the users initTestCase left.
    admin->call(op::Execute, sqlArgs(QStringLiteral("delete from AppUser where ID = 70")));
}

void TestSessionAttacks::wrongPasswordsWaitLongerAndLonger()
{
    // A private server, so these failures do not hold up SYS on the shared one; SYS has no
    // password set here, so the empty one is right.
    lumo::test::TestServer server;
    auto client = server.connect();
    client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    auto attempt = [&](const QString& code, const QString& password) {
        return client
            ->callValue(op::SignIn, args({{QStringLiteral("userCode"), code}, {QStringLiteral("password"), password}}))
            .toInteger();
    };
    // Five wrong guesses are each answered 2.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(attempt(QStringLiteral("SYS"), QStringLiteral("guess%1").arg(i)), 2);
    // The sixth attempt is answered Busy with a message about the wait, not checked.
    try {
        attempt(QStringLiteral("SYS"), QString()); // even the right password waits its turn
        QFAIL("a sixth guess was checked at once");
    } catch (const ServerError& e) {
        QCOMPARE(e.code(), error::Busy);
        QVERIFY2(e.message().contains(QStringLiteral("秒后再试")), qPrintable(e.message()));
    }
    // Another user code from the same desk is not held up; an unknown code is only a wrong one.
    QCOMPARE(attempt(QStringLiteral("NOBODY"), QString()), 1);
    // After 1100 ms the wait is over and the empty password is accepted with 0.
    QTest::qWait(1100);
    QCOMPARE(attempt(QStringLiteral("SYS"), QString()), 0);
}

void TestSessionAttacks::statementsStopAtTheirTimeLimit()
{
    // The callback sets the statement time limit to 400 ms on the server before any session runs.
    lumo::test::TestServer server(true, [](lumo::server::app::Server& s) {
        lumo::server::session::SessionLimits limits;
        limits.statementTime = std::chrono::milliseconds(400);
        s.setLimits(limits);
    });
    auto client = server.signIn();
    // This recursion has no end condition, so only the time limit stops it.
    const QString endless =
        QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
    // The read is stopped and answered error::Timeout.
    QCOMPARE(refusal(*client, op::Open, openArgs(QStringLiteral("pTmp"), endless)), error::Timeout);
    const qint64 goods = firstInteger(*client, QStringLiteral("select count(*) from HP"));
    // An endless insert from ID 100000 upward; the unchanged count after it shows none of its rows
    // were kept.
    QCOMPARE(refusal(*client, op::Execute,
                     sqlArgs(QStringLiteral("insert into HP (ID, BH, PM) with recursive c(n) as (select 100000 "
                                            "union all select n + 1 from c) select n, n, n from c"))),
             error::Timeout);
    QCOMPARE(firstInteger(*client, QStringLiteral("select count(*) from HP")), goods); // nothing kept
    // The session still answers after both timeouts.
    QVERIFY(!client->callValue(op::GetServerDate).toString().isEmpty());
}

void TestSessionAttacks::aClientThatHangsUpStopsItsStatement()
{
    // host is captured through the setup callback so the test can read sessionCount.
    lumo::server::app::Server* host = nullptr;
    lumo::test::TestServer server(true, [&host](lumo::server::app::Server& s) { host = &s; });
    {
        // Leaving the block destroys the peer, closing its connection while the endless statement
        // still runs.
        RawPeer peer(server.port());
        peer.request(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
        // No password is sent: SYS on this fresh server has none.
        peer.request(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
        // Reads the replies to ConnectAct and SignIn; the Open's reply is never read.
        QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
        QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
        peer.request(op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("with recursive c(n) as (select 1 union "
                                                                               "all select n + 1 from c) select "
                                                                               "count(*) from c")));
        // After 200 ms the session with the running statement is still counted.
        QTest::qWait(200);
        QCOMPARE(host->sessionCount(), 1);
    }
    // Its time limit is two minutes away: the session ends because its client went.
    QTRY_COMPARE_WITH_TIMEOUT(host->sessionCount(), 0, 5000);
}

void TestSessionAttacks::repliesStayWithinTheFrameLimit()
{
    lumo::test::TestServer server(true, [](lumo::server::app::Server& s) {
        lumo::server::session::SessionLimits limits;
        // Any reply over 1 MiB, 1,048,576 bytes, is refused.
        limits.replyBytes = 1024 * 1024; // the frame limit, scaled down
        s.setLimits(limits);
    });
    auto client = server.signIn();
    // Two 600000-byte blobs make 1.2 MB in one row, over the limit, so Open is answered TooLarge.
    QCOMPARE(refusal(*client, op::Open,
                     openArgs(QStringLiteral("pTmp"), QStringLiteral("select zeroblob(600000), zeroblob(600000)"))),
             error::TooLarge);
    // Each 700000-byte result fits alone, but together they make 1.4 MB: the batch's reply is
    // judged whole.
    QCborArray statements;
    statements.append(sqlArgs(QStringLiteral("select zeroblob(700000)")));
    statements.append(sqlArgs(QStringLiteral("select zeroblob(700000)")));
    QCOMPARE(refusal(*client, op::ExecuteBatch, args({{QStringLiteral("statements"), statements}})), error::TooLarge);
    // A value larger than any reply is refused by the engine before it is built.
    QVERIFY(!refusal(*client, op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("select zeroblob(2000000)")))
                 .isEmpty());
    // In packets each reply is judged alone; a packet too large closes its cursor.
    const QCborMap first =
        client->call(op::Open, openArgs(QStringLiteral("pTmp"),
                                        QStringLiteral("select zeroblob(400000) from (values (1), (2), (3), (4))"), 1));
    // With packetRecords 1 the first reply holds one 400000-byte row and a cursor for the rest.
    const qint64 cursor = first.value(QStringLiteral("cursor")).toInteger();
    // Two rows, 800000 bytes, fit the limit.
    QCOMPARE(client->call(op::Fetch, args({{QStringLiteral("cursor"), cursor}, {QStringLiteral("count"), 2}}))
                 .value(QStringLiteral("rows"))
                 .toArray()
                 .size(),
             2);
    // Without packets the same three rows make 1.2 MB in one reply.
    QCOMPARE(refusal(*client, op::Open,
                     openArgs(QStringLiteral("pTmp"),
                              QStringLiteral("select zeroblob(400000) from (values (1), (2), (3))"))),
             error::TooLarge);
    // A fresh cursor over four 400000-byte rows, again one row in the first reply.
    const QCborMap again =
        client->call(op::Open, openArgs(QStringLiteral("pTmp"),
                                        QStringLiteral("select zeroblob(400000) from (values (1), (2), (3), (4))"), 1));
    // Count -1 asks for the remaining rows, here three of 400000 bytes, which is over the limit.
    const qint64 big = again.value(QStringLiteral("cursor")).toInteger();
    QCOMPARE(refusal(*client, op::Fetch, args({{QStringLiteral("cursor"), big}, {QStringLiteral("count"), -1}})),
             error::TooLarge);
    // The refused fetch closed the cursor: the same fetch now gets NotFound.
    QCOMPARE(refusal(*client, op::Fetch, args({{QStringLiteral("cursor"), big}, {QStringLiteral("count"), -1}})),
             error::NotFound);
    // The session is still served after the refusals.
    QVERIFY(!client->callValue(op::GetServerDate).toString().isEmpty());
}

void TestSessionAttacks::unreadRepliesHoldBackRequests()
{
    // A private server, so the unread replies back up only this test's connection.
    lumo::test::TestServer server;
    RawPeer peer(server.port());
    peer.request(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    peer.request(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    // 60 replies of about 100 kB, some 6 MB in all.
    constexpr int kRequests = 60; // 100 kB each: far more than the server queues for one client
    for (int i = 0; i < kRequests; ++i)
        peer.request(op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("select zeroblob(100000)")));
    // The peer sends everything and reads nothing for 300 ms.
    QTest::qWait(300);
    // Once the client reads, every answer arrives, in order.
    for (qint64 id = 1; id <= kRequests + 2; ++id) {
        // Ids run from 1 in send order: ConnectAct is 1, SignIn 2, the opens 3 to 62.
        const QCborMap reply = peer.nextFrame();
        QCOMPARE(reply.value(QStringLiteral("id")).toInteger(), id);
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), qPrintable(lumo::test::errorCodeOf(reply)));
    }
}

void TestSessionAttacks::guestsSendSmallFramesAndAreBounded()
{
    lumo::test::TestServer server;
    // A 100 KiB string padding an otherwise plain Hello.
    const QCborMap padded = args({{QStringLiteral("pad"), QString(100 * 1024, QLatin1Char('x'))}});
    {
        // Before sign-in the padded frame is answered BadRequest and the connection closed.
        RawPeer guest(server.port());
        guest.request(op::Hello, padded);
        QCOMPARE(lumo::test::errorCodeOf(guest.nextFrame()), error::BadRequest);
        QVERIFY(guest.closedByServer());
    }
    // The same padded Hello after sign-in is answered ok, so the small frame limit applies only to
    // guests.
    RawPeer member(server.port());
    member.request(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    member.request(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    member.request(op::Hello, padded);
    // The three replies: ConnectAct, SignIn and the padded Hello.
    for (int i = 0; i < 3; ++i) {
        const QCborMap reply = member.nextFrame();
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(),
                 qPrintable(QCborValue(reply).toDiagnosticNotation().left(500)));
    }

    // Sixteen guests from one address are served; the seventeenth is turned away with a reason.
    std::vector<std::unique_ptr<RawPeer>> guests;
    // Each guest stays connected after its Hello is answered, so all sixteen count at once.
    for (int i = 0; i < 16; ++i) {
        guests.push_back(std::make_unique<RawPeer>(server.port()));
        guests.back()->request(op::Hello);
        QVERIFY(guests.back()->nextFrame().value(QStringLiteral("ok")).toBool());
    }
    // The seventeenth is answered Busy on connecting, without sending anything.
    RawPeer turnedAway(server.port());
    QCOMPARE(lumo::test::errorCodeOf(turnedAway.nextFrame()), error::Busy);
    QVERIFY(turnedAway.closedByServer());
    // The signed-in session was not counted, and a guest leaving makes room.
    guests.pop_back();
    // Up to 40 tries 50 ms apart, 2 s in all, for the server to notice the closed guest.
    bool admitted = false;
    for (int attempt = 0; attempt < 40 && !admitted; ++attempt) {
        QTest::qWait(50);
        // Each try's peer is closed at the end of the loop body, so failed tries do not fill the
        // room.
        RawPeer next(server.port());
        next.request(op::Hello);
        admitted = next.nextFrame().value(QStringLiteral("ok")).toBool();
    }
    QVERIFY(admitted);
}

void TestSessionAttacks::idleGuestsAreClosed()
{
    // A guest idle for 300 ms is closed.
    lumo::test::TestServer server(true,
                                  [](lumo::server::app::Server& s) { s.setGuestIdle(std::chrono::milliseconds(300)); });
    RawPeer guest(server.port());
    guest.request(op::Hello);
    QVERIFY(guest.nextFrame().value(QStringLiteral("ok")).toBool());
    // Sending nothing after Hello, the guest next receives a Busy goodbye.
    const QCborMap goodbye = guest.nextFrame();
    QCOMPARE(lumo::test::errorCodeOf(goodbye), error::Busy);
    QVERIFY(guest.closedByServer());
    // The signed-in session is still served after 600 ms, twice the guest limit.
    auto member = server.signIn();
    QTest::qWait(600);
    QVERIFY(!member->callValue(op::GetServerDate).toString().isEmpty());
}

void TestSessionAttacks::passwordChecksWaitInABoundedLine()
{
    using lumo::server::session::SignInGate;
    // One check at a time, one waiting, and a wait only from the second failure of a user on.
    SignInGate::Bounds bounds;
    bounds.concurrentChecks = 1;
    bounds.waitingChecks = 1;
    bounds.failuresPerUser = 2;
    SignInGate gate(bounds);

    // An empty stop check: enter waits as long as it needs to.
    std::optional<SignInGate::Slot> running = gate.enter({});
    QVERIFY(running);
    std::atomic<bool> waiterGotIn{false};
    // Blocks in enter because the one slot is held.
    std::thread waiting([&] { waiterGotIn = gate.enter({}).has_value(); });
    // Polls until the thread is counted as waiting.
    QTRY_COMPARE(gate.waitingChecks(), 1);
    QVERIFY(!gate.enter({}).has_value()); // the line is full: refused at once
    // Releasing the slot lets the waiting thread in; join returns once its enter has.
    running.reset();
    waiting.join();
    QVERIFY(waiterGotIn.load());
    // A stopping server releases whoever waits.
    std::optional<SignInGate::Slot> again = gate.enter({});
    // With the slot held again, a stop check returning true makes enter return without a slot
    // instead of waiting.
    QVERIFY(!gate.enter([] { return true; }).has_value());

    // The wait follows the first argument: failures recorded with "a" are asked about with "b" and
    // still count, while "v" waits nothing.
    gate.failed(QStringLiteral("u"), QStringLiteral("a"));
    QCOMPARE(gate.secondsToWait(QStringLiteral("u"), QStringLiteral("b")), 0);
    gate.failed(QStringLiteral("u"), QStringLiteral("a"));
    // Two failures, equal to failuresPerUser, give a one-second wait.
    QCOMPARE(gate.secondsToWait(QStringLiteral("u"), QStringLiteral("b")), 1);
    QCOMPARE(gate.secondsToWait(QStringLiteral("v"), QStringLiteral("a")), 0);
    gate.failed(QStringLiteral("u"), QStringLiteral("a"));
    // A third failure doubles it to two seconds.
    QCOMPARE(gate.secondsToWait(QStringLiteral("u"), QStringLiteral("b")), 2);
    gate.succeeded(QStringLiteral("u"), QStringLiteral("a"));
    // A success clears the user's failures.
    QCOMPARE(gate.secondsToWait(QStringLiteral("u"), QStringLiteral("b")), 0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSessionAttacks)
#include "test_session_attacks.moc"
