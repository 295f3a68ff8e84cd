#pragma once

#include "client/session/server_connection.h"

#include <QCborArray>
#include <QCborMap>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <functional>

namespace lumo::server::session {
class SessionLog;
}
namespace lumo::server::app {
class Server;
}

namespace lumo::test {

// LumoServer in-process: a fresh data folder (with demo account set 001 unless told otherwise)
// and a listener on an ephemeral port, served from a thread of its own so that a test's
// synchronous client calls can wait on it.
class TestServer {
public:
    // `configure` sets the server's limits before it listens.
    explicit TestServer(bool demo = true, std::function<void(server::app::Server&)> configure = {});
    ~TestServer();

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString dataFolder() const { return m_dir.path() + QStringLiteral("/data"); }
    server::session::SessionLog& log();

    // A connected client session.
    std::unique_ptr<client::ServerConnection> connect() const;
    // Connected, on account set `account`, signed in as `user`.
    std::unique_ptr<client::ServerConnection> signIn(const QString& account = QStringLiteral("001"),
                                                     const QString& user = QStringLiteral("SYS"),
                                                     const QString& password = QString()) const;

private:
    class Host;
    QTemporaryDir m_dir;
    std::unique_ptr<Host> m_host;
    quint16 m_port = 0;
};

// Runs a script on an account set's database file directly, as the server's own schema does:
// client statements may not create or drop tables, fixtures may.
void runOnAccountDatabase(const QString& dataFolder, const QString& script,
                          const QString& account = QStringLiteral("001"));
// The same with parameters, one transaction: fixtures that set up what only the server's own
// operations may write (settled bills, audited documents, the ledger).
void runOnAccountDatabase(const QString& dataFolder, const QList<std::pair<QString, QVariantList>>& statements,
                          const QString& account = QStringLiteral("001"));

// Small builders for request arguments.
QCborMap args(std::initializer_list<std::pair<QString, QCborValue>> values);
// Opens a statement through pTmp and returns all rows.
QCborArray queryRows(client::ServerConnection& connection, const QString& sql, const QCborArray& params = {});

} // namespace lumo::test
