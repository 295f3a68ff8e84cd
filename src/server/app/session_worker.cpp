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

bool SessionWorker::start()
{
    m_socket = std::make_unique<QTcpSocket>();
    if (!m_socket->setSocketDescriptor(m_descriptor))
        return false;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_datas = std::make_unique<session::TDatas>(m_folder, m_log);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SessionWorker::readFrames);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &SessionWorker::finished);
    readFrames();
    return true;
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
        // Send now rather than on the next turn of the event loop: the client is waiting.
        m_socket->flush();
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

SessionThread::SessionThread(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                             QObject* parent)
    : QThread(parent)
    , m_descriptor(socketDescriptor)
    , m_folder(folder)
    , m_log(log)
{
}

void SessionThread::run()
{
    SessionWorker worker(m_descriptor, m_folder, m_log);
    connect(&worker, &SessionWorker::finished, this, &QThread::quit, Qt::DirectConnection);
    if (worker.start())
        exec();
}

} // namespace lumo::server::app
