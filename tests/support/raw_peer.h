#pragma once

#include "common/frame.h"
#include "common/protocol.h"

#include <QCborMap>
#include <QHostAddress>
#include <QTcpSocket>

namespace lumo::test {

// A peer speaking the wire protocol by hand: it writes arbitrary bytes or requests without
// waiting for answers, and reads whatever frames come back.
struct RawPeer {
    QTcpSocket socket;
    protocol::FrameReader reader{protocol::MaxFrameSize};
    qint64 nextId = 1;

    explicit RawPeer(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
    }
    // Sends a request without waiting for its answer; returns its id.
    qint64 request(const QString& op, const QCborMap& args = {})
    {
        const qint64 id = nextId++;
        send(protocol::encodeFrame(protocol::encodeRequest(id, op, args)));
        return id;
    }
    // The next frame, or an empty map when the server hung up (or said nothing for ten seconds).
    QCborMap nextFrame()
    {
        QCborValue frame;
        for (int waited = 0; waited < 100; ++waited) {
            if (reader.next(&frame) == protocol::FrameReader::Status::Frame)
                return frame.toMap();
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                return {};
            socket.waitForReadyRead(100);
            reader.append(socket.readAll());
        }
        return {};
    }
    bool closedByServer()
    {
        for (int waited = 0; waited < 50 && socket.state() == QAbstractSocket::ConnectedState; ++waited)
            socket.waitForDisconnected(100);
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
};

inline QString errorCodeOf(const QCborMap& reply)
{
    return reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("code")).toString();
}

} // namespace lumo::test
