#include "client/session/wire_rows.h"

#include "common/frame.h"
#include "common/protocol.h"
#include "common/utf8.h"

#include <QByteArrayView>
#include <QCborArray>
#include <QCborStreamWriter>
#include <QHash>

#include <algorithm>
#include <bit>
#include <limits>

namespace lumo::client {

namespace {

constexpr int kMaxDepth = 64;
constexpr quint64 kMaxInt64 = static_cast<quint64>(std::numeric_limits<qint64>::max());

enum Major { Unsigned = 0, Negative = 1, Bytes = 2, Text = 3, Array = 4, Map = 5, Tag = 6, Simple = 7 };

// Reads CBOR heads over a byte range. Only definite lengths: the server writes no other, and
// anything it cannot read sends the caller to Qt's decoder.
struct Scanner {
    const uchar* p;
    const uchar* end;
    bool checkText = true; // off over bytes splitReply has already checked

    struct Head {
        int major = 0;
        int info = 0;
        quint64 arg = 0;
    };

    bool head(Head* h)
    {
        if (p >= end)
            return false;
        const uchar first = *p++;
        h->major = first >> 5;
        h->info = first & 0x1f;
        if (h->info < 24) {
            h->arg = static_cast<quint64>(h->info);
            return true;
        }
        const int size = h->info == 24 ? 1 : h->info == 25 ? 2 : h->info == 26 ? 4 : h->info == 27 ? 8 : 0;
        if (size == 0 || end - p < size)
            return false;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | p[i];
        p += size;
        h->arg = value;
        return true;
    }

    bool payload(const Head& h)
    {
        if (h.major != Bytes && h.major != Text)
            return true;
        if (h.arg > static_cast<quint64>(end - p))
            return false;
        // Text must be UTF-8, as Qt's decoder demands of the rest of the frame.
        if (checkText && h.major == Text &&
            !protocol::isValidUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(h.arg)))
            return false;
        p += h.arg;
        return true;
    }

    // Steps over one whole item, checking it is well-formed.
    bool skip(int depth = 0)
    {
        Head h;
        if (depth > kMaxDepth || !head(&h) || !payload(h))
            return false;
        if (h.major == Array || h.major == Map) {
            const quint64 items = h.major == Map ? h.arg * 2 : h.arg;
            if (h.major == Map && h.arg > kMaxInt64)
                return false;
            for (quint64 i = 0; i < items; ++i) {
                if (!skip(depth + 1))
                    return false;
            }
        } else if (h.major == Tag) {
            return skip(depth + 1);
        }
        return true;
    }

    // True when the next item is the text `key` (and steps over it); false leaves it unread.
    bool textIs(QLatin1StringView key)
    {
        const uchar* start = p;
        Head h;
        if (head(&h) && h.major == Text && h.arg == static_cast<quint64>(key.size()) &&
            static_cast<quint64>(end - p) >= h.arg && std::equal(key.begin(), key.end(), p)) {
            p += h.arg;
            return true;
        }
        p = start;
        return false;
    }
};

QVariant generic(const uchar* begin, const uchar* end, FieldType type)
{
    const QByteArray item = QByteArray::fromRawData(reinterpret_cast<const char*>(begin), end - begin);
    return coerceToFieldType(protocol::fromCbor(QCborValue::fromCbor(item)), type);
}

QVariant fromInteger(qint64 value, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Unknown:
    case FieldType::Blob:
        return QVariant(value);
    case FieldType::Float:
        return QVariant(static_cast<double>(value));
    case FieldType::Boolean:
        return QVariant(value != 0);
    case FieldType::String:
        return QVariant(QString::number(value));
    default:
        return coerceToFieldType(QVariant(value), type);
    }
}

QVariant fromDouble(double value, FieldType type)
{
    switch (type) {
    case FieldType::Float:
    case FieldType::Unknown:
    case FieldType::Blob:
        return QVariant(value);
    case FieldType::Integer:
        return QVariant(qRound64(value));
    default:
        return coerceToFieldType(QVariant(value), type);
    }
}

QVariant fromText(QString text, FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Unknown:
    case FieldType::Blob:
        return QVariant(std::move(text));
    default:
        return coerceToFieldType(QVariant(std::move(text)), type);
    }
}

// One value, as coerceToFieldType(protocol::fromCbor(item), type) gives it.
QVariant readValue(Scanner& scanner, FieldType type)
{
    const uchar* start = scanner.p;
    Scanner::Head h;
    if (scanner.head(&h)) {
        switch (h.major) {
        case Unsigned:
            if (h.arg <= kMaxInt64)
                return fromInteger(static_cast<qint64>(h.arg), type);
            break;
        case Negative:
            if (h.arg <= kMaxInt64)
                return fromInteger(-1 - static_cast<qint64>(h.arg), type);
            break;
        case Text: {
            // An empty text decodes as a null string, as Qt's decoder gives it.
            QString text =
                h.arg == 0 ? QString()
                           : QString::fromUtf8(reinterpret_cast<const char*>(scanner.p), static_cast<qsizetype>(h.arg));
            scanner.p += h.arg;
            return fromText(std::move(text), type);
        }
        case Simple:
            if (h.info == 20 || h.info == 21) {
                const bool value = h.info == 21;
                return type == FieldType::Boolean || type == FieldType::Unknown || type == FieldType::Blob
                           ? QVariant(value)
                           : coerceToFieldType(QVariant(value), type);
            }
            if (h.info == 22 || h.info == 23)
                return QVariant();
            if (h.info == 27)
                return fromDouble(std::bit_cast<double>(h.arg), type);
            break;
        default:
            break;
        }
    }
    // Byte strings, tags, containers, short floats, integers beyond 64 bits: Qt decodes them.
    scanner.p = start;
    scanner.skip();
    return generic(start, scanner.p, type);
}

} // namespace

WireRows::WireRows(QByteArray bytes, qsizetype begin, qsizetype end, qsizetype count, QList<qsizetype> offsets)
    : m_bytes(std::move(bytes))
    , m_begin(begin)
    , m_end(end)
    , m_count(count)
    , m_offsets(offsets.size() == count ? std::move(offsets) : QList<qsizetype>())
{
}

namespace {

// One row array, column i at columns[i].field as columns[i].type holds it (width < 0: every
// value as it travels, in order).
QVariantList readRow(Scanner& scanner, const QList<WireColumn>& columns, qsizetype width)
{
    const uchar* start = scanner.p;
    Scanner::Head h;
    if (!scanner.head(&h) || h.major != Array) {
        // A row that is not an array reads as a row of nulls.
        scanner.p = start;
        scanner.skip();
        return QVariantList(width < 0 ? 0 : width);
    }
    const auto count = static_cast<qsizetype>(h.arg);
    QVariantList values;
    if (width < 0) {
        values.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            values.append(readValue(scanner, FieldType::Unknown));
        return values;
    }
    values.resize(width);
    QVariant* const fields = values.data(); // detached once, not at each value
    for (qsizetype i = 0; i < count; ++i) {
        const WireColumn column = i < columns.size() ? columns.at(i) : WireColumn{};
        if (column.field >= 0 && column.field < width)
            fields[column.field] = readValue(scanner, column.type);
        else
            scanner.skip();
    }
    return values;
}

} // namespace

QList<QVariantList> WireRows::decode(const QList<WireColumn>& columns, qsizetype width) const
{
    QList<QVariantList> rows;
    if (m_count == 0)
        return rows;
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    Scanner scanner{base + m_begin, base + m_end};
    Scanner::Head h;
    scanner.head(&h); // the array's head; splitReply checked the whole array
    rows.reserve(m_count);
    for (qsizetype r = 0; r < m_count; ++r)
        rows.append(readRow(scanner, columns, width));
    return rows;
}

QList<qsizetype> WireRows::rowOffsets() const
{
    if (!m_offsets.isEmpty())
        return m_offsets;
    QList<qsizetype> offsets;
    if (m_count == 0)
        return offsets;
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    Scanner scanner{base + m_begin, base + m_end, false};
    Scanner::Head h;
    scanner.head(&h);
    offsets.reserve(m_count);
    for (qsizetype r = 0; r < m_count; ++r) {
        offsets.append(scanner.p - base);
        scanner.skip();
    }
    return offsets;
}

QVariantList WireRows::decodeRowAt(qsizetype offset, const QList<WireColumn>& columns, qsizetype width) const
{
    if (offset < m_begin || offset >= m_end)
        return QVariantList(width < 0 ? 0 : width);
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    Scanner scanner{base + offset, base + m_end};
    return readRow(scanner, columns, width);
}

namespace {

// The last of the first `count` columns that fills `field` (where two do, the later one
// stands, as in a decoded row), or -1.
qsizetype lastColumnOf(const QList<WireColumn>& columns, int field, quint64 count)
{
    qsizetype last = -1;
    const auto within = static_cast<qsizetype>(std::min<quint64>(count, static_cast<quint64>(columns.size())));
    for (qsizetype i = 0; i < within; ++i) {
        if (columns.at(i).field == field)
            last = i;
    }
    return last;
}

// readValue(scanner, type).toDouble() for the forms a number column travels in; the rest
// through readValue.
double readNumber(Scanner& scanner, FieldType type)
{
    const bool plain =
        type == FieldType::Float || type == FieldType::Integer || type == FieldType::Unknown || type == FieldType::Blob;
    const uchar* start = scanner.p;
    Scanner::Head h;
    if (plain && scanner.head(&h)) {
        if (h.major == Unsigned && h.arg <= kMaxInt64)
            return static_cast<double>(static_cast<qint64>(h.arg));
        if (h.major == Negative && h.arg <= kMaxInt64)
            return static_cast<double>(-1 - static_cast<qint64>(h.arg));
        if (h.major == Simple && (h.info == 22 || h.info == 23))
            return 0;
        if (h.major == Simple && h.info == 27 && type != FieldType::Integer)
            return std::bit_cast<double>(h.arg);
    }
    scanner.p = start;
    return readValue(scanner, type).toDouble();
}

// Steps the scanner from a row's start to the column that fills `field` last and reads it
// with `read`; `empty` for a row without that column.
template <typename Value, typename Read>
Value readField(Scanner scanner, const QList<WireColumn>& columns, int field, Value empty, Read read)
{
    Scanner::Head h;
    if (!scanner.head(&h) || h.major != Array)
        return empty;
    const qsizetype last = lastColumnOf(columns, field, h.arg);
    if (last < 0)
        return empty;
    for (qsizetype i = 0; i < last; ++i)
        scanner.skip();
    return read(scanner, columns.at(last).type);
}

} // namespace

QVariant WireRows::valueAt(qsizetype offset, const QList<WireColumn>& columns, int field) const
{
    if (offset < m_begin || offset >= m_end || field < 0)
        return QVariant();
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    // The columns passed over were checked when the reply arrived.
    return readField(Scanner{base + offset, base + m_end, false}, columns, field, QVariant(), readValue);
}

double WireRows::numberAt(qsizetype offset, const QList<WireColumn>& columns, int field) const
{
    if (offset < m_begin || offset >= m_end || field < 0)
        return 0;
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    return readField(Scanner{base + offset, base + m_end, false}, columns, field, 0.0, readNumber);
}

QList<QVariantList> WireRows::toList() const
{
    return decode({}, -1);
}

QVariantList WireRows::first() const
{
    // Only the first row is wanted: decode a copy that ends after it.
    if (m_count == 0)
        return QVariantList();
    return WireRows(m_bytes, m_begin, m_end, 1).toList().first();
}

WireRows WireRows::withoutRowOffsets() const
{
    return WireRows(m_bytes, m_begin, m_end, m_count);
}

WireRows WireRows::mid(qsizetype from) const
{
    if (from <= 0)
        return *this;
    if (from >= m_count)
        return WireRows();
    const auto* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    Scanner scanner{base + m_begin, base + m_end};
    Scanner::Head h;
    scanner.head(&h);
    for (qsizetype r = 0; r < from; ++r)
        scanner.skip();
    // A new array head for the rows that are left, then those rows as they came.
    QByteArray bytes;
    QCborStreamWriter(&bytes).startArray(static_cast<quint64>(m_count - from));
    const qsizetype rest = (base + m_end) - scanner.p;
    bytes.append(reinterpret_cast<const char*>(scanner.p), rest);
    return WireRows(bytes, 0, bytes.size(), m_count - from);
}

namespace {

// Where result.rows (an array the scanner reads) and result.fields (an array) lie in a reply.
struct ResultItems {
    qsizetype rowsBegin = -1;
    qsizetype rowsEnd = -1;
    qsizetype rowCount = 0;
    QList<qsizetype> rowOffsets;
    qsizetype fieldsBegin = -1;
    qsizetype fieldsEnd = -1;
};

bool locateRows(const QByteArray& body, ResultItems* items)
{
    const auto* base = reinterpret_cast<const uchar*>(body.constData());
    Scanner scanner{base, base + body.size()};
    Scanner::Head h;
    if (!scanner.head(&h) || h.major != Map)
        return false;
    for (quint64 i = 0; i < h.arg; ++i) {
        if (!scanner.textIs(QLatin1StringView("result"))) {
            if (!scanner.skip() || !scanner.skip())
                return false;
            continue;
        }
        Scanner::Head result;
        if (!scanner.head(&result) || result.major != Map)
            return false;
        for (quint64 j = 0; j < result.arg; ++j) {
            const bool rows = scanner.textIs(QLatin1StringView("rows"));
            const bool fields = !rows && scanner.textIs(QLatin1StringView("fields"));
            if (!rows && !fields) {
                if (!scanner.skip() || !scanner.skip())
                    return false;
                continue;
            }
            const uchar* start = scanner.p;
            Scanner::Head array;
            if (!scanner.head(&array) || array.major != Array || array.arg > kMaxInt64)
                return false;
            if (rows) {
                // Each row is checked where it begins, noting where that is: the dataset keeps
                // these, and the rows need no second pass to find them.
                if (array.arg > static_cast<quint64>(scanner.end - scanner.p))
                    return false; // every row takes a byte at least
                items->rowOffsets.reserve(static_cast<qsizetype>(array.arg));
                for (quint64 r = 0; r < array.arg; ++r) {
                    items->rowOffsets.append(scanner.p - base);
                    if (!scanner.skip(1))
                        return false;
                }
                items->rowsBegin = start - base;
                items->rowsEnd = scanner.p - base;
                items->rowCount = static_cast<qsizetype>(array.arg);
            } else {
                scanner.p = start;
                if (!scanner.skip())
                    return false;
                items->fieldsBegin = start - base;
                items->fieldsEnd = scanner.p - base;
            }
        }
        return items->rowsBegin >= 0;
    }
    return false;
}

// Field lists decoded before, by their bytes: the server sends the same bytes for the same
// statement, and decoding a wide list costs more than the rows of a first packet. Per thread,
// as connections are; bounded, and cleared whole when full.
class DecodedFieldLists {
public:
    static constexpr qsizetype MaxBytes = 256 * 1024;

    const QCborArray* find(QByteArrayView bytes) const
    {
        const auto found = m_lists.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        return found == m_lists.constEnd() ? nullptr : &found.value();
    }
    void keep(QByteArrayView bytes, const QCborArray& fields)
    {
        if (bytes.size() > MaxBytes / 4)
            return;
        if (m_bytes + bytes.size() > MaxBytes) {
            m_lists.clear();
            m_bytes = 0;
        }
        m_lists.insert(bytes.toByteArray(), fields);
        m_bytes += bytes.size();
    }

private:
    QHash<QByteArray, QCborArray> m_lists;
    qsizetype m_bytes = 0;
};

DecodedFieldLists& decodedFieldLists()
{
    thread_local DecodedFieldLists lists;
    return lists;
}

} // namespace

bool splitReply(const QByteArray& body, QCborMap* reply, WireRows* rows, QString* problem)
{
    namespace key = protocol::key;
    ResultItems items;
    QCborValue value;
    if (locateRows(body, &items)) {
        // The rest of the frame with an empty array in the rows' place, and in the fields' place
        // when the same list was decoded before.
        const QByteArrayView fieldBytes =
            items.fieldsBegin >= 0 ? QByteArrayView(body).sliced(items.fieldsBegin, items.fieldsEnd - items.fieldsBegin)
                                   : QByteArrayView();
        const QCborArray* knownFields = fieldBytes.isEmpty() ? nullptr : decodedFieldLists().find(fieldBytes);
        QByteArray rest;
        rest.reserve(body.size() + 2);
        qsizetype at = 0;
        const auto leaveOut = [&](qsizetype begin, qsizetype end) {
            rest.append(body.constData() + at, begin - at).append('\x80');
            at = end;
        };
        const bool fieldsFirst = items.fieldsBegin < items.rowsBegin;
        if (knownFields && fieldsFirst)
            leaveOut(items.fieldsBegin, items.fieldsEnd);
        leaveOut(items.rowsBegin, items.rowsEnd);
        if (knownFields && !fieldsFirst)
            leaveOut(items.fieldsBegin, items.fieldsEnd);
        rest.append(body.constData() + at, body.size() - at);
        if (!protocol::decodeFrameBody(rest, &value, problem))
            return false;
        *rows = WireRows(body, items.rowsBegin, items.rowsEnd, items.rowCount, std::move(items.rowOffsets));
        *reply = value.toMap();
        if (knownFields) {
            QCborMap result = reply->value(key::Result).toMap();
            result.insert(key::Fields, *knownFields);
            reply->insert(key::Result, result);
        } else if (!fieldBytes.isEmpty()) {
            decodedFieldLists().keep(fieldBytes, reply->value(key::Result).toMap().value(key::Fields).toArray());
        }
        return true;
    }
    // Any other form: decoded whole, its rows written out again in the form the scanner reads.
    if (!protocol::decodeFrameBody(body, &value, problem))
        return false;
    *reply = value.toMap();
    QCborMap result = reply->value(key::Result).toMap();
    const QCborArray found = result.value(key::Rows).toArray();
    *rows = WireRows();
    if (!found.isEmpty()) {
        const QByteArray bytes = QCborValue(found).toCbor();
        *rows = WireRows(bytes, 0, bytes.size(), found.size());
        result.insert(key::Rows, QCborArray());
        reply->insert(key::Result, result);
    }
    return true;
}

} // namespace lumo::client
