#include "server/providers/result_set.h"

#include "common/frame.h"
#include "common/protocol.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <bit>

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

void appendInteger(QByteArray* out, qint64 value)
{
    if (value >= 0)
        protocol::appendCborHead(out, 0, static_cast<quint64>(value));
    else
        protocol::appendCborHead(out, 1, static_cast<quint64>(-1 - value));
}

void appendDouble(QByteArray* out, double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    out->append(char(0xfb));
    for (int i = 7; i >= 0; --i)
        out->append(char((bits >> (8 * i)) & 0xff));
}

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
    protocol::appendCborHead(out, kArray, static_cast<quint64>(count));
    for (int i = 0; i < count; ++i) {
        qint64 size = 0;
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            appendInteger(out, sqlite3_column_int64(stmt, i));
            break;
        case SQLITE_FLOAT:
            appendDouble(out, sqlite3_column_double(stmt, i));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            size = sqlite3_column_bytes(stmt, i);
            // Stored text goes out as it is when it is UTF-8, as it nearly always is; otherwise it
            // is mended the way a conversion to QString mends it.
            if (QByteArrayView(text, size).isValidUtf8()) {
                protocol::appendCborHead(out, kText, static_cast<quint64>(size));
                out->append(text, size);
            } else {
                const QByteArray mended = QString::fromUtf8(text, size).toUtf8();
                protocol::appendCborHead(out, kText, static_cast<quint64>(mended.size()));
                out->append(mended);
            }
            break;
        }
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, i);
            size = sqlite3_column_bytes(stmt, i);
            protocol::appendCborHead(out, kBytes, static_cast<quint64>(size));
            out->append(static_cast<const char*>(blob), size);
            break;
        }
        default:
            out->append(char(0xf6)); // null
        }
        if (bytes)
            *bytes += kValueHead + size;
    }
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
