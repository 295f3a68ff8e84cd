#include "server/app/session_worker.h"

#include "common/protocol.h"

#include <poll.h>

namespace lumo::server::app {

namespace {

// Before sign-in a request is a few short texts: a password, an account code, a query.
constexpr quint32 kGuestFrameBytes = 64 * 1024;
// Replies a client has not read yet; past this, its next requests wait in the network.
constexpr qint64 kUnsentReplyBytes = 1024 * 1024;
// What the socket takes from the network ahead of the frame reader.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr auto kHangUpGrace = std::chrono::seconds(5);

// Whether the client closed its end: asked while a long statement runs, when the session's
// thread cannot see the socket's signals.
bool peerHungUp(qintptr descriptor)
{
    pollfd entry{static_cast<int>(descriptor), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

SessionWorker::SessionWorker(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                             SessionShared shared, QString peerAddress)
    : m_descriptor(socketDescriptor)
    , m_folder(folder)
    , m_log(log)
    , m_shared(std::move(shared))
    , m_peerAddress(std::move(peerAddress))
    , m_reader(kGuestFrameBytes)
{
}

SessionWorker::~SessionWorker()
{
    m_datas.reset();
    leaveGuests();
}

void SessionWorker::leaveGuests()
{
    if (m_guest && m_shared.guests)
        m_shared.guests->release(m_peerAddress);
    m_guest = false;
}

bool SessionWorker::start()
{
    m_socket = std::make_unique<QTcpSocket>();
    if (!m_socket->setSocketDescriptor(m_descriptor))
        return false;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(kReadBufferBytes);

    session::SessionContext context;
    context.peerAddress = m_peerAddress;
    context.clientGone = [descriptor = m_descriptor] { return peerHungUp(descriptor); };
    context.serverStopping = m_shared.stopping;
    context.signInGate = m_shared.signInGate;
    context.limits = m_shared.limits;
    context.takeBackup = m_shared.takeBackup;
    m_datas = std::make_unique<session::TDatas>(m_folder, m_log, std::move(context));

    m_idle.setSingleShot(true);
    m_idle.setInterval(m_shared.guestIdle);
    connect(&m_idle, &QTimer::timeout, this,
            [this] { endSession(protocol::error::Busy, QStringLiteral("长时间没有登录，连接已关闭")); });
    m_idle.start();

    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SessionWorker::readFrames);
    // Requests held back while replies were unread go on once the client reads.
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &SessionWorker::readFrames);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &SessionWorker::finished);
    readFrames();
    return true;
}

void SessionWorker::readFrames()
{
    while (!m_ended && m_socket) {
        if (m_socket->bytesToWrite() > kUnsentReplyBytes)
            return;
        QCborValue frame;
        const protocol::FrameReader::Status status = m_reader.next(&frame);
        if (status == protocol::FrameReader::Status::Failed) {
            endSession(protocol::error::BadRequest, m_reader.error());
            return;
        }
        if (status == protocol::FrameReader::Status::NeedMore) {
            const QByteArray bytes = m_socket->read(kReadBufferBytes);
            if (bytes.isEmpty())
                return;
            m_reader.append(bytes);
            continue;
        }
        protocol::Request request;
        QString problem;
        if (!protocol::decodeRequest(frame, &request, &problem)) {
            endSession(protocol::error::BadRequest, problem);
            return;
        }
        answer(request);
    }
}

void SessionWorker::answer(const protocol::Request& request)
{
    if (m_guest)
        m_idle.start();
    QByteArray reply = protocol::encodeFrame(m_datas->handle(request));
    if (reply.size() - 4 > qsizetype(protocol::MaxFrameSize)) {
        reply = protocol::encodeFrame(protocol::errorReply(
            request.id, protocol::error::TooLarge, QStringLiteral("回复过大，超过了一次传送的上限，请缩小查询范围")));
    }
    m_socket->write(reply);
    // Send now rather than on the next turn of the event loop: the client is waiting. Nobody
    // waits for a cursor's release, which comes just ahead of the next call: its answer goes
    // with that call's.
    if (request.op != protocol::op::Close || m_reader.buffered() == 0)
        m_socket->flush();
    if (m_guest && m_datas->isSignedIn()) {
        leaveGuests();
        m_idle.stop();
        m_reader.setMaxFrameSize(protocol::MaxFrameSize);
    }
}

void SessionWorker::endSession(const QString& code, const QString& reason)
{
    // The stream cannot be trusted past a bad frame: say why, then hang up.
    m_ended = true;
    m_idle.stop();
    m_log.append(QStringLiteral("Session closed: ") + reason);
    m_socket->write(protocol::encodeFrame(protocol::errorReply(0, code, reason)));
    m_socket->disconnectFromHost();
    // A client that reads nothing would keep the goodbye, and the connection, pending forever.
    QTimer::singleShot(kHangUpGrace, m_socket.get(), [socket = m_socket.get()] { socket->abort(); });
}

SessionThread::SessionThread(qintptr socketDescriptor, const database::DataFolder& folder, session::SessionLog& log,
                             SessionShared shared, QString peerAddress, QObject* parent)
    : QThread(parent)
    , m_descriptor(socketDescriptor)
    , m_folder(folder)
    , m_log(log)
    , m_shared(std::move(shared))
    , m_peerAddress(std::move(peerAddress))
{
}

void SessionThread::run()
{
    SessionWorker worker(m_descriptor, m_folder, m_log, m_shared, m_peerAddress);
    connect(&worker, &SessionWorker::finished, this, &QThread::quit, Qt::DirectConnection);
    if (worker.start())
        exec();
}

} // namespace lumo::server::app
