#pragma once

#include <QCborMap>
#include <QString>

#include <memory>
#include <stdexcept>

class QTcpSocket;

namespace lumo::protocol {
class FrameReader;
}

namespace lumo::client {

// A failed server call: the server's error code and message, or a transport failure
// ("connection" for a server that is gone, "timeout" for one that does not answer).
class ServerError : public std::runtime_error {
public:
    ServerError(QString code, QString message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The client's one session with LumoServer. Calls are synchronous: the caller's thread waits
// for the answer, as the front desk always has. There is no automatic reconnect.
class ServerConnection {
public:
    static constexpr int DefaultTimeoutMs = 30000;

    ServerConnection();
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // "host" or "host:port" (default port 211). Throws ServerError when it cannot connect.
    void connectTo(const QString& hostAndPort, int timeoutMs = 10000);
    void disconnect();
    bool isConnected() const;

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Calls a server operation by name and returns its result map; a failed call throws.
    QCborMap call(const QString& op, const QCborMap& args = {});
    // The "value" of a call's result.
    QCborValue callValue(const QString& op, const QCborMap& args = {});

    static bool splitHostPort(const QString& hostAndPort, QString* host, quint16* port);

private:
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<protocol::FrameReader> m_reader;
    qint64 m_nextId = 1;
    int m_timeoutMs = DefaultTimeoutMs;
};

} // namespace lumo::client
