#include "common/frame.h"

#include <QCborStreamReader>
#include <QtEndian>

namespace lumo::protocol {

QByteArray encodeFrame(const QCborMap& message)
{
    const QByteArray body = message.toCborValue().toCbor();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    frame.append(body);
    return frame;
}

FrameReader::FrameReader(quint32 maxFrameSize)
    : m_maxFrameSize(maxFrameSize)
{
}

void FrameReader::append(const QByteArray& bytes)
{
    append(bytes.constData(), bytes.size());
}

void FrameReader::append(const char* data, qsizetype size)
{
    if (!m_error.isEmpty())
        return;
    // Drop consumed bytes before growing, so a long session does not keep its history.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > 64 * 1024) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(data, size);
}

FrameReader::Status FrameReader::fail(const QString& message)
{
    m_error = message;
    m_buffer.clear();
    m_offset = 0;
    return Status::Failed;
}

FrameReader::Status FrameReader::next(QCborValue* frame)
{
    if (!m_error.isEmpty())
        return Status::Failed;
    if (buffered() < 4)
        return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (length > m_maxFrameSize)
        return fail(QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(length).arg(m_maxFrameSize));
    if (buffered() - 4 < static_cast<qsizetype>(length))
        return Status::NeedMore;

    const QByteArray body = m_buffer.mid(m_offset + 4, length);
    QCborStreamReader reader(body);
    QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return fail(QStringLiteral("malformed CBOR: %1").arg(reader.lastError().toString()));
    if (reader.currentOffset() != static_cast<qint64>(length))
        return fail(QStringLiteral("malformed CBOR: trailing bytes in frame"));
    *frame = std::move(value);
    m_offset += 4 + length;
    return Status::Frame;
}

} // namespace lumo::protocol
