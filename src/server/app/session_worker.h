#pragma once

#include "common/frame.h"
#include "server/session/tdatas.h"

#include <QObject>
#include <QTcpSocket>
#include <QThread>

#include <memory>

namespace lumo::server::app {

// Lives on a session's thread: reads request frames from the socket, answers them in order
// through the session's TDatas, and ends the session on a protocol violation.
class SessionWorker : public QObject {
    Q_OBJECT
public:
    SessionWorker(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log);
    ~SessionWorker() override;

    // False when the connection could not be taken over.
    bool start();

signals:
    void finished();

private:
    void readFrames();
    void endSession(const QString& reason);

    qintptr m_descriptor;
    database::DataFolder m_folder;
    session::SessionLog& m_log;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<session::TDatas> m_datas;
    protocol::FrameReader m_reader;
    bool m_ended = false;
};

// One client session: its worker is created, runs and is destroyed on this thread, so that the
// socket and the databases never cross threads. quit() ends the session.
class SessionThread : public QThread {
    Q_OBJECT
public:
    SessionThread(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                  QObject* parent = nullptr);

protected:
    void run() override;

private:
    qintptr m_descriptor;
    database::DataFolder m_folder;
    session::SessionLog& m_log;
};

} // namespace lumo::server::app
