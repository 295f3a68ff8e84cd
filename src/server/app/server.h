#pragma once

#include "server/database/data_folder.h"
#include "server/session/session_log.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <atomic>

class QThread;

namespace lumo::server::app {

// Accepts client connections and serves each one a session on a thread of its own.
class Server : public QTcpServer {
    Q_OBJECT
public:
    Server(const database::DataFolder& folder, session::SessionLog& log, QObject* parent = nullptr);
    ~Server() override;

    int sessionCount() const { return m_sessionCount.load(); }
    // Ends every session and waits for their threads.
    void closeAllSessions();

signals:
    void sessionCountChanged(int count);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    database::DataFolder m_folder;
    session::SessionLog& m_log;
    QList<QPointer<QThread>> m_sessions;
    std::atomic<int> m_sessionCount{0};
};

} // namespace lumo::server::app
