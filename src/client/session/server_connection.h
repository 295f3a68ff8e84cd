#pragma once

#include <QCborMap>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QTcpSocket;

namespace lumo::protocol {
class FrameReader;
}

namespace lumo::client {

class PostedCalls;
class WireRows;

// A failed server call: the server's error code and message, or a transport failure
// ("connection" for a server that is gone, "timeout" for one that does not answer).
class ServerError : public std::runtime_error {
public:
    ServerError(QString code, QString message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    // The connection dropped or the answer did not come: the server may or may not have acted.
    bool connectionLost() const;

private:
    QString m_code;
    QString m_message;
};

// The client's one session with LumoServer. Calls are synchronous: the caller's thread waits
// for the answer, as the front desk always has. Once signed in, a dropped connection is made
// again (see setReconnect) and a call that is safe to repeat is sent once more.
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
    // The same, with the result's rows handed out undecoded (an empty array left in the map).
    QCborMap call(const QString& op, const QCborMap& args, WireRows* rows);
    // The "value" of a call's result.
    QCborValue callValue(const QString& op, const QCborMap& args = {});
    // Sends a call whose answer nobody waits for (letting a cursor go): the server answers in
    // order, and the next call passes over that answer. Nothing is sent when not connected.
    void post(const QString& op, const QCborMap& args);
    // Sends a call for `calls` whose answer its owner takes later (takeAnswer); meanwhile any
    // wait on the connection keeps the answers that come for it. Answers for owners that are
    // gone are passed over. Nothing is sent when not connected.
    void postAhead(const QString& op, const QCborMap& args, const std::shared_ptr<PostedCalls>& calls);
    // The answer to the oldest call of `calls`, waited for when it has not come yet; its rows
    // handed out undecoded. A failed call throws as call() does; one the connection lost
    // throws "connection".
    QCborMap takeAnswer(PostedCalls& calls, WireRows* rows);
    // Drops the answers of `calls`, those already come and those still to come.
    void dropAnswers(PostedCalls& calls);
    // Calls posted ahead whose answers have not been read yet.
    qsizetype callsAhead() const { return static_cast<qsizetype>(m_awaited.size()); }

    static bool splitHostPort(const QString& hostAndPort, QString* host, quint16* port);

    // Connects again and signs the same user in (true when it did). Given, a call that failed
    // because the connection was lost or the answer did not come is repeated after a reconnect
    // when repeating cannot do it twice: it only reads, or it carries a request key the server
    // answers a second time from its record. Tried with waits of 0.5, 1, 2, 4 and 8 seconds.
    using Reconnect = std::function<bool(ServerConnection& connection)>;
    void setReconnect(Reconnect reconnect) { m_reconnect = std::move(reconnect); }
    // Told when the connection is lost, when it is back, and when the reconnect gave up (the
    // next call tries again): the status bar.
    enum class Link { Lost, Back, Unreachable };
    using Notice = std::function<void(Link link)>;
    void setNotice(Notice notice) { m_notice = std::move(notice); }
    // Waits between reconnect attempts, for tests.
    void setReconnectWaits(QList<int> waitsMs) { m_waitsMs = std::move(waitsMs); }
    // Reconnects after a call that was not repeated failed with connectionLost (true when back).
    bool recover();
    // Counts the sessions this connection has had: what a session held (cursors) is gone once
    // it changes.
    quint64 session() const { return m_session; }
    // Unexpired while this connection exists, for a holder of a pointer to it that may outlive
    // it (a dataset letting its cursor go as it is destroyed).
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    QCborMap callOnce(const QString& op, const QCborMap& args, WireRows* rows);
    // Writes a call; `now` sends it at once rather than with whatever is written next.
    qint64 send(const QString& op, const QCborMap& args, bool now = true);
    // Reads answers until the one to `id` (or the server's last word) and returns it, keeping
    // the answers of calls posted ahead that come before it.
    QCborMap awaitReply(qint64 id, const QString& op, WireRows* rows);
    void keepAnswer(qint64 id, const QByteArray& body, const QCborMap& reply, WireRows* rows);
    bool reconnectNow();

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<protocol::FrameReader> m_reader;
    qint64 m_nextId = 1;
    int m_timeoutMs = DefaultTimeoutMs;
    Reconnect m_reconnect;
    Notice m_notice;
    QList<int> m_waitsMs{500, 1000, 2000, 4000, 8000};
    bool m_reconnecting = false;
    quint64 m_session = 0;
    std::map<qint64, std::weak_ptr<PostedCalls>> m_awaited; // calls posted ahead, not yet answered
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

} // namespace lumo::client
