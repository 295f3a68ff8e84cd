#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>

namespace lumo::protocol {

// A frame on the wire: 4-byte big-endian length, then that many bytes of CBOR.
QByteArray encodeFrame(const QCborMap& message);

// A value of a reply's result already written as CBOR (one whole item: the rows, a field
// list): encodeFrame copies it into the frame as it is instead of building it as values first.
QCborValue encodedItem(QByteArray cbor);
// The rows of a result (one array of row arrays) as an encoded item.
QCborValue encodedRows(QByteArray cbor);

// Appends a CBOR head (major type 0-7 and its argument) in the shortest form, as every CBOR
// writer puts it: for writing values straight into a frame's bytes.
inline constexpr quint8 CborArray = 4;
inline constexpr quint8 CborMap = 5;
void appendCborHead(QByteArray* out, quint8 major, quint64 value);

// A frame's body as one CBOR item; false (and why) when it is malformed or has bytes after it.
bool decodeFrameBody(const QByteArray& body, QCborValue* value, QString* problem);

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
    // Takes the next frame's bytes out undecoded, for a reader that decodes them itself (and
    // must treat bytes that are not one well-formed CBOR item as the end of the stream).
    Status nextBody(QByteArray* body);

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
