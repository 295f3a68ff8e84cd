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
    auto* thread = new QThread(this);
    auto* worker = new SessionWorker(socketDescriptor, m_folder, m_log);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SessionWorker::start);
    connect(worker, &SessionWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_sessions.removeIf([thread](const Session& s) { return s.thread == thread; });
        thread->deleteLater();
        emit sessionCountChanged(--m_sessionCount);
    });
    m_sessions.append({thread, worker});
    emit sessionCountChanged(++m_sessionCount);
    thread->start();
}

void Server::closeAllSessions()
{
    close();
    const QList<Session> sessions = m_sessions;
    for (const Session& session : sessions) {
        if (session.worker)
            QMetaObject::invokeMethod(session.worker, &SessionWorker::stop, Qt::BlockingQueuedConnection);
    }
    for (const Session& session : sessions) {
        if (session.thread) {
            session.thread->quit();
            session.thread->wait();
        }
    }
}

} // namespace lumo::server::app
