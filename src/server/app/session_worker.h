#pragma once

#include "common/frame.h"
#include "server/session/tdatas.h"

#include <QObject>
#include <QTcpSocket>

#include <memory>

namespace lumo::server::app {

// Lives on a session's thread: reads request frames from the socket, answers them in order
// through the session's TDatas, and ends the session on a protocol violation.
class SessionWorker : public QObject {
    Q_OBJECT
public:
    SessionWorker(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log);
    ~SessionWorker() override;

public slots:
    void start();
    void stop();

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

} // namespace lumo::server::app
