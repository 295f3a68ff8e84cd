#pragma once

#include "server/app/guest_connections.h"
#include "server/database/data_folder.h"
#include "server/session/session_context.h"
#include "server/session/session_log.h"
#include "server/session/sign_in_gate.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <functional>

class QThread;

namespace lumo::server::app {

// Accepts client connections and serves each one a session on a thread of its own.
class Server : public QTcpServer {
    Q_OBJECT
public:
    Server(const database::DataFolder& folder, session::SessionLog& log, QObject* parent = nullptr);
    ~Server() override;

    // For sessions started from now on.
    void setLimits(const session::SessionLimits& limits) { m_limits = limits; }
    void setGuestIdle(std::chrono::milliseconds idle) { m_guestIdle = idle; }
    // What an administrator's BackupNow runs, on the session's thread.
    void setBackup(std::function<bool(QString* report)> takeBackup) { m_takeBackup = std::move(takeBackup); }

    int sessionCount() const { return m_sessionCount.load(); }
    // Stops what every session is running, ends the sessions and waits for their threads.
    void closeAllSessions();

signals:
    void sessionCountChanged(int count);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void turnAway(qintptr socketDescriptor, const QString& message);

    database::DataFolder m_folder;
    session::SessionLog& m_log;
    session::SessionLimits m_limits;
    std::chrono::milliseconds m_guestIdle{std::chrono::minutes(10)};
    std::function<bool(QString* report)> m_takeBackup;
    session::SignInGate m_signInGate;
    GuestConnections m_guests;
    std::atomic<bool> m_stopping{false};
    QList<QPointer<QThread>> m_sessions;
    std::atomic<int> m_sessionCount{0};
};

} // namespace lumo::server::app
