#include "server/app/session_worker.h"

#include "common/protocol.h"

namespace lumo::server::app {

SessionWorker::SessionWorker(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log)
    : m_descriptor(socketDescriptor)
    , m_folder(folder)
    , m_log(log)
    , m_reader(protocol::MaxFrameSize)
{
}

SessionWorker::~SessionWorker() = default;

void SessionWorker::start()
{
    m_socket = std::make_unique<QTcpSocket>();
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        emit finished();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_datas = std::make_unique<session::TDatas>(m_folder, m_log);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SessionWorker::readFrames);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, [this] {
        m_datas.reset();
        emit finished();
    });
    readFrames();
}

void SessionWorker::stop()
{
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->flush();
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    } else {
        emit finished();
    }
}

void SessionWorker::readFrames()
{
    if (m_ended || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    m_reader.append(bytes);
    QCborValue frame;
    for (;;) {
        switch (m_reader.next(&frame)) {
        case protocol::FrameReader::Status::NeedMore:
            return;
        case protocol::FrameReader::Status::Failed:
            endSession(m_reader.error());
            return;
        case protocol::FrameReader::Status::Frame:
            break;
        }
        protocol::Request request;
        QString problem;
        if (!protocol::decodeRequest(frame, &request, &problem)) {
            endSession(problem);
            return;
        }
        m_socket->write(protocol::encodeFrame(m_datas->handle(request)));
    }
}

void SessionWorker::endSession(const QString& reason)
{
    // The stream cannot be trusted past a bad frame: say why, then hang up.
    m_ended = true;
    m_log.append(QStringLiteral("Session closed: ") + reason);
    m_socket->write(protocol::encodeFrame(protocol::errorReply(0, protocol::error::BadRequest, reason)));
    m_socket->disconnectFromHost();
}

} // namespace lumo::server::app
