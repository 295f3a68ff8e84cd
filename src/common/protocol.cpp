/*
 * Turns protocol maps into program values and back. decodeRequest checks and unpacks an incoming
 * request map. encodeRequest, okReply and errorReply build the maps a frame carries, all keyed by
 * the names in key. toCbor and fromCbor map QVariant values onto the few CBOR kinds the protocol
 * uses, and the array helpers apply them element by element. Nothing here keeps state between
 * calls.
 */
#include "common/protocol.h"

#include <QCborArray>
#include <QDate>
#include <QDateTime>

namespace lumo::protocol {

bool decodeRequest(const QCborValue& frame, Request* request, QString* problem)
{
    if (!frame.isMap()) {
        *problem = QStringLiteral("request is not a map");
        return false;
    }
    const QCborMap map = frame.toMap();
    const QCborValue id = map.value(key::Id);
    const QCborValue op = map.value(key::Op);
    // The id is checked before the op, so a map lacking both reports the missing id.
    if (!id.isInteger()) {
        *problem = QStringLiteral("request without an integer id");
        return false;
    }
    if (!op.isString()) {
        *problem = QStringLiteral("request without an op name");
        return false;
    }
    request->id = id.toInteger();
    request->op = op.toString();
    const QCborValue args = map.value(key::Args);
    // A missing args, or one that is not a map, becomes an empty map, so each op reads an absent
    // argument the same way in both cases.
    request->args = args.isMap() ? args.toMap() : QCborMap();
    return true;
}

QCborMap encodeRequest(qint64 id, const QString& op, const QCborMap& args)
{
    QCborMap map;
    map.insert(key::Id, id);
    map.insert(key::Op, op);
    map.insert(key::Args, args);
    return map;
}

QCborMap okReply(qint64 id, const QCborMap& result)
{
    QCborMap map;
    map.insert(key::Id, id);
    map.insert(key::Ok, true);
    map.insert(key::Result, result);
    return map;
}

QCborMap errorReply(qint64 id, const QString& code, const QString& message)
{
    QCborMap error;
    error.insert(key::Code, code);
    error.insert(key::Message, message);
    QCborMap map;
    map.insert(key::Id, id);
    map.insert(key::Ok, false);
    map.insert(key::Error, error);
    return map;
}

QCborValue toCbor(const QVariant& value)
{
    // Invalid and null variants are handled before the type switch, so a null QDate becomes CBOR
    // null rather than an empty string.
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QCborValue(value.toLongLong());
    case QMetaType::ULongLong:
        return QCborValue(static_cast<qint64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    case QMetaType::QDate:
        // The date is sent as ISO text of the form yyyy-MM-dd. fromCbor gives it back as a
        // QString, not a QDate.
        return QCborValue(value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        // The time carries no zone and no milliseconds; 14:05:09.250 is sent as 14:05:09.
        return QCborValue(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        // Any other type, strings included, travels as its toString text.
        return QCborValue(value.toString());
    }
}

QVariant fromCbor(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        return QVariant(value.toInteger());
    case QCborValue::Double:
        return QVariant(value.toDouble());
    case QCborValue::String:
        return QVariant(value.toString());
    case QCborValue::ByteArray:
        return QVariant(value.toByteArray());
    case QCborValue::True:
        return QVariant(true);
    case QCborValue::False:
        return QVariant(false);
    default:
        // Null, undefined, arrays, maps, tags and other simple values all come back as an invalid
        // QVariant.
        return QVariant();
    }
}

QCborArray toCborArray(const QVariantList& values)
{
    QCborArray array;
    for (const QVariant& v : values)
        array.append(toCbor(v));
    return array;
}

QVariantList fromCborArray(const QCborArray& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QCborValue& v : values)
        list.append(fromCbor(v));
    return list;
}

} // namespace lumo::protocol
