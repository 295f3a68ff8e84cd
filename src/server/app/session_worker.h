#pragma once

#include "common/frame.h"
#include "server/app/guest_connections.h"
#include "server/session/session_context.h"
#include "server/session/tdatas.h"

#include <QObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace lumo::server::app {

// What the server shares with every session it starts.
struct SessionShared {
    const std::atomic<bool>* stopping = nullptr;
    session::SignInGate* signInGate = nullptr;
    GuestConnections* guests = nullptr; // the connection was admitted there as a guest
    session::SessionLimits limits;
    // A connection nobody signs in on is closed after this long without a request.
    std::chrono::milliseconds guestIdle{std::chrono::minutes(10)};
    std::function<bool(QString* report)> takeBackup;
};

// Lives on a session's thread: reads request frames from the socket, answers them in order
// through the session's TDatas, and ends the session on a protocol violation. Until its user
// signs in, a connection may send only small frames and must not stay idle for long.
class SessionWorker : public QObject {
    Q_OBJECT
public:
    SessionWorker(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                  SessionShared shared, QString peerAddress);
    ~SessionWorker() override;

    // False when the connection could not be taken over.
    bool start();

signals:
    void finished();

private:
    void readFrames();
    void answer(const protocol::Request& request);
    void endSession(const QString& code, const QString& reason);
    void leaveGuests();

    qintptr m_descriptor;
    database::DataFolder m_folder;
    session::SessionLog& m_log;
    SessionShared m_shared;
    QString m_peerAddress;
    bool m_guest = true;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<session::TDatas> m_datas;
    protocol::FrameReader m_reader;
    QTimer m_idle;
    bool m_ended = false;
};

// One client session: its worker is created, runs and is destroyed on this thread, so that the
// socket and the databases never cross threads. quit() ends the session.
class SessionThread : public QThread {
    Q_OBJECT
public:
    SessionThread(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                  SessionShared shared, QString peerAddress, QObject* parent = nullptr);

protected:
    void run() override;

private:
    qintptr m_descriptor;
    database::DataFolder m_folder;
    session::SessionLog& m_log;
    SessionShared m_shared;
    QString m_peerAddress;
};

} // namespace lumo::server::app
