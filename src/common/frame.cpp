#include "common/frame.h"

#include "common/protocol.h"

#include <QBuffer>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QtEndian>

#include <optional>
#include <utility>

namespace lumo::protocol {

namespace {

// Marks an encoded item inside a reply under construction; never written to the wire as such.
constexpr auto kEncodedItemTag = QCborTag(0x4c756d6f);

bool isEncodedItem(const QCborValue& value)
{
    return value.isTag() && value.tag() == kEncodedItemTag && value.taggedValue().isByteArray();
}

// The encoded items a reply's result holds under "rows" and "fields" (the only places a reply
// carries them), taken out once: the frame is sized for them before it is written.
struct EncodedItems {
    std::optional<QByteArray> rows;
    std::optional<QByteArray> fields;

    explicit EncodedItems(const QCborMap& message)
    {
        const QCborValue result = message.value(key::Result);
        if (!result.isMap())
            return;
        const QCborMap map = result.toMap();
        rows = itemAt(map, key::Rows);
        fields = itemAt(map, key::Fields);
    }
    bool any() const { return rows || fields; }
    qsizetype size() const { return (rows ? rows->size() : 0) + (fields ? fields->size() : 0); }

private:
    static std::optional<QByteArray> itemAt(const QCborMap& map, const QString& key)
    {
        const QCborValue item = map.value(key);
        if (!isEncodedItem(item))
            return std::nullopt;
        return item.taggedValue().toByteArray();
    }
};

// Writes `map` as QCborValue::toCbor would, with the encoded items copied in where the result
// holds them. The maps' heads are written here, so the writer only ever sees whole items.
void writeMap(QCborStreamWriter& writer, QIODevice& out, const QCborMap& map, const EncodedItems& encoded)
{
    QByteArray head;
    appendCborHead(&head, CborMap, static_cast<quint64>(map.size()));
    out.write(head);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QCborValue key = it.key();
        const QCborValue value = it.value();
        key.toCbor(writer);
        if (encoded.any() && key == QCborValue(key::Result) && value.isMap()) {
            const QCborMap result = value.toMap();
            head.clear();
            appendCborHead(&head, CborMap, static_cast<quint64>(result.size()));
            out.write(head);
            for (auto r = result.constBegin(); r != result.constEnd(); ++r) {
                r.key().toCbor(writer);
                if (encoded.rows && r.key() == QCborValue(key::Rows))
                    out.write(*encoded.rows);
                else if (encoded.fields && r.key() == QCborValue(key::Fields))
                    out.write(*encoded.fields);
                else
                    r.value().toCbor(writer);
            }
        } else {
            value.toCbor(writer);
        }
    }
}

} // namespace

QByteArray encodeFrame(const QCborMap& message)
{
    // Room for the heads and small values besides the encoded items, so that the writer seldom
    // grows the frame as it goes.
    constexpr qsizetype kRoom = 1024;
    const EncodedItems encoded(message);
    QByteArray frame(4, Qt::Uninitialized);
    frame.reserve(4 + kRoom + encoded.size());
    {
        QBuffer out(&frame);
        out.open(QIODevice::WriteOnly | QIODevice::Append);
        QCborStreamWriter writer(&out);
        writeMap(writer, out, message, encoded);
    }
    qToBigEndian<quint32>(static_cast<quint32>(frame.size() - 4), frame.data());
    return frame;
}

void appendCborHead(QByteArray* out, quint8 major, quint64 value)
{
    const auto type = static_cast<uchar>(major << 5);
    if (value < 24) {
        out->append(char(type | value));
        return;
    }
    const int size = value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8;
    out->append(char(type | (size == 1 ? 24 : size == 2 ? 25 : size == 4 ? 26 : 27)));
    for (int i = size - 1; i >= 0; --i)
        out->append(char((value >> (8 * i)) & 0xff));
}

QCborValue encodedItem(QByteArray cbor)
{
    return QCborValue(kEncodedItemTag, QCborValue(std::move(cbor)));
}

QCborValue encodedRows(QByteArray cbor)
{
    return encodedItem(std::move(cbor));
}

bool decodeFrameBody(const QByteArray& body, QCborValue* value, QString* problem)
{
    QCborStreamReader reader(body);
    *value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *problem = QStringLiteral("malformed CBOR: %1").arg(reader.lastError().toString());
        return false;
    }
    if (reader.currentOffset() != static_cast<qint64>(body.size())) {
        *problem = QStringLiteral("malformed CBOR: trailing bytes in frame");
        return false;
    }
    return true;
}

FrameReader::FrameReader(quint32 maxFrameSize)
    : m_maxFrameSize(maxFrameSize)
{
}

void FrameReader::append(const QByteArray& bytes)
{
    if (m_error.isEmpty() && m_offset == m_buffer.size() && bytes.capacity() > 0) {
        // Nothing buffered: keep the bytes as they came instead of copying them (unless they
        // are another's raw data, which owns no capacity and may not outlive the call).
        m_buffer = bytes;
        m_offset = 0;
        return;
    }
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

FrameReader::Status FrameReader::nextBody(QByteArray* body)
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
    if (m_offset == 0 && buffered() - 4 == static_cast<qsizetype>(length) &&
        m_buffer.capacity() - m_buffer.size() <= m_buffer.size() / 8) {
        // The buffer holds this frame alone, with little room to spare: hand it over without
        // copying (dropping the length from the front of an array moves its start, not its
        // bytes). A buffer grown piece by piece is copied to its size instead, as its holder
        // (a list's rows) may keep it all day.
        *body = std::exchange(m_buffer, QByteArray());
        body->remove(0, 4);
        return Status::Frame;
    }
    *body = m_buffer.mid(m_offset + 4, length);
    m_offset += 4 + length;
    return Status::Frame;
}

FrameReader::Status FrameReader::next(QCborValue* frame)
{
    QByteArray body;
    const Status status = nextBody(&body);
    if (status != Status::Frame)
        return status;
    QString problem;
    if (!decodeFrameBody(body, frame, &problem))
        return fail(problem);
    return Status::Frame;
}

} // namespace lumo::protocol
