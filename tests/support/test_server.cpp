/*
 * Starts a LumoServer inside the test process for one test: a temporary folder gets a fresh data
 * folder, and a Host thread builds the server, listens on a free localhost port and runs its event
 * loop there. The constructor blocks until that thread reports a port, and the destructor stops
 * the loop and waits for the thread to tear the server down. The free helpers write fixtures
 * straight into an account database, bypassing the server, or build and send request arguments
 * over a client connection.
 */
#include "test_server.h"

#include "server/app/data_folder_init.h"
#include "server/app/server.h"
#include "server/database/data_folder.h"
#include "server/engine/connection.h"
#include "server/session/session_log.h"

#include <QDate>
#include <QSemaphore>

#include <stdexcept>

namespace lumo::test {

// Owns the server for its whole life on its own thread, so the server is created, served and
// destroyed by the thread that runs its event loop.
class TestServer::Host : public QThread {
public:
    Host(const QString& folder, std::function<void(server::app::Server&)> configure)
        : m_folder(folder)
        , m_configure(std::move(configure))
    {
    }

    void run() override
    {
        {
            // The server is a local of this block, so it is destroyed here on the host thread
            // before run returns; m_log, a member, outlives it.
            server::app::Server server{server::database::DataFolder(m_folder), m_log};
            if (m_configure)
                m_configure(server);
            // Port 0 lets the system pick a free port; if listening fails, m_port stays 0.
            if (server.listen(QHostAddress::LocalHost, 0))
                m_port = server.serverPort();
            // Released whether or not listening worked, so the waiting constructor never hangs;
            // m_port is written before the release, so waitForPort reads the final value.
            m_ready.release();
            // With no port the thread skips its event loop and ends at once.
            if (m_port != 0)
                exec();
            // Reached after quit() ends exec, while the server is still alive.
            server.closeAllSessions();
        }
    }

    quint16 waitForPort()
    {
        // Only one release ever happens, so this returns once; a second call would block.
        m_ready.acquire();
        return m_port;
    }

    server::session::SessionLog m_log;

private:
    QString m_folder;
    std::function<void(server::app::Server&)> m_configure;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

TestServer::TestServer(bool demo, std::function<void(server::app::Server&)> configure)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // Fills the data folder, with the demo account set when `demo` is true, dated today.
    server::app::initDataFolder(dataFolder(), demo, QDate::currentDate());
    m_host = std::make_unique<Host>(dataFolder(), std::move(configure));
    m_host->start();
    m_port = m_host->waitForPort();
    // A 0 port means the host thread could not listen.
    if (m_port == 0)
        throw std::runtime_error("the test server could not listen");
}

TestServer::~TestServer()
{
    // Order matters: quit ends the host's exec, and wait returns only after run has closed the
    // sessions and destroyed the server.
    m_host->quit();
    m_host->wait();
}

server::session::SessionLog& TestServer::log()
{
    return m_host->m_log;
}

std::unique_ptr<client::ServerConnection> TestServer::connect() const
{
    auto connection = std::make_unique<client::ServerConnection>();
    connection->connectTo(address());
    return connection;
}

std::unique_ptr<client::ServerConnection> TestServer::signIn(const QString& account, const QString& user,
                                                             const QString& password) const
{
    auto connection = connect();
    // The result of ConnectAct is not checked here; a wrong account shows up as a failed SignIn.
    connection->callValue(QStringLiteral("ConnectAct"), args({{QStringLiteral("dataBaseName"), account}}));
    const int value = static_cast<int>(
        connection
            ->callValue(QStringLiteral("SignIn"),
                        args({{QStringLiteral("userCode"), user}, {QStringLiteral("password"), password}}))
            .toInteger());
    // SignIn answers 0 on success; any other value throws.
    if (value != 0)
        throw std::runtime_error("sign-in failed");
    return connection;
}

void runOnAccountDatabase(const QString& dataFolder, const QString& script, const QString& account)
{
    // Opens the account set's database file directly, so fixtures can do what client statements
    // may not.
    server::engine::Connection db(server::database::DataFolder(dataFolder).accountDatabase(account));
    db.executeScript(script);
}

void runOnAccountDatabase(const QString& dataFolder, const QList<std::pair<QString, QVariantList>>& statements,
                          const QString& account)
{
    server::engine::Connection db(server::database::DataFolder(dataFolder).accountDatabase(account));
    server::engine::Transaction transaction(db);
    // If any statement throws, commit below is never reached.
    for (const auto& [sql, params] : statements)
        db.execute(sql, params);
    transaction.commit();
}

QCborMap args(std::initializer_list<std::pair<QString, QCborValue>> values)
{
    QCborMap map;
    // QCborMap::insert replaces an existing key, so with a duplicate key the later pair wins.
    for (const auto& [key, value] : values)
        map.insert(key, value);
    return map;
}

QCborArray queryRows(client::ServerConnection& connection, const QString& sql, const QCborArray& params)
{
    const QCborMap result =
        connection.call(QStringLiteral("Open"), args({{QStringLiteral("provider"), QStringLiteral("pTmp")},
                                                      {QStringLiteral("commandText"), sql},
                                                      {QStringLiteral("params"), params},
                                                      {QStringLiteral("packetRecords"), -1}}));
    // An answer without a rows field yields an empty array.
    return result.value(QStringLiteral("rows")).toArray();
}

} // namespace lumo::test
