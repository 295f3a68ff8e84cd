/*
 * Starts the real server binary as a child process through ServerProcess and drives it over TCP,
 * to check what only shows across a process's life: a kill in the middle of a large write,
 * termination, a second server taking over a folder, publishing an update, restore, datasets
 * resuming after a restart, and a file-size limit that makes the disk look full. Most cases share
 * one data folder made in initTestCase, so the Load table keeps the rows of earlier cases. For
 * that reason each write case reads the row count first and checks against it.
 */
#include "raw_peer.h"
#include "server_process.h"
#include "test_server.h"

#include "client/session/client_dataset.h"
#include "client/session/tdata.h"
#include "common/frame.h"
#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/database/backups.h"
#include "server/database/data_folder.h"

#include <QCborArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

using lumo::test::args;
namespace op = lumo::protocol::op;

namespace {

using lumo::test::ServerProcess;

// Opens a new connection to the local server, selects account set "001" and signs in as SYS with
// no password. The caller owns the returned connection, and it closes when the pointer is dropped.
std::unique_ptr<lumo::client::ServerConnection> signIn(quint16 port)
{
    auto connection = std::make_unique<lumo::client::ServerConnection>();
    connection->connectTo(QStringLiteral("127.0.0.1:%1").arg(port));
    connection->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    connection->callValue(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    return connection;
}

// Runs the query and returns the first column of the first row as an integer. It expects at least
// one row, which "select count(*)" always gives.
qint64 count(lumo::client::ServerConnection& connection, const QString& sql)
{
    return lumo::test::queryRows(connection, sql).at(0).toArray().at(0).toInteger();
}

// The number of rows each interrupted write carries. After the restart the table must hold either
// all of them or none.
constexpr int kRows = 20000;

} // namespace

// QtTest runs the private slots in the order they are declared. Each slot ending in _data supplies
// the rows for the case of the same name.
class TestServerProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedMidWriteKeepsAllOrNothing_data();
    void killedMidWriteKeepsAllOrNothing();
    void terminationClosesCleanly();
    void terminationStopsARunawayStatement();
    void oneServerPerDataFolder();
    void publishedUpdateReachesClients();
    void restoreWaitsForTheServerToStop();
    void openDatasetsCarryOnAfterARestart();
    void aFullDiskRefusesWritesAndServesReads_data();
    void aFullDiskRefusesWritesAndServesReads();

private:
    // Owns the shared data folder, which is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the data folder inside m_dir. Every ServerProcess in these cases opens it, except
    // the two cases that make their own folder.
    QString m_data;
};

void TestServerProcess::initTestCase()
{
    // Passing true here, while oneServerPerDataFolder passes false, gives the folder the "001"
    // account set that signIn selects.
    m_data = m_dir.filePath(QStringLiteral("data"));
    lumo::server::app::initDataFolder(m_data, true);
    // Load has an explicit integer ID, so the killed writes can choose their IDs and the replay
    // can hit the same ones.
    lumo::test::runOnAccountDatabase(m_data,
                                     QStringLiteral("create table Load (ID integer primary key, MC text, JE real)"));
}

void TestServerProcess::killedMidWriteKeepsAllOrNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delayMs");
    // Five delays for each of two kinds give ten rows, e.g. "apply after 400 ms". The delays range
    // from a kill before the server has read the request to a kill while it may already be
    // committing.
    for (int delay : {0, 100, 400, 1000, 2500}) {
        QTest::addRow("batch after %d ms", delay) << QStringLiteral("batch") << delay;
        QTest::addRow("apply after %d ms", delay) << QStringLiteral("apply") << delay;
    }
}

void TestServerProcess::killedMidWriteKeepsAllOrNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, delayMs);
    qint64 before = 0;
    // The same op and the same action are sent again after the restart, so the replay repeats
    // exactly the request that was cut off.
    const QString opName = kind == QLatin1String("batch") ? op::ExecuteBatch : op::Apply;
    QCborMap action;
    {
        // The inner block scopes this process, so it is gone before the restart below opens the
        // same folder.
        ServerProcess server(m_data);
        QVERIFY(server.port() != 0);
        // Rows kept by earlier data rows are counted here. The new IDs start at before + 1, e.g.
        // before = 20000 gives IDs 20001 to 40000.
        before = count(*signIn(server.port()), QStringLiteral("select count(*) from Load"));

        // Sign in on a raw socket and send one large write without waiting for its answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        // The requests are numbered 1 to 3, but no reply is ever read. The server handles them in
        // order on this socket, so the write runs signed in.
        socket.write(lumo::protocol::encodeFrame(lumo::protocol::encodeRequest(
            1, op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}))));
        socket.write(lumo::protocol::encodeFrame(
            lumo::protocol::encodeRequest(2, op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}))));
        QCborArray work;
        for (int i = 0; i < kRows; ++i) {
            const qint64 id = before + i + 1;
            // Long names make the transaction outgrow the page cache, so uncommitted pages reach the
            // write-ahead log before the kill and recovery has to leave them out.
            const QString name = QStringLiteral("菜品%1").arg(id).leftJustified(300, QLatin1Char('x'));
            // The batch form inserts each row with its own parameterised statement. The apply form
            // sends one "insert" change per row against a provider.
            if (kind == QLatin1String("batch")) {
                work.append(
                    args({{QStringLiteral("sql"), QStringLiteral("insert into Load (ID, MC, JE) values (?, ?, ?)")},
                          {QStringLiteral("params"), QCborArray{id, name, 1.5}}}));
            } else {
                work.append(args(
                    {{QStringLiteral("kind"), QStringLiteral("insert")},
                     {QStringLiteral("new"),
                      args({{QStringLiteral("ID"), id}, {QStringLiteral("MC"), name}, {QStringLiteral("JE"), 1.5}})}}));
            }
        }
        // Apply also needs a provider and the command text whose table the changes target.
        // maxErrors 0 is passed along with the changes.
        action = kind == QLatin1String("batch")
                     ? args({{QStringLiteral("statements"), work}})
                     : args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                             {QStringLiteral("commandText"), QStringLiteral("select * from Load")},
                             {QStringLiteral("changes"), work},
                             {QStringLiteral("maxErrors"), 0}});
        // The key is unique per data row, e.g. "load-batch-1000". The replay below shares it, but
        // no two cases collide in the server's record of keys.
        action.insert(QStringLiteral("requestKey"), QStringLiteral("load-%1-%2").arg(kind).arg(delayMs));
        socket.write(lumo::protocol::encodeFrame(lumo::protocol::encodeRequest(3, opName, action)));
        // Waiting for the bytes to leave the socket makes the delay count from the moment the
        // request was sent. At 0 ms the kill can still land before the server has read it.
        socket.waitForBytesWritten(5000);
        QTest::qWait(delayMs);
        // The kill gives the server no shutdown. Leaving the block then destroys the process
        // object.
        server.kill();
    }
    // This restart opens the folder the killed process left behind, write-ahead log included.
    ServerProcess restarted(m_data);
    QVERIFY(restarted.port() != 0);
    auto client = signIn(restarted.port());
    const qint64 after = count(*client, QStringLiteral("select count(*) from Load"));
    // Reports which of the two outcomes this timing produced, so a run shows how often each
    // occurs.
    qInfo("%s after %d ms: %s", qPrintable(kind), delayMs, after == before ? "none kept" : "all kept");
    // Only the two whole outcomes pass. Any count in between means part of one transaction
    // survived.
    QVERIFY2(after == before || after == before + kRows, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // The database file must also be undamaged, not just have the right count.
    QCOMPARE(lumo::test::queryRows(*client, QStringLiteral("pragma integrity_check")).at(0).toArray().at(0).toString(),
             QStringLiteral("ok"));
    // The client never saw a reply: it sends the action again under the same key, and whether
    // the first one was kept or not, the rows are there exactly once.
    client->setTimeout(180000); // the whole load again when none was kept
    // If the first attempt was kept, this call must be answered without inserting. Otherwise it
    // does the whole load.
    client->call(opName, action);
    // A second send under the same key must be a no-op either way.
    client->call(opName, action);
    // Exactly kRows more rows than before, whichever outcome the kill produced.
    QCOMPARE(count(*client, QStringLiteral("select count(*) from Load")), before + kRows);
}

void TestServerProcess::terminationClosesCleanly()
{
    // A write first, so the session has used the account database before the server is asked to
    // stop.
    ServerProcess server(m_data);
    QVERIFY(server.port() != 0);
    auto client = signIn(server.port());
    client->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from Load where ID < 0")}}));
    QVERIFY(server.terminate()); // exits 0 with a session still connected
    // The server is gone, so the connection's next call fails with ServerError instead of hanging.
    QVERIFY_THROWS_EXCEPTION(lumo::client::ServerError, client->callValue(op::GetServerDate));
}

void TestServerProcess::terminationStopsARunawayStatement()
{
    ServerProcess server(m_data);
    QVERIFY(server.port() != 0);
    // A statement that would run for ever (its time limit is minutes away) is under way...
    lumo::test::RawPeer peer(server.port());
    // The peer sends without waiting, so the Open below is in flight when termination starts.
    peer.request(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    peer.request(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    // The recursive query has no stop condition, so the count never finishes on its own.
    peer.request(op::Open,
                 args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                       {QStringLiteral("commandText"), QStringLiteral("with recursive c(n) as (select 1 union "
                                                                      "all select n + 1 from c) select "
                                                                      "count(*) from c")}}));
    // These two replies answer ConnectAct and SignIn. The Open's reply is never awaited.
    QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
    QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
    // Gives the statement time to be running inside the server before termination is asked for.
    QTest::qWait(200);
    QVERIFY(server.terminate()); // ...and the server still ends at once, cleanly
}

void TestServerProcess::oneServerPerDataFolder()
{
    QTemporaryDir other;
    // A second folder, so that taking over one folder can be shown to leave a server on another
    // folder untouched.
    lumo::server::app::initDataFolder(other.filePath(QStringLiteral("data")), false);

    ServerProcess first(m_data);
    QVERIFY(first.port() != 0);
    ServerProcess elsewhere(other.filePath(QStringLiteral("data")));
    QVERIFY(elsewhere.port() != 0);
    // The first process must exit within ten seconds, while the process on the other folder keeps
    // running.
    ServerProcess second(m_data); // takes the folder over
    QVERIFY(second.port() != 0);
    QVERIFY(first.waitForExit(10000));
    QVERIFY(elsewhere.running());
    // The new owner serves requests. It answers GetAccounts with 0, as a folder with account sets
    // does in the session tests.
    QCOMPARE(signIn(second.port())->callValue(op::GetAccounts).toInteger(), 0);
}

void TestServerProcess::publishedUpdateReachesClients()
{
    const QString program = m_dir.filePath(QStringLiteral("LumoClient"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(program, QByteArray(1000, 'p'));
    // Runs the server binary once in publish mode and returns its exit code. It does not start a
    // server that stays up.
    auto publish = [&] {
        return QProcess::execute(QStringLiteral(LUMO_SERVER_BINARY),
                                 {QStringLiteral("--data"), m_data, QStringLiteral("--publish-update"), program,
                                  QStringLiteral("--update-version"), QStringLiteral("9.9")});
    };
    write(program + QStringLiteral(".sig"), "not a signature");
    // A signature file that is not hex of the expected form makes publishing exit with 1.
    QCOMPARE(publish(), 1);
    // 64 bytes written as 128 hex characters. The check on length(Signature) below shows they are
    // stored as 64 decoded bytes.
    write(program + QStringLiteral(".sig"), QByteArray(64, '\x5a').toHex());
    QCOMPARE(publish(), 0);
    // Running again must not add a row. The single row checked below proves it was replaced.
    QCOMPARE(publish(), 0); // a second run replaces the row

    ServerProcess server(m_data);
    // Not signed in: VersionInfor is one of the providers a client can open before sign-in.
    lumo::client::ServerConnection guest;
    guest.connectTo(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    const QCborArray rows =
        guest
            .call(op::Open, args({{QStringLiteral("provider"), QStringLiteral("pVersionInfor")},
                                  {QStringLiteral("commandText"),
                                   QStringLiteral("select sName, sFileName, sVersion, length(pict), length(Signature) "
                                                  "from VersionInfor")}}))
            .value(QStringLiteral("rows"))
            .toArray();
    QCOMPARE(rows.size(), 1);
    // The stored program is 1000 bytes like the file written above, and the version is the one
    // passed on the command line.
    QCOMPARE(
        rows.at(0).toArray().toVariantList(),
        QVariantList({QStringLiteral("lumocyV1.6"), QStringLiteral("LumoClient"), QStringLiteral("9.9"), 1000, 64}));
}

// Generates main(), which runs every slot of TestServerProcess without a GUI application.
QTEST_GUILESS_MAIN(TestServerProcess)
void TestServerProcess::restoreWaitsForTheServerToStop()
{
    QTemporaryDir backups;
    // A backup of the shared folder is taken while no server runs. Its folder is what the restore
    // below reads.
    const lumo::server::database::BackupReport report =
        lumo::server::database::takeBackup(lumo::server::database::DataFolder(m_data), backups.path(), 2);
    QVERIFY2(report.ok, qPrintable(report.message));
    // Runs the server binary in restore mode and returns its exit code.
    const auto restore = [&] {
        return QProcess::execute(QStringLiteral(LUMO_SERVER_BINARY),
                                 {QStringLiteral("--restore"), report.folder, QStringLiteral("--data"), m_data});
    };
    {
        ServerProcess server(m_data);
        QVERIFY(server.port() != 0);
        // The running server holds the folder, so the restore exits with 1 and the server is not
        // disturbed.
        QCOMPARE(restore(), 1); // the folder is in use
        QVERIFY(server.running());
    }
    // The server left with the block, so the same restore now succeeds.
    QCOMPARE(restore(), 0);
    ServerProcess restarted(m_data);
    QVERIFY(restarted.port() != 0);
    // The restored folder opens, and its goods table HP has rows.
    QVERIFY(count(*signIn(restarted.port()), QStringLiteral("select count(*) from HP")) > 0);
}

#include "test_server_process.moc"

// A partly fetched dataset outlives its session: after a reconnect it reads on from where it
// was, every row once, and an edit not yet applied is applied at the next save, even across a
// server restart.
void TestServerProcess::openDatasetsCarryOnAfterARestart()
{
    using lumo::client::ClientDataSet;
    // Enough rows for many packets of 40, so the dataset is still mid-fetch when its connection
    // and server go away.
    constexpr int kReopenRows = 500;
    // The table is filled directly in the account database with IDs 1 to 500 and names 'r1' to
    // 'r500'.
    lumo::test::runOnAccountDatabase(m_data, QStringLiteral("create table Reopen (ID integer primary key, MC text); "
                                                            "with recursive c(n) as (select 1 union all select n + 1 "
                                                            "from c where n < %1) insert into Reopen select n, 'r' "
                                                            "|| n from c")
                                                 .arg(kReopenRows));
    auto server = std::make_unique<ServerProcess>(m_data);
    const quint16 port = server->port();
    QVERIFY(port != 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    auto connection = std::make_unique<lumo::client::ServerConnection>();
    connection->connectTo(address);
    connection->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    const QCborMap signedIn = connection->call(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    lumo::client::TData data;
    data.setConnection(std::move(connection));
    // The resume token from sign-in, with the address and the account set, lets TData sign in
    // again on its own after it loses the connection.
    data.keepSignedIn(signedIn.value(QStringLiteral("resumeToken")).toString(), address, QStringLiteral("001"));
    // Reconnect attempts wait in these steps, so a restarted server has some seconds to come back
    // before a call fails.
    data.cn().setReconnectWaits({50, 200, 500, 1000, 2000});
    // Each dataset reads in packets of 40. Ascending order is used for the dataset under test, and
    // descending for the one that may take over its cursor number.
    const auto opened = [&](const QString& order) {
        auto dataSet = std::make_unique<ClientDataSet>(QStringLiteral("Reopen"));
        dataSet->SetRemoteServer(&data.cn());
        dataSet->SetProviderName(QStringLiteral("pTmp"));
        dataSet->SetCommandText(QStringLiteral("select ID, MC from Reopen order by ID ") + order);
        dataSet->SetPacketRecords(40);
        dataSet->Open();
        return dataSet;
    };

    auto rows = opened(QString());
    // Only the first packet has been read.
    QCOMPARE(rows->RecordCount(), 40);
    rows->First();
    // The edit is posted locally only. It stays pending until ApplyUpdates, across both restarts.
    rows->Edit();
    rows->FieldByName(QStringLiteral("MC")).SetAsString(QStringLiteral("改过"));
    rows->Post();

    // Another call finds the connection gone and reconnects; a dataset opened on the new session
    // may get the cursor number the old one had, and must not be read in its place.
    data.cn().disconnect();
    // Opened on the new session after the reconnect, so its cursor number may equal the one rows
    // had before.
    auto other = opened(QStringLiteral("desc"));
    // Rows must go on reading its own query: 40 + 40 = 80, and the descending dataset's rows must
    // not appear.
    QVERIFY(rows->GetNextPacket());
    QCOMPARE(rows->RecordCount(), 80);

    // The server is killed between two packets and comes back where the workstation knows it.
    server->kill();
    // The same port as before, because the session and its datasets only know the old address.
    server = std::make_unique<ServerProcess>(m_data, port);
    QCOMPARE(server->port(), port);
    // The remaining 420 rows come from the restarted server.
    rows->FetchAll();
    QCOMPARE(rows->RecordCount(), kReopenRows);
    // Walks the whole dataset, and each ID must follow the last by one. That shows no packet was
    // skipped or read twice across the reconnects.
    int expected = 1;
    for (rows->First(); !rows->Eof(); rows->Next())
        QCOMPARE(rows->FieldByName(QStringLiteral("ID")).AsInteger(), expected++);
    // The edit from before both losses is still the one pending change.
    QCOMPARE(rows->ChangeCount(), 1);

    server->kill();
    server = std::make_unique<ServerProcess>(m_data, port);
    // Applied after a further restart, the pending edit is saved, and the check below reads it
    // back through a fresh session.
    QCOMPARE(rows->ApplyUpdates(0), 0);
    QCOMPARE(lumo::test::queryRows(*signIn(port), QStringLiteral("select MC from Reopen where ID = 1"))
                 .at(0)
                 .toArray()
                 .at(0)
                 .toString(),
             QStringLiteral("改过"));
    // The descending dataset still holds its first packet and can read the rest after the
    // restarts.
    QCOMPARE(other->RecordCount(), 40);
    other->FetchAll();
    QCOMPARE(other->RecordCount(), kReopenRows);
    // Clears the reconnect setting before data and the server go out of scope.
    data.cn().setReconnect({});
}

void TestServerProcess::aFullDiskRefusesWritesAndServesReads_data()
{
    // One row allows no growth at all. The other allows a little room, so the limit is reached
    // partway through the write.
    QTest::addColumn<bool>("roomLeft");
    QTest::addRow("not one byte can be written") << false;
    QTest::addRow("the disk fills during the write") << true;
}

// The server's files cannot grow (a file-size limit on the process, as a full disk): a write is
// refused whole with the Chinese message, reads are served, nothing is damaged, and the same
// write goes through once there is room again.
void TestServerProcess::aFullDiskRefusesWritesAndServesReads()
{
    QFETCH(bool, roomLeft);
    // A folder of its own, whose write-ahead log starts empty: the write below outgrows it.
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    // A fresh folder, so earlier cases' rows and log sizes do not decide whether the write fits.
    lumo::server::app::initDataFolder(data, true);
    lumo::test::runOnAccountDatabase(data,
                                     QStringLiteral("create table Load (ID integer primary key, MC text, JE real)"));
    ServerProcess server(data);
    QVERIFY(server.port() != 0);
    auto client = signIn(server.port());
    // The row count before the refused write, which must still hold after it.
    const qint64 before = count(*client, QStringLiteral("select count(*) from Load"));
    // The limit is the largest account-set file plus 64 KiB, e.g. a largest file of 1 MiB gives
    // 1,114,112 bytes. Existing files stay within it, but the ten-megabyte write cannot.
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(data + QStringLiteral("/001")).entryInfoList(QDir::Files))
        largest = std::max(largest, file.size());
    QVERIFY(server.limitFileSize(roomLeft ? largest + 64 * 1024 : 0));

    // About ten megabytes: more than any file of the account set has room for below the limit.
    QCborMap write = args({{QStringLiteral("statements"),
                            QCborArray{args({{QStringLiteral("sql"),
                                              QStringLiteral("insert into Load (MC, JE) with recursive c(n) as "
                                                             "(select 1 union all select n + 1 from c where n < 5000) "
                                                             "select hex(randomblob(1000)), n from c")}})}},
                           {QStringLiteral("requestKey"), QStringLiteral("full-%1").arg(roomLeft)}});
    // The call must throw. A normal return means the server reported a write it could not have
    // made.
    try {
        client->call(op::ExecuteBatch, write);
        QFAIL("a write on a full disk was reported done");
    } catch (const lumo::client::ServerError& e) {
        // The exact text shown to the user is part of the contract and is compared character for
        // character.
        QCOMPARE(e.message(), QStringLiteral("服务器磁盘已满，本次保存没有执行，数据没有改动；请通知管理员"));
    }
    // Refused whole: not one of the 5000 rows was kept.
    QCOMPARE(count(*client, QStringLiteral("select count(*) from Load")), before);
    // Reads still work while writes are refused.
    QVERIFY(count(*client, QStringLiteral("select count(*) from HP")) > 0);
    QCOMPARE(lumo::test::queryRows(*client, QStringLiteral("pragma integrity_check")).at(0).toArray().at(0).toString(),
             QStringLiteral("ok"));

    // A limit of -1 lifts the restriction, so the same request can now go through.
    QVERIFY(server.limitFileSize(-1));
    // The request key is shared with the refused attempt, and the refusal must not have recorded
    // it as done.
    client->call(op::ExecuteBatch, write);
    client->call(op::ExecuteBatch, write); // sent again: answered from the record
    // The 5000 rows are there exactly once after two sends.
    QCOMPARE(count(*client, QStringLiteral("select count(*) from Load")), before + 5000);
}
