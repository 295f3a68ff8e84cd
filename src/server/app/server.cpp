/*
 * Accepts TCP connections and gives each one a SessionThread, unless it turns the connection away
 * with a Busy error frame because the server is stopping or the guest limit refuses its address.
 * Each session gets pointers to the server's stopping flag, sign-in gate and guest tracker, and
 * copies of the limits, guest idle time and backup callback, so the setters only affect later
 * sessions. The session list and count change on the server's thread. closeAllSessions raises the
 * stopping flag and blocks until every listed thread has ended.
 */
#include "server/app/server.h"

#include "common/frame.h"
#include "common/protocol.h"
#include "server/app/session_worker.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

namespace lumo::server::app {

namespace {

// Reads the remote address from the raw descriptor before Qt owns it, so the guest limit and the
// log can key on it; returns an empty string when getpeername fails.
QString peerAddressOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address)).toString();
}

} // namespace

Server::Server(const database::DataFolder& folder, session::SessionLog& log, QObject* parent)
    : QTcpServer(parent)
    , m_folder(folder)
    , m_log(log)
{
}

Server::~Server()
{
    closeAllSessions();
}

void Server::incomingConnection(qintptr socketDescriptor)
{
    const QString address = peerAddressOf(socketDescriptor);
    if (m_stopping.load()) {
        turnAway(socketDescriptor, QStringLiteral("服务器正在关闭"));
        return;
    }
    // Admission counts the address as a guest; the session releases it after sign-in or when its
    // worker is destroyed.
    if (!m_guests.admit(address)) {
        turnAway(socketDescriptor, QStringLiteral("尚未登录的连接过多，请稍后再试"));
        return;
    }
    SessionShared shared;
    shared.stopping = &m_stopping;
    shared.signInGate = &m_signInGate;
    shared.guests = &m_guests;
    shared.limits = m_limits;
    shared.guestIdle = m_guestIdle;
    shared.takeBackup = m_takeBackup;
    auto* thread = new SessionThread(socketDescriptor, m_folder, m_log, shared, address, this);
    // Runs on the server's thread after the session thread exits: it drops the thread from the
    // list, deletes the QThread object later and reports the lower count.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_sessions.removeAll(thread);
        thread->deleteLater();
        emit sessionCountChanged(--m_sessionCount);
    });
    m_sessions.append(thread);
    emit sessionCountChanged(++m_sessionCount);
    thread->start();
}

void Server::turnAway(qintptr socketDescriptor, const QString& message)
{
    // This short-lived socket only delivers the refusal; the error frame carries request id 0
    // because no request was read.
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    m_log.append(QStringLiteral("Connection refused: ") + message);
    socket->write(protocol::encodeFrame(protocol::errorReply(0, protocol::error::Busy, message)));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never reads would keep the graceful disconnect pending, so the socket is
    // aborted after five seconds.
    QTimer::singleShot(std::chrono::seconds(5), socket, [socket] { socket->abort(); });
}

void Server::closeAllSessions()
{
    // Stop listening first, so that no new session starts while the others are being ended.
    close();
    // Statements, lock waits and queued password checks of every session see this and stop.
    m_stopping.store(true);
    // Works on a copy because finished handlers remove entries from m_sessions; a QPointer becomes
    // null once its thread object has been deleted.
    const QList<QPointer<QThread>> sessions = m_sessions;
    for (const QPointer<QThread>& thread : sessions) {
        // quit() is lost on a thread that has not reached its event loop yet: ask until it ends.
        while (thread && !thread->wait(50))
            thread->quit();
    }
}

} // namespace lumo::server::app
