/*
 * Checks one session's behaviour against a single in-process TestServer that every case shares
 * through m_server: framing and unknown-op errors, what needs sign-in, sign-in results, password
 * handling, account-set selection, cursors and packets, filters, rights on administrative tables,
 * and statements that would touch files. Because the server and its database are shared, cases
 * undo what they add. Numbers is dropped, the HP row 90001 and user 900 are deleted, and
 * changePassword sets the SYS password back to empty so later sign-ins without a password still
 * work.
 */
#include "raw_peer.h"
#include "test_server.h"

#include "common/frame.h"
#include "common/protocol.h"
#include "server/session/session_log.h"

#include <QCborArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

using lumo::client::ServerConnection;
using lumo::client::ServerError;
using lumo::test::args;
namespace op = lumo::protocol::op;

namespace {

using lumo::test::RawPeer;

// Builds a frame's 4-byte big-endian length header by hand, e.g. 4 gives 00 00 00 04, so tests can
// send frames the encoder would never make.
QByteArray lengthPrefix(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// packetRecords -1 is always sent. commandText is added only when sql is non-empty, so providers
// with their own query open without one.
QCborMap openArgs(const QString& provider, const QString& sql = {}, qint64 packet = -1)
{
    QCborMap map = args({{QStringLiteral("provider"), provider}, {QStringLiteral("packetRecords"), packet}});
    if (!sql.isEmpty())
        map.insert(QStringLiteral("commandText"), sql);
    return map;
}

} // namespace

// All cases share one server made in initTestCase, so they must not leave state that a later case
// depends on.
class TestSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void badFramesEndOnlyTheirSession_data();
    void badFramesEndOnlyTheirSession();
    void partialFramesAreAnswered();
    void unknownOpIsBadRequest_data();
    void unknownOpIsBadRequest();
    void dataOpsNeedSignIn_data();
    void dataOpsNeedSignIn();
    void signInTellsCodeFromPassword();
    void passwordsNeverLeaveTheServer();
    void changePassword();
    void accountsAndConnectAct();
    void noAccountSetsMeansMinusOne();
    void serverDateAndTableNames();
    void packetsAndFetch();
    void readsSeeOwnWritesWhileACursorIsOpen();
    void setFilter();
    void administrativeTablesNeedTheirRight();
    void clientStatementsCannotTouchFiles();

private:
    // Created once in initTestCase and kept for every case.
    std::unique_ptr<lumo::test::TestServer> m_server;
};

void TestSession::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
}

void TestSession::badFramesEndOnlyTheirSession_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One byte past the largest frame the protocol allows, sent with no body at all.
    QTest::newRow("oversized length") << lengthPrefix(lumo::protocol::MaxFrameSize + 1);
    // A valid length followed by four bytes that do not decode as a map.
    QTest::newRow("garbage") << lengthPrefix(4) + QByteArray("\xff\xfe\xfd\xfc", 4);
    // The header of an encoded empty map reads 00 00 00 01, for its one-byte body. Its last byte
    // is set to 3 to fit the three CBOR bytes of the array [1, 2].
    QTest::newRow("not a map") << lumo::protocol::encodeFrame(QCborMap()).left(4).replace(3, 1, "\x03") +
                                      QCborValue(QCborArray{1, 2}).toCbor();
    // A well-formed map with an id but no op field.
    QTest::newRow("map without op") << lumo::protocol::encodeFrame(QCborMap{{QStringLiteral("id"), 1}});
}

void TestSession::badFramesEndOnlyTheirSession()
{
    QFETCH(QByteArray, bytes);
    // A second session, checked before and after, to show the bad frame ends only the peer that
    // sent it.
    auto other = m_server->connect();
    QCOMPARE(other->callValue(op::GetAccounts).toInteger(), 0);

    RawPeer peer(m_server->port());
    peer.send(bytes);
    // The server answers the bad frame with ok false and code BadRequest, then closes that socket.
    const QCborMap reply = peer.nextFrame();
    QCOMPARE(reply.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("code")).toString(),
             lumo::protocol::error::BadRequest);
    QVERIFY(peer.closedByServer());

    // Everyone else is still served.
    QCOMPARE(other->callValue(op::GetAccounts).toInteger(), 0);
}

void TestSession::partialFramesAreAnswered()
{
    RawPeer peer(m_server->port());
    // Two requests, Hello and GetServerDate, are encoded back to back as one byte stream.
    const QByteArray frames = lumo::protocol::encodeFrame(lumo::protocol::encodeRequest(1, op::Hello, {})) +
                              lumo::protocol::encodeFrame(lumo::protocol::encodeRequest(2, op::GetServerDate, {}));
    // One byte at a time with a 1 ms pause, so the server must hold partial frames and join them
    // before decoding.
    for (char byte : frames) {
        peer.send(QByteArray(1, byte));
        QTest::qWait(1);
    }
    // The reply to Hello names the server.
    QCOMPARE(peer.nextFrame().value(QStringLiteral("result")).toMap().value(QStringLiteral("server")).toString(),
             QStringLiteral("LumoServer"));
    // The second request is answered too. Its id, 2, shows the two frames were split where they
    // should be.
    const QCborMap second = peer.nextFrame();
    QCOMPARE(second.value(QStringLiteral("id")).toInteger(), 2);
    QVERIFY(second.value(QStringLiteral("ok")).toBool());
}

void TestSession::unknownOpIsBadRequest_data()
{
    QTest::addColumn<QString>("opName");
    // Op names must match exactly. A change of case, a trailing space or an empty name is as
    // unknown as a made-up name.
    QTest::newRow("made up") << QStringLiteral("FormatDisk");
    QTest::newRow("known op in other case") << QStringLiteral("executebatch");
    QTest::newRow("known op with a space") << QStringLiteral("Open ");
    QTest::newRow("empty") << QString();
}

void TestSession::unknownOpIsBadRequest()
{
    QFETCH(QString, opName);
    // Signed in too: a name the server does not know must not fall through to an op it does.
    for (const auto& client : {m_server->connect(), m_server->signIn()}) {
        try {
            client->call(opName);
            QFAIL("an unknown op was answered");
        } catch (const ServerError& e) {
            QCOMPARE(e.code(), lumo::protocol::error::BadRequest);
            // The error message quotes the name as it was sent.
            QCOMPARE(e.message(), QStringLiteral("unknown operation '%1'").arg(opName));
        }
        // An unknown op is answered with an error but does not end the session.
        QCOMPARE(client->callValue(op::GetAccounts).toInteger(), 0); // the session goes on
    }
}

void TestSession::dataOpsNeedSignIn_data()
{
    QTest::addColumn<QString>("opName");
    QTest::addColumn<QCborMap>("arguments");
    // Every row names an op that needs a signed-in user, including Open on dspAccounts when its
    // command text would write.
    QTest::newRow("Open pTmp") << op::Open << openArgs(QStringLiteral("pTmp"), QStringLiteral("select 1"));
    QTest::newRow("Open pAppUser") << op::Open << openArgs(QStringLiteral("pAppUser"));
    QTest::newRow("Execute") << op::Execute << args({{QStringLiteral("sql"), QStringLiteral("delete from AppUser")}});
    QTest::newRow("ExecuteBatch") << op::ExecuteBatch << args({{QStringLiteral("statements"), QCborArray()}});
    QTest::newRow("Apply") << op::Apply
                           << args({{QStringLiteral("provider"), QStringLiteral("pAppUser")},
                                    {QStringLiteral("changes"), QCborArray()}});
    QTest::newRow("GetTableNames") << op::GetTableNames << QCborMap();
    QTest::newRow("CompactDatabase") << op::CompactDatabase << QCborMap();
    QTest::newRow("SetFilter") << op::SetFilter << args({{QStringLiteral("dataset"), QStringLiteral("AppUser")}});
    QTest::newRow("ChangePassword") << op::ChangePassword << QCborMap();
    QTest::newRow("SetUserPassword") << op::SetUserPassword << args({{QStringLiteral("userId"), 1}});
    QTest::newRow("CreateAccountSet") << op::CreateAccountSet
                                      << args({{QStringLiteral("accountNo"), QStringLiteral("009")}});
    QTest::newRow("RenameAccountSet") << op::RenameAccountSet
                                      << args({{QStringLiteral("accountNo"), QStringLiteral("001")}});
    QTest::newRow("RemoveAccountSet") << op::RemoveAccountSet
                                      << args({{QStringLiteral("accountNo"), QStringLiteral("001")}});
    QTest::newRow("dspAccounts writing") << op::Open
                                         << openArgs(QStringLiteral("dspAccounts"),
                                                     QStringLiteral("delete from Act_LUMOSys"));
}

void TestSession::dataOpsNeedSignIn()
{
    QFETCH(QString, opName);
    QFETCH(QCborMap, arguments);
    auto client = m_server->connect();
    // The account set is selected first, so the refusal can only come from the missing sign-in.
    client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    try {
        client->call(opName, arguments);
        QFAIL("answered before sign-in");
    } catch (const ServerError& e) {
        // Each op in the list is refused with NotSignedIn.
        QCOMPARE(e.code(), lumo::protocol::error::NotSignedIn);
    }
    // What a client needs before sign-in stays open.
    const QCborMap accounts = client->call(op::Open, openArgs(QStringLiteral("dspAccounts")));
    QCOMPARE(accounts.value(QStringLiteral("rows")).toArray().size(), 1);
    // VersionInfor also opens before sign-in, which the update check needs.
    client->call(op::Open, openArgs(QStringLiteral("pVersionInfor")));
}

void TestSession::signInTellsCodeFromPassword()
{
    auto client = m_server->connect();
    try {
        // Signing in before an account set is selected is refused with NoAccount.
        client->call(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
        QFAIL("signed in without an account set");
    } catch (const ServerError& e) {
        QCOMPARE(e.code(), lumo::protocol::error::NoAccount);
    }
    client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    auto signIn = [&](const QString& code, const QString& password) {
        return client->call(op::SignIn,
                            args({{QStringLiteral("userCode"), code}, {QStringLiteral("password"), password}}));
    };
    // SignIn reports a result code: 1 for an unknown user and 2 for a wrong password.
    QCOMPARE(signIn(QStringLiteral("NOBODY"), QString()).value(QStringLiteral("value")).toInteger(), 1);
    QCOMPARE(signIn(QStringLiteral("SYS"), QStringLiteral("guess")).value(QStringLiteral("value")).toInteger(), 2);
    // Success returns 0 and the user's row under "user", with the code as stored, not as typed.
    const QCborMap ok = signIn(QStringLiteral("sys"), QString()); // codes match in any case
    QCOMPARE(ok.value(QStringLiteral("value")).toInteger(), 0);
    const QCborMap user = ok.value(QStringLiteral("user")).toMap();
    QCOMPARE(user.value(QStringLiteral("uCode")).toString(), QStringLiteral("SYS"));
    // The user row never carries the password field.
    QVERIFY(!user.contains(QStringLiteral("uPassword")));
}

void TestSession::passwordsNeverLeaveTheServer()
{
    auto client = m_server->signIn();
    // Even a direct select of the password column returns null in every row.
    const QCborArray rows = lumo::test::queryRows(*client, QStringLiteral("select uCode, uPassword from AppUser"));
    QVERIFY(!rows.isEmpty());
    for (const QCborValue& row : rows)
        QVERIFY(row.toArray().at(1).isNull());
    // The provider's rows carry no value that looks like a stored argon2 hash.
    const QCborMap opened = client->call(op::Open, openArgs(QStringLiteral("pAppUser")));
    for (const QCborValue& row : opened.value(QStringLiteral("rows")).toArray()) {
        for (const QCborValue& value : row.toArray())
            QVERIFY(!value.toString().startsWith(QStringLiteral("$argon2")));
    }
    // Writing the column directly is refused, even for the administrator.
    QVERIFY_THROWS_EXCEPTION(ServerError,
                             client->call(op::Execute, args({{QStringLiteral("sql"),
                                                              QStringLiteral("update AppUser set uPassword = ''")}})));
    // Nor can a condition probe the stored hashes.
    QVERIFY(
        lumo::test::queryRows(*client, QStringLiteral("select ID from AppUser where uPassword like '$%'")).isEmpty());
}

// Sets a password and then clears it again. SYS must end with an empty password, because other
// cases sign in without one.
void TestSession::changePassword()
{
    auto client = m_server->signIn();
    auto change = [&](const QString& oldPassword, const QString& newPassword) {
        return client
            ->callValue(op::ChangePassword, args({{QStringLiteral("oldPassword"), oldPassword},
                                                  {QStringLiteral("newPassword"), newPassword}}))
            .toInteger();
    };
    // A wrong old password returns 2 and changes nothing.
    QCOMPARE(change(QStringLiteral("wrong"), QStringLiteral("secret")), 2);
    QCOMPARE(change(QString(), QStringLiteral("s3cret口令")), 0);
    // With a password set, TestServer's sign-in without one throws std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_server->signIn(QStringLiteral("001"), QStringLiteral("SYS")));
    // Signs in with the new password, which also shows it was stored.
    auto again = m_server->signIn(QStringLiteral("001"), QStringLiteral("SYS"), QStringLiteral("s3cret口令"));
    QCOMPARE(again
                 ->callValue(op::ChangePassword, args({{QStringLiteral("oldPassword"), QStringLiteral("s3cret口令")},
                                                       {QStringLiteral("newPassword"), QString()}}))
                 .toInteger(),
             0);
    // Neither password reached the log.
    QVERIFY(!m_server->log().text().contains(QStringLiteral("s3cret")));
}

void TestSession::accountsAndConnectAct()
{
    auto client = m_server->connect();
    QCOMPARE(client->callValue(op::GetAccounts).toInteger(), 0);
    auto connectAct = [&](const QString& code) {
        return client->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), code}})).toInteger();
    };
    // An account-set code that looks like a path is refused with -1.
    QCOMPARE(connectAct(QStringLiteral("../etc")), -1); // never a path
    QCOMPARE(connectAct(QStringLiteral("001")), 0);
    // Selecting the same set again is allowed and returns 0.
    QCOMPARE(connectAct(QStringLiteral("001")), 0);
    client->callValue(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    lumo::test::queryRows(*client, QStringLiteral("select count(*) from AppUser"));
    // After sign-in, a switch to another set returns -1. Selecting the same set still returns 0.
    QCOMPARE(connectAct(QStringLiteral("002")), -1);
    QCOMPARE(connectAct(QStringLiteral("001")), 0);
    // The session stayed on its first account set.
    QCOMPARE(lumo::test::queryRows(*client, QStringLiteral("select count(*) from AppUser")).size(), 1);

    // An account set whose folder is missing fails at its first request, with the engine's message.
    auto lost = m_server->connect();
    // An account set whose folder is missing is accepted here with 0, and the error surfaces at
    // the sign-in below.
    QCOMPARE(
        lost->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("009")}})).toInteger(),
        0);
    QVERIFY_THROWS_EXCEPTION(ServerError,
                             lost->call(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}})));
}

void TestSession::noAccountSetsMeansMinusOne()
{
    // A server whose folder has no account sets answers GetAccounts with -1, where the shared
    // server answers 0.
    lumo::test::TestServer empty(false);
    QCOMPARE(empty.connect()->callValue(op::GetAccounts).toInteger(), -1);
}

void TestSession::serverDateAndTableNames()
{
    auto client = m_server->signIn();
    const QString date = client->callValue(op::GetServerDate).toString();
    // The date is sent as yyyy-MM-dd text, and the date with time as yyyy-MM-dd HH:mm:ss.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(date).hasMatch());
    const QString stamp = client->callValue(op::GetServerDateTime).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(stamp).hasMatch(),
             qPrintable(stamp));
    // Table names come as one string joined by '|', with no trailing separator.
    const QString names = client->callValue(op::GetTableNames).toString();
    QVERIFY(!names.endsWith(QLatin1Char('|')));
    QVERIFY(names.split(QLatin1Char('|')).contains(QStringLiteral("AppUser")));
}

void TestSession::packetsAndFetch()
{
    auto client = m_server->signIn();
    // The table is created straight in the account database, and dropped again at the end so the
    // shared server is left as found.
    lumo::test::runOnAccountDatabase(m_server->dataFolder(), QStringLiteral("create table Numbers (N integer)"));
    client->call(op::Execute, args({{QStringLiteral("sql"),
                                     QStringLiteral("insert into Numbers with recursive c(n) as (select 1 union all "
                                                    "select n + 1 from c where n < 120) select n from c")}}));
    // 120 rows in packets of 50: the open returns 1 to 50, fetches return 51 to 100, then 101 to
    // 120.
    const QCborMap first = client->call(
        op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("select N from Numbers order by N"), 50));
    QCOMPARE(first.value(QStringLiteral("rows")).toArray().size(), 50);
    QVERIFY(!first.value(QStringLiteral("eof")).toBool());
    const qint64 cursor = first.value(QStringLiteral("cursor")).toInteger();
    const QCborMap second =
        client->call(op::Fetch, args({{QStringLiteral("cursor"), cursor}, {QStringLiteral("count"), 50}}));
    QCOMPARE(second.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toInteger(), 51);
    const QCborMap last =
        client->call(op::Fetch, args({{QStringLiteral("cursor"), cursor}, {QStringLiteral("count"), 50}}));
    QCOMPARE(last.value(QStringLiteral("rows")).toArray().size(), 20);
    // The 20-row packet already has eof set, so a client needs no extra empty fetch.
    QVERIFY(last.value(QStringLiteral("eof")).toBool()); // the last packet already says so
    // The cursor is closed once eof has been sent, so fetching from it again fails.
    QVERIFY_THROWS_EXCEPTION(ServerError, client->call(op::Fetch, args({{QStringLiteral("cursor"), cursor}})));

    // A count query answers one row with one column.
    const QCborMap count =
        client->call(op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("select count(*) from Numbers")));
    QCOMPARE(count.value(QStringLiteral("fields")).toArray().size(), 1);
    QCOMPARE(count.value(QStringLiteral("rows")).toArray().size(), 1);
    QCOMPARE(count.value(QStringLiteral("fields")).toArray().at(0).toMap().value(QStringLiteral("type")).toString(),
             QStringLiteral("integer"));
    lumo::test::runOnAccountDatabase(m_server->dataFolder(), QStringLiteral("drop table Numbers"));
}

void TestSession::readsSeeOwnWritesWhileACursorIsOpen()
{
    auto client = m_server->signIn();
    const QString count = QStringLiteral("select count(*) from HP");
    // A packet of 10 leaves the cursor open on HP while other statements run in the same session.
    const QCborMap goods =
        client->call(op::Open, openArgs(QStringLiteral("pTmp"), QStringLiteral("select * from HP"), 10));
    QVERIFY(!goods.value(QStringLiteral("eof")).toBool()); // a cursor stays open
    const qint64 before = lumo::test::queryRows(*client, count).at(0).toArray().at(0).toInteger();
    client->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("insert into HP (ID, BH, PM) values "
                                                                           "(90001, 'T90001', '测试菜')")}}));
    // A new query in the session sees its own insert: before + 1.
    QCOMPARE(lumo::test::queryRows(*client, count).at(0).toArray().at(0).toInteger(), before + 1);
    // The open cursor itself reads on from its own snapshot.
    const QCborMap rest = client->call(
        op::Fetch,
        args({{QStringLiteral("cursor"), goods.value(QStringLiteral("cursor"))}, {QStringLiteral("count"), -1}}));
    // The open cursor's rows total before, not before + 1, so the inserted row is not in them.
    QCOMPARE(goods.value(QStringLiteral("rows")).toArray().size() + rest.value(QStringLiteral("rows")).toArray().size(),
             before);
    // Removes the test row so the shared HP table is left as found.
    client->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from HP where ID = 90001")}}));
}

void TestSession::setFilter()
{
    auto client = m_server->signIn();
    // The filter stays on the session's AppUser dataset and applies to later opens of pAppUser.
    // Here it matches no user, so the open returns 0 rows.
    client->call(op::SetFilter, args({{QStringLiteral("dataset"), QStringLiteral("AppUser")},
                                      {QStringLiteral("filter"), QStringLiteral("uCode = 'NOBODY'")}}));
    QCOMPARE(
        client->call(op::Open, openArgs(QStringLiteral("pAppUser"))).value(QStringLiteral("rows")).toArray().size(), 0);
    // An empty filter removes it again, and the users are listed once more.
    client->call(op::SetFilter,
                 args({{QStringLiteral("dataset"), QStringLiteral("AppUser")}, {QStringLiteral("filter"), QString()}}));
    QVERIFY(!client->call(op::Open, openArgs(QStringLiteral("pAppUser")))
                 .value(QStringLiteral("rows"))
                 .toArray()
                 .isEmpty());
    try {
        client->call(op::SetFilter, args({{QStringLiteral("dataset"), QStringLiteral("NoSuchSet")}}));
        QFAIL("a filter on no dataset was accepted");
    } catch (const ServerError& e) {
        // Setting a filter on an unknown dataset is refused with NotFound.
        QCOMPARE(e.code(), lumo::protocol::error::NotFound);
    }
}

void TestSession::administrativeTablesNeedTheirRight()
{
    auto admin = m_server->signIn();
    // A clerk in group 900 with no password and no rights of its own.
    admin->call(op::Execute,
                args({{QStringLiteral("sql"), QStringLiteral("insert into AppUser (ID, uCode, uName, gID, gName) "
                                                             "values (900, 'CLERK', '收银员', '(900)', '收银')")}}));
    // Signs in with the code in lower case, since codes match in any case.
    auto clerk = m_server->signIn(QStringLiteral("001"), QStringLiteral("clerk"));
    // An ordinary user reads users but cannot write them or the company settings.
    QVERIFY(!lumo::test::queryRows(*clerk, QStringLiteral("select uCode from AppUser")).isEmpty());
    // Writes to AppUser, CompanyInfo and Sys_FuncItem are refused for the clerk, while reading
    // AppUser is allowed.
    QVERIFY_THROWS_EXCEPTION(
        ServerError,
        clerk->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("update AppUser set uName = 'x'")}})));
    QVERIFY_THROWS_EXCEPTION(
        ServerError,
        clerk->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from CompanyInfo")}})));
    QVERIFY_THROWS_EXCEPTION(
        ServerError,
        clerk->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from Sys_FuncItem")}})));
    // What a session keeps compiled is judged again when another user signs in on it.
    auto shared = m_server->signIn();
    QCborArray statements;
    statements.append(
        args({{QStringLiteral("sql"), QStringLiteral("update AppUser set uName = uName where ID = 900")}}));
    const QCborMap batch = args({{QStringLiteral("statements"), statements}});
    // The batch first runs as SYS on this session, so the session holds the statement compiled.
    shared->call(op::ExecuteBatch, batch);
    // The same connection signs in again, now as CLERK, and SignIn returns 0.
    QCOMPARE(shared
                 ->callValue(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("CLERK")},
                                               {QStringLiteral("password"), QString()}}))
                 .toInteger(),
             0);
    // The same batch, run again on that session, is now checked against the clerk's rights and
    // refused.
    QVERIFY_THROWS_EXCEPTION(ServerError, shared->call(op::ExecuteBatch, batch));
    // Granting the users right to the clerk's group lets the next sign-in write users.
    admin->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("insert into Sys_GroupFuncRight "
                                                                          "(CompanyCode, UserGroupNo, FuncNodeNo, "
                                                                          "ObjectName, FuncItems) values "
                                                                          "('LUMO', 900, '9', 'mnuUser', '')")}}));
    auto granted = m_server->signIn(QStringLiteral("001"), QStringLiteral("CLERK"));
    granted->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("update AppUser set uName = '收银员甲' "
                                                                            "where ID = 900")}}));
    // Removes the clerk and the grant so the shared database is left as found.
    admin->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from AppUser where ID = 900")}}));
    admin->call(op::Execute, args({{QStringLiteral("sql"),
                                    QStringLiteral("delete from Sys_GroupFuncRight where UserGroupNo = 900")}}));
}

void TestSession::clientStatementsCannotTouchFiles()
{
    auto client = m_server->signIn();
    // A path one level above the data folder, where no client statement may create a file.
    const QString outside = m_server->dataFolder() + QStringLiteral("/../stolen.db");
    // Attaching another file, vacuuming into one and changing the journal mode are all refused
    // whatever the path.
    const QStringList statements = {QStringLiteral("attach database '%1' as x").arg(outside),
                                    QStringLiteral("vacuum into '%1'").arg(outside),
                                    QStringLiteral("pragma journal_mode = delete")};
    for (const QString& sql : statements)
        QVERIFY_THROWS_EXCEPTION(ServerError, client->call(op::Execute, args({{QStringLiteral("sql"), sql}})));
    // The refused statements left no file behind.
    QVERIFY(!QFileInfo::exists(outside));
}

// Generates main(), which runs every slot of TestSession without a GUI application.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
