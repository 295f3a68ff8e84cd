#include "raw_peer.h"
#include "test_server.h"

#include "common/frame.h"
#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/database/backups.h"
#include "server/database/data_folder.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

using lumo::test::args;
namespace op = lumo::protocol::op;

namespace {

// LumoServer as a child process, so that it can be killed outright.
class ServerProcess {
public:
    explicit ServerProcess(const QString& dataFolder)
    {
        m_process.setProgram(QStringLiteral(LUMO_SERVER_BINARY));
        m_process.setArguments({QStringLiteral("--data"), dataFolder, QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--headless")});
        // The log goes to a file: a pipe nobody reads while the test waits on a call would fill
        // and stop the server at its next line.
        m_log.open();
        m_process.setStandardOutputFile(m_log.fileName());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        m_process.waitForStarted(10000);
        static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (m_port == 0 && m_process.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
            QThread::msleep(20);
            QFile log(m_log.fileName());
            if (!log.open(QIODevice::ReadOnly))
                continue;
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch())
                m_port = static_cast<quint16>(match.captured(1).toUInt());
        }
    }
    ~ServerProcess() { kill(); }

    quint16 port() const { return m_port; }
    bool running() { return m_process.state() == QProcess::Running; }
    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill(); // SIGKILL: no clean-up of any kind
            m_process.waitForFinished(10000);
        }
    }
    void terminate()
    {
        m_process.terminate();
        QVERIFY(m_process.waitForFinished(10000));
        QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_process.exitCode(), 0);
    }

private:
    QTemporaryFile m_log;
    QProcess m_process;
    quint16 m_port = 0;
};

std::unique_ptr<lumo::client::ServerConnection> signIn(quint16 port)
{
    auto connection = std::make_unique<lumo::client::ServerConnection>();
    connection->connectTo(QStringLiteral("127.0.0.1:%1").arg(port));
    connection->callValue(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    connection->callValue(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    return connection;
}

qint64 count(lumo::client::ServerConnection& connection, const QString& sql)
{
    return lumo::test::queryRows(connection, sql).at(0).toArray().at(0).toInteger();
}

constexpr int kRows = 20000;

} // namespace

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

private:
    QTemporaryDir m_dir;
    QString m_data;
};

void TestServerProcess::initTestCase()
{
    m_data = m_dir.filePath(QStringLiteral("data"));
    lumo::server::app::initDataFolder(m_data, true);
    lumo::test::runOnAccountDatabase(m_data,
                                     QStringLiteral("create table Load (ID integer primary key, MC text, JE real)"));
}

void TestServerProcess::killedMidWriteKeepsAllOrNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delayMs");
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
    const QString opName = kind == QLatin1String("batch") ? op::ExecuteBatch : op::Apply;
    QCborMap action;
    {
        ServerProcess server(m_data);
        QVERIFY(server.port() != 0);
        before = count(*signIn(server.port()), QStringLiteral("select count(*) from Load"));

        // Sign in on a raw socket and send one large write without waiting for its answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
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
        action = kind == QLatin1String("batch")
                     ? args({{QStringLiteral("statements"), work}})
                     : args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                             {QStringLiteral("commandText"), QStringLiteral("select * from Load")},
                             {QStringLiteral("changes"), work},
                             {QStringLiteral("maxErrors"), 0}});
        action.insert(QStringLiteral("requestKey"), QStringLiteral("load-%1-%2").arg(kind).arg(delayMs));
        socket.write(lumo::protocol::encodeFrame(lumo::protocol::encodeRequest(3, opName, action)));
        socket.waitForBytesWritten(5000);
        QTest::qWait(delayMs);
        server.kill();
    }
    ServerProcess restarted(m_data);
    QVERIFY(restarted.port() != 0);
    auto client = signIn(restarted.port());
    const qint64 after = count(*client, QStringLiteral("select count(*) from Load"));
    qInfo("%s after %d ms: %s", qPrintable(kind), delayMs, after == before ? "none kept" : "all kept");
    QVERIFY2(after == before || after == before + kRows, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(lumo::test::queryRows(*client, QStringLiteral("pragma integrity_check")).at(0).toArray().at(0).toString(),
             QStringLiteral("ok"));
    // The client never saw a reply: it sends the action again under the same key, and whether
    // the first one was kept or not, the rows are there exactly once.
    client->setTimeout(180000); // the whole load again when none was kept
    client->call(opName, action);
    client->call(opName, action);
    QCOMPARE(count(*client, QStringLiteral("select count(*) from Load")), before + kRows);
}

void TestServerProcess::terminationClosesCleanly()
{
    ServerProcess server(m_data);
    QVERIFY(server.port() != 0);
    auto client = signIn(server.port());
    client->call(op::Execute, args({{QStringLiteral("sql"), QStringLiteral("delete from Load where ID < 0")}}));
    server.terminate(); // exits 0 with a session still connected
    QVERIFY_THROWS_EXCEPTION(lumo::client::ServerError, client->callValue(op::GetServerDate));
}

void TestServerProcess::terminationStopsARunawayStatement()
{
    ServerProcess server(m_data);
    QVERIFY(server.port() != 0);
    // A statement that would run for ever (its time limit is minutes away) is under way...
    lumo::test::RawPeer peer(server.port());
    peer.request(op::ConnectAct, args({{QStringLiteral("dataBaseName"), QStringLiteral("001")}}));
    peer.request(op::SignIn, args({{QStringLiteral("userCode"), QStringLiteral("SYS")}}));
    peer.request(op::Open,
                 args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                       {QStringLiteral("commandText"), QStringLiteral("with recursive c(n) as (select 1 union "
                                                                      "all select n + 1 from c) select "
                                                                      "count(*) from c")}}));
    QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
    QVERIFY(peer.nextFrame().value(QStringLiteral("ok")).toBool());
    QTest::qWait(200);
    server.terminate(); // ...and the server still ends at once, cleanly
}

void TestServerProcess::oneServerPerDataFolder()
{
    QTemporaryDir other;
    lumo::server::app::initDataFolder(other.filePath(QStringLiteral("data")), false);

    ServerProcess first(m_data);
    QVERIFY(first.port() != 0);
    ServerProcess elsewhere(other.filePath(QStringLiteral("data")));
    QVERIFY(elsewhere.port() != 0);
    ServerProcess second(m_data); // takes the folder over
    QVERIFY(second.port() != 0);
    QVERIFY(first.waitForExit(10000));
    QVERIFY(elsewhere.running());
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
    auto publish = [&] {
        return QProcess::execute(QStringLiteral(LUMO_SERVER_BINARY),
                                 {QStringLiteral("--data"), m_data, QStringLiteral("--publish-update"), program,
                                  QStringLiteral("--update-version"), QStringLiteral("9.9")});
    };
    write(program + QStringLiteral(".sig"), "not a signature");
    QCOMPARE(publish(), 1);
    write(program + QStringLiteral(".sig"), QByteArray(64, '\x5a').toHex());
    QCOMPARE(publish(), 0);
    QCOMPARE(publish(), 0); // a second run replaces the row

    ServerProcess server(m_data);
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
    QCOMPARE(
        rows.at(0).toArray().toVariantList(),
        QVariantList({QStringLiteral("lumocyV1.6"), QStringLiteral("LumoClient"), QStringLiteral("9.9"), 1000, 64}));
}

QTEST_GUILESS_MAIN(TestServerProcess)
void TestServerProcess::restoreWaitsForTheServerToStop()
{
    QTemporaryDir backups;
    const lumo::server::database::BackupReport report =
        lumo::server::database::takeBackup(lumo::server::database::DataFolder(m_data), backups.path(), 2);
    QVERIFY2(report.ok, qPrintable(report.message));
    const auto restore = [&] {
        return QProcess::execute(QStringLiteral(LUMO_SERVER_BINARY),
                                 {QStringLiteral("--restore"), report.folder, QStringLiteral("--data"), m_data});
    };
    {
        ServerProcess server(m_data);
        QVERIFY(server.port() != 0);
        QCOMPARE(restore(), 1); // the folder is in use
        QVERIFY(server.running());
    }
    QCOMPARE(restore(), 0);
    ServerProcess restarted(m_data);
    QVERIFY(restarted.port() != 0);
    QVERIFY(count(*signIn(restarted.port()), QStringLiteral("select count(*) from HP")) > 0);
}

#include "test_server_process.moc"
