#include "server/app/server.h"

#include "server/app/session_worker.h"

#include <QThread>

namespace lumo::server::app {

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
    auto* thread = new SessionThread(socketDescriptor, m_folder, m_log, this);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_sessions.removeAll(thread);
        thread->deleteLater();
        emit sessionCountChanged(--m_sessionCount);
    });
    m_sessions.append(thread);
    emit sessionCountChanged(++m_sessionCount);
    thread->start();
}

void Server::closeAllSessions()
{
    close();
    const QList<QPointer<QThread>> sessions = m_sessions;
    for (const QPointer<QThread>& thread : sessions) {
        // quit() is lost on a thread that has not reached its event loop yet: ask until it ends.
        while (thread && !thread->wait(50))
            thread->quit();
    }
}

} // namespace lumo::server::app
