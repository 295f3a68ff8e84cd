#include "server/providers/result_set.h"

#include "common/frame.h"
#include "common/protocol.h"
#include "common/utf8.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <bit>
#include <cstring>
#include <vector>

#include <sqlite3.h>

namespace lumo::server::providers {

namespace fieldtype = protocol::fieldtype;
namespace fieldkey = protocol::fieldkey;

QString fieldTypeOf(const QString& declType, int* size)
{
    if (size)
        *size = 0;
    const QString type = declType.trimmed().toUpper();
    if (type.isEmpty())
        return fieldtype::Null;
    if (type.startsWith(QLatin1String("BOOL")))
        return fieldtype::Boolean;
    if (type.startsWith(QLatin1String("DATE")) || type.startsWith(QLatin1String("TIME")))
        return fieldtype::DateTime;
    if (type.contains(QLatin1String("INT")))
        return fieldtype::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("CLOB"))) {
        static const QRegularExpression length(QStringLiteral("\\((\\d+)\\)"));
        const QRegularExpressionMatch match = length.match(type);
        if (size && match.hasMatch())
            *size = match.captured(1).toInt();
        return fieldtype::Text;
    }
    if (type.contains(QLatin1String("BLOB")))
        return fieldtype::Blob;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUM")) ||
        type.contains(QLatin1String("DEC")) || type.contains(QLatin1String("MONEY")) ||
        type.contains(QLatin1String("CURRENCY")))
        return fieldtype::Real;
    return fieldtype::Text;
}

namespace {

QString typeOfValue(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        return fieldtype::Integer;
    case QCborValue::Double:
        return fieldtype::Real;
    case QCborValue::String:
        return fieldtype::Text;
    case QCborValue::ByteArray:
        return fieldtype::Blob;
    case QCborValue::True:
    case QCborValue::False:
        return fieldtype::Boolean;
    default:
        return fieldtype::Null;
    }
}

} // namespace

QCborArray describeFields(const engine::Statement& statement, const QCborArray* firstRow)
{
    QCborArray fields;
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i) {
        const engine::ColumnInfo info = statement.columnInfo(i);
        int size = 0;
        QString type = fieldTypeOf(info.declType, &size);
        if (type == fieldtype::Null && firstRow && i < firstRow->size())
            type = typeOfValue(firstRow->at(i));
        QCborMap field;
        field.insert(fieldkey::Name, info.name);
        field.insert(fieldkey::Type, type);
        field.insert(fieldkey::Size, size);
        field.insert(fieldkey::Table, info.table);
        field.insert(fieldkey::Column, info.column);
        field.insert(fieldkey::Key, info.primaryKey);
        field.insert(fieldkey::Required, info.notNull && !info.autoIncrement);
        fields.append(field);
    }
    return fields;
}

namespace {

// A value of the type a column holds on the current row: all describeFields asks of a first row.
QCborValue standInFor(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return QCborValue(0);
    case SQLITE_FLOAT:
        return QCborValue(0.0);
    case SQLITE_TEXT:
        return QCborValue(QString());
    case SQLITE_BLOB:
        return QCborValue(QByteArray());
    default:
        return QCborValue(QCborValue::Null);
    }
}

} // namespace

QByteArray FieldListCache::encodedFields(const engine::Statement& statement, bool onRow)
{
    sqlite3_stmt* stmt = statement.handle();
    const int count = sqlite3_column_count(stmt);
    // Only columns without a declared type can take a type from the row.
    QByteArray key(sqlite3_db_filename(sqlite3_db_handle(stmt), "main"));
    key.append('\0').append(sqlite3_sql(stmt)).append('\0');
    for (int i = 0; i < count; ++i) {
        const char* declType = sqlite3_column_decltype(stmt, i);
        const bool untyped = !declType || QByteArrayView(declType).trimmed().isEmpty();
        const int type = onRow && untyped ? sqlite3_column_type(stmt, i) : 0;
        key.append(char('0' + type));
    }
    const auto found = m_lists.constFind(key);
    if (found != m_lists.constEnd())
        return found.value();

    QCborArray firstRow;
    if (onRow) {
        for (int i = 0; i < count; ++i)
            firstRow.append(standInFor(sqlite3_column_type(stmt, i)));
    }
    const QByteArray encoded = QCborValue(describeFields(statement, onRow ? &firstRow : nullptr)).toCbor();
    const qsizetype size = key.size() + encoded.size();
    if (size > MaxBytes / 4)
        return encoded;
    if (m_bytes + size > MaxBytes)
        clear();
    m_lists.insert(key, encoded);
    m_bytes += size;
    return encoded;
}

ReplyTooLarge::ReplyTooLarge()
    : std::runtime_error("查询结果过大，超过了一次传送的上限，请缩小查询范围或分批读取")
{
}

void ReplyBudget::charge(qint64 bytes)
{
    m_left -= bytes;
    if (m_left < 0)
        throw ReplyTooLarge();
}

QCborArray currentRow(const engine::Statement& statement, qint64* bytes)
{
    // A value's CBOR head is at most nine bytes; text and blobs add their length.
    constexpr qint64 kValueHead = 9;
    sqlite3_stmt* stmt = statement.handle();
    const int count = sqlite3_column_count(stmt);
    QCborArray row;
    for (int i = 0; i < count; ++i) {
        // Sizes only of text and blobs: asking a number's size turns it into text first.
        qint64 size = 0;
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            row.append(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
            break;
        case SQLITE_FLOAT:
            row.append(sqlite3_column_double(stmt, i));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            size = sqlite3_column_bytes(stmt, i);
            row.append(QString::fromUtf8(text, size));
            break;
        }
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, i);
            size = sqlite3_column_bytes(stmt, i);
            row.append(QByteArray(static_cast<const char*>(blob), size));
            break;
        }
        default:
            row.append(QCborValue(QCborValue::Null));
        }
        if (bytes)
            *bytes += kValueHead + size;
    }
    return row;
}

namespace {

// A CBOR head in its shortest form, written at `p`; returns the end.
char* writeHead(char* p, uchar major, quint64 value)
{
    const auto type = static_cast<uchar>(major << 5);
    if (value < 24) {
        *p++ = char(type | value);
        return p;
    }
    const int size = value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8;
    *p++ = char(type | (size == 1 ? 24 : size == 2 ? 25 : size == 4 ? 26 : 27));
    for (int i = size - 1; i >= 0; --i)
        *p++ = char((value >> (8 * i)) & 0xff);
    return p;
}

// One column of the current row as read before it is written. Read through its value: each
// sqlite3_column_* call takes and leaves the connection's lock and checks for a failed
// allocation, and a row of a wide table asks three or four of them per column.
struct ColumnValue {
    sqlite3_value* value = nullptr;
    int type = SQLITE_NULL;
    const char* data = nullptr; // text or blob
    qint64 size = 0;
};

} // namespace

void appendCurrentRow(const engine::Statement& statement, QByteArray* out, qint64* bytes)
{
    // As currentRow: a value's head and, for text and blobs, their length.
    constexpr qint64 kValueHead = 9;
    constexpr uchar kBytes = 2;
    constexpr uchar kText = 3;
    constexpr uchar kArray = 4;
    sqlite3_stmt* stmt = statement.handle();
    const int count = sqlite3_column_count(stmt);
    // First what each column holds and the room the row needs at most, then the row written in
    // one go: growing the array value by value costs more than the values.
    QVarLengthArray<ColumnValue, 64> values(count);
    std::vector<QByteArray> mended;
    qint64 room = kValueHead;
    for (int i = 0; i < count; ++i) {
        ColumnValue& value = values[i];
        value.value = sqlite3_column_value(stmt, i);
        value.type = sqlite3_value_type(value.value);
        qint64 size = 0;
        if (value.type == SQLITE_TEXT) {
            value.data = reinterpret_cast<const char*>(sqlite3_value_text(value.value));
            value.size = size = sqlite3_value_bytes(value.value);
            // Stored text goes out as it is when it is UTF-8, as it nearly always is; otherwise it
            // is mended the way a conversion to QString mends it.
            if (!protocol::isValidUtf8(value.data, size)) {
                mended.push_back(QString::fromUtf8(value.data, size).toUtf8());
                value.data = mended.back().constData();
                value.size = mended.back().size();
            }
        } else if (value.type == SQLITE_BLOB) {
            value.data = static_cast<const char*>(sqlite3_value_blob(value.value));
            value.size = size = sqlite3_value_bytes(value.value);
        }
        room += kValueHead + value.size;
        if (bytes)
            *bytes += kValueHead + size;
    }
    const qsizetype start = out->size();
    out->resize(start + room);
    char* const begin = out->data();
    char* p = writeHead(begin + start, kArray, static_cast<quint64>(count));
    for (int i = 0; i < count; ++i) {
        const ColumnValue& value = values[i];
        switch (value.type) {
        case SQLITE_INTEGER: {
            const qint64 integer = sqlite3_value_int64(value.value);
            p = integer >= 0 ? writeHead(p, 0, static_cast<quint64>(integer))
                             : writeHead(p, 1, static_cast<quint64>(-1 - integer));
            break;
        }
        case SQLITE_FLOAT: {
            const auto bits = std::bit_cast<quint64>(sqlite3_value_double(value.value));
            *p++ = char(0xfb);
            for (int b = 7; b >= 0; --b)
                *p++ = char((bits >> (8 * b)) & 0xff);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            p = writeHead(p, value.type == SQLITE_TEXT ? kText : kBytes, static_cast<quint64>(value.size));
            if (value.size > 0)
                std::memcpy(p, value.data, static_cast<std::size_t>(value.size));
            p += value.size;
            break;
        default:
            *p++ = char(0xf6); // null
        }
    }
    out->resize(p - begin);
}

bool readRows(engine::Statement& statement, qint64 count, QCborArray* rows, ReplyBudget* budget)
{
    for (qint64 n = 0; count < 0 || n < count; ++n) {
        if (!statement.step())
            return true;
        qint64 bytes = 0;
        rows->append(currentRow(statement, &bytes));
        if (budget)
            budget->charge(bytes);
    }
    return false;
}

} // namespace lumo::server::providers
