#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>

namespace lumo::protocol {

// A frame on the wire: 4-byte big-endian length, then that many bytes of CBOR.
QByteArray encodeFrame(const QCborMap& message);

// Collects bytes as they arrive (any split) and hands out complete frames. A length over the
// limit or bytes that are not one well-formed CBOR item put the reader into a failed state:
// the stream cannot be resynchronised, so the owner closes the connection.
class FrameReader {
public:
    enum class Status { NeedMore, Frame, Failed };

    explicit FrameReader(quint32 maxFrameSize);

    // A connection may be trusted with larger frames once its user signed in.
    void setMaxFrameSize(quint32 maxFrameSize) { m_maxFrameSize = maxFrameSize; }

    void append(const QByteArray& bytes);
    void append(const char* data, qsizetype size);

    // Takes the next complete frame out of the buffer, if any.
    Status next(QCborValue* frame);

    QString error() const { return m_error; }
    qsizetype buffered() const { return m_buffer.size() - m_offset; }

private:
    Status fail(const QString& message);

    quint32 m_maxFrameSize;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    QString m_error;
};

} // namespace lumo::protocol
