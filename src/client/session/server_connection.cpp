/*
 * Runs a request/reply protocol over one blocking TCP socket. Each request gets a rising id and is
 * framed and written. awaitReply then reads frames until the reply with that id arrives, and
 * stores answers to calls posted ahead in their PostedCalls. A call that loses the link is retried
 * once after recover() reconnects through the caller's reconnect function, but only if it changes
 * nothing or carries a request key. disconnect drops the socket, the frame reader and every
 * awaited id, so answers from a lost session are never matched.
 */
#include "client/session/server_connection.h"

#include "client/session/posted_calls.h"
#include "client/session/wire_rows.h"
#include "common/frame.h"
#include "common/protocol.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

namespace lumo::client {

namespace key = protocol::key;

namespace {
const QString kConnectionError = QStringLiteral("connection");
const QString kTimeoutError = QStringLiteral("timeout");
} // namespace

ServerError::ServerError(QString code, QString message)
    : std::runtime_error(message.toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

// Only these two locally raised codes mark a lost link, and call() retries only on them.
bool ServerError::connectionLost() const
{
    return m_code == kConnectionError || m_code == kTimeoutError;
}

ServerConnection::ServerConnection() = default;
ServerConnection::~ServerConnection() = default;

bool ServerConnection::splitHostPort(const QString& hostAndPort, QString* host, quint16* port)
{
    const QString text = hostAndPort.trimmed();
    *port = protocol::DefaultPort;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // A bare IPv6 address has several colons and no port.
    if (colon > 0 && text.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint value = text.mid(colon + 1).toUInt(&ok);
        // Non-digits, 0 and anything above 65535 are rejected, and nothing is connected.
        if (!ok || value == 0 || value > 65535)
            return false;
        *port = static_cast<quint16>(value);
        *host = text.left(colon);
    } else {
        *host = text;
    }
    return !host->isEmpty();
}

void ServerConnection::connectTo(const QString& hostAndPort, int timeoutMs)
{
    QString host;
    quint16 port = 0;
    if (!splitHostPort(hostAndPort, &host, &port))
        throw ServerError(kConnectionError, QStringLiteral("服务器地址无效：%1").arg(hostAndPort));
    // The old socket and its awaited answers go before a new socket is opened.
    disconnect();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(host, port);
    if (!m_socket->waitForConnected(timeoutMs)) {
        const QString reason = m_socket->errorString();
        m_socket.reset();
        throw ServerError(kConnectionError,
                          QStringLiteral("无法连接到服务器 %1:%2（%3）").arg(host).arg(port).arg(reason));
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A new reader for each connection, so no partial frame from the old stream carries over.
    m_reader = std::make_unique<protocol::FrameReader>(protocol::MaxFrameSize);
    ++m_session;
}

void ServerConnection::disconnect()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_reader.reset();
    m_awaited.clear(); // their answers went with the session
}

bool ServerConnection::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

namespace {

// Calls that change nothing, or whose repetition the server answers from its record.
bool repeatable(const QString& op, const QCborMap& args)
{
    using namespace protocol;
    return op == op::Open || op == op::GetServerDate || op == op::GetServerDateTime || op == op::GetTableNames ||
           op == op::GetAccounts || op == op::Hello || args.contains(key::RequestKey);
}

} // namespace

QCborMap ServerConnection::call(const QString& op, const QCborMap& args)
{
    return call(op, args, nullptr);
}

QCborMap ServerConnection::call(const QString& op, const QCborMap& args, WireRows* rows)
{
    try {
        return callOnce(op, args, rows);
    } catch (const ServerError& e) {
        // Only one retry: a server-side error, a call that could apply twice, or a failed
        // reconnect rethrows the first error. A second failure propagates from the retry below.
        if (!e.connectionLost() || !repeatable(op, args) || !recover())
            throw;
    }
    return callOnce(op, args, rows);
}

bool ServerConnection::recover()
{
    // While a reconnect runs, a call made by the reconnect function that fails is not recovered
    // again, which stops the recovery from nesting.
    return m_reconnect && !m_reconnecting && reconnectNow();
}

bool ServerConnection::reconnectNow()
{
    m_reconnecting = true;
    if (m_notice)
        m_notice(Link::Lost);
    bool back = false;
    // One attempt for each entry of m_waitsMs, each after sleeping that long on this thread. Waits
    // {500, 1000, 2000} try three times, with at most 3.5 s of sleep plus connect time.
    for (int wait : std::as_const(m_waitsMs)) {
        QThread::msleep(static_cast<unsigned long>(wait));
        try {
            // Each attempt starts from no socket. A ServerError from the reconnect function counts
            // as a failed attempt, not as an exit.
            disconnect();
            back = m_reconnect(*this);
        } catch (const ServerError&) {
            back = false;
        }
        if (back)
            break;
    }
    m_reconnecting = false;
    if (m_notice)
        m_notice(back ? Link::Back : Link::Unreachable);
    return back;
}

namespace {

// A reply frame's body decoded; with `rows`, the result's rows are left undecoded there.
bool decodeReply(const QByteArray& body, QCborMap* reply, WireRows* rows, QString* problem)
{
    // With rows, splitReply leaves the rows undecoded and puts the rest in *reply.
    if (rows)
        return splitReply(body, reply, rows, problem);
    QCborValue value;
    if (!protocol::decodeFrameBody(body, &value, problem))
        return false;
    *reply = value.toMap();
    return true;
}

QCborMap resultOf(const QCborMap& reply)
{
    // A reply without Ok true becomes a ServerError with the server's code and message. An empty
    // code does not count as a lost link.
    if (!reply.value(key::Ok).toBool()) {
        const QCborMap error = reply.value(key::Error).toMap();
        throw ServerError(error.value(key::Code).toString(), error.value(key::Message).toString());
    }
    return reply.value(key::Result).toMap();
}

} // namespace

QCborMap ServerConnection::callOnce(const QString& op, const QCborMap& args, WireRows* rows)
{
    if (!isConnected())
        throw ServerError(kConnectionError, QStringLiteral("与服务器的连接已断开"));
    // Sending and waiting happen in one step; the reply's Result map is returned only on success.
    return resultOf(awaitReply(send(op, args), op, rows));
}

qint64 ServerConnection::send(const QString& op, const QCborMap& args, bool now)
{
    // m_nextId is not reset by connectTo, so ids keep rising across sessions.
    const qint64 id = m_nextId++;
    m_socket->write(protocol::encodeFrame(protocol::encodeRequest(id, op, args)));
    // post passes false, so its frame waits in the socket buffer until a later write or flush.
    if (now)
        m_socket->flush();
    return id;
}

QCborMap ServerConnection::awaitReply(qint64 id, const QString& op, WireRows* rows)
{
    protocol::FrameReader& reader = *m_reader;
    // One deadline covers the whole wait, including frames read for other calls.
    const QDeadlineTimer deadline(m_timeoutMs);
    QCborMap reply;
    for (;;) {
        QByteArray body;
        const auto status = reader.nextBody(&body);
        QString problem;
        // An unreadable stream cannot be resynchronised, so the connection is dropped.
        if (status == protocol::FrameReader::Status::Failed ||
            (status == protocol::FrameReader::Status::Frame && !decodeReply(body, &reply, rows, &problem))) {
            disconnect();
            throw ServerError(
                kConnectionError,
                QStringLiteral("服务器的回答无法识别：%1").arg(problem.isEmpty() ? reader.error() : problem));
        }
        if (status == protocol::FrameReader::Status::Frame) {
            const qint64 replyId = reply.value(key::Id).toInteger();
            // Id 0 is the server's last word before it closes the session: pass on its reason.
            if (replyId == 0 && !reply.value(key::Ok).toBool())
                break;
            if (replyId == id)
                break;
            keepAnswer(replyId, body, reply, rows); // or pass over an answer to an abandoned call
            continue;
        }
        // Pending writes, such as an unflushed post, are pushed out first. qMax keeps every
        // timeout at least 1 ms, because a zero or negative value would not mean "expired" to the
        // socket.
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        if (deadline.hasExpired()) {
            disconnect();
            throw ServerError(kTimeoutError,
                              QStringLiteral("服务器在 %1 秒内没有回答（%2）").arg(m_timeoutMs / 1000).arg(op));
        }
        // A quiet but still connected socket loops back, and the deadline check then ends the
        // wait.
        if (!m_socket->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                disconnect();
                throw ServerError(kConnectionError, QStringLiteral("与服务器的连接已断开"));
            }
            continue;
        }
        // The reader buffers partial data, so a frame split across reads, or several frames in one
        // read, is handled on later passes.
        reader.append(m_socket->readAll());
    }
    return reply;
}

void ServerConnection::keepAnswer(qint64 id, const QByteArray& body, const QCborMap& reply, WireRows* rows)
{
    // An id not awaited, whether dropped or never posted ahead, is discarded.
    const auto awaited = m_awaited.find(id);
    if (awaited == m_awaited.end())
        return;
    const std::shared_ptr<PostedCalls> calls = awaited->second.lock();
    m_awaited.erase(awaited);
    // The owner has been destroyed, so nobody can take this answer.
    if (!calls)
        return;
    for (PostedCalls::Call& call : calls->m_calls) {
        if (call.id != id)
            continue;
        call.answered = true;
        // With rows, decodeReply already put this frame's rows into *rows, so they move over and
        // the caller's buffer is left empty for its own reply.
        if (rows) {
            call.reply = reply;
            call.rows = std::exchange(*rows, WireRows());
        } else {
            // Read whole for a caller that wanted no rows apart; the body already proved well-formed.
            QString problem;
            splitReply(body, &call.reply, &call.rows, &problem);
        }
        return;
    }
}

void ServerConnection::post(const QString& op, const QCborMap& args)
{
    // Nobody waits for it: it leaves with the next call, or when the event loop next turns,
    // so the server wakes once for both.
    if (isConnected())
        send(op, args, false);
}

void ServerConnection::postAhead(const QString& op, const QCborMap& args, const std::shared_ptr<PostedCalls>& calls)
{
    if (!isConnected())
        return;
    const qint64 id = send(op, args);
    // The queue entry and the awaited id must both exist, so that keepAnswer can mark this call
    // when its answer arrives during another wait.
    calls->m_calls.push_back({id, op, false, {}, {}});
    // Held weakly, so destroying the PostedCalls lets later answers be discarded.
    m_awaited.emplace(id, calls);
}

QCborMap ServerConnection::takeAnswer(PostedCalls& calls, WireRows* rows)
{
    // An empty queue is reported like a lost link.
    if (calls.m_calls.empty())
        throw ServerError(kConnectionError, QStringLiteral("与服务器的连接已断开"));
    PostedCalls::Call call = std::move(calls.m_calls.front());
    calls.m_calls.pop_front();
    if (call.answered) {
        *rows = std::move(call.rows);
        return resultOf(call.reply);
    }
    // Not awaited any more: the session it was sent in is gone, and its answer with it.
    if (!isConnected() || m_awaited.erase(call.id) == 0)
        throw ServerError(kConnectionError, QStringLiteral("与服务器的连接已断开"));
    return resultOf(awaitReply(call.id, call.op, rows));
}

void ServerConnection::dropAnswers(PostedCalls& calls)
{
    for (const PostedCalls::Call& call : calls.m_calls)
        m_awaited.erase(call.id);
    calls.m_calls.clear();
}

QCborValue ServerConnection::callValue(const QString& op, const QCborMap& args)
{
    // A reply without Value gives an undefined QCborValue.
    return call(op, args).value(key::Value);
}

} // namespace lumo::client
