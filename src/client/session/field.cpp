/*
 * Converts values between the server's wire form, the type a FieldDef declares and the text a
 * window shows, and gives Field its typed getters and setters. Incoming values pass through
 * coerceToFieldType. Dates leave through toWireValue and dateTimeText, and come back through
 * parseDateTime, which tries the exact server layout before slower format parsing. Field stores no
 * value of its own: each getter reads from its ClientDataSet by index, and each setter hands the
 * raw value to the dataset's setValueAt.
 */
#include "client/session/field.h"

#include "client/session/client_dataset.h"
#include "client/session/dataset_error.h"
#include "client/session/number_format.h"
#include "common/protocol.h"

namespace lumo::client {

Qt::Alignment FieldDef::effectiveAlignment() const
{
    // An empty alignment means none was set. Numeric fields then align right and all others left,
    // and both are vertically centred.
    if (alignment != Qt::Alignment())
        return alignment;
    return (isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

FieldType fieldTypeFromWire(const QString& wireType)
{
    namespace t = protocol::fieldtype;
    // Any wire name that matches none of the protocol constants gives Unknown, and
    // coerceToFieldType passes Unknown values through unchanged.
    if (wireType == t::Integer)
        return FieldType::Integer;
    if (wireType == t::Real)
        return FieldType::Float;
    if (wireType == t::Text)
        return FieldType::String;
    if (wireType == t::Boolean)
        return FieldType::Boolean;
    if (wireType == t::DateTime)
        return FieldType::DateTime;
    if (wireType == t::Blob)
        return FieldType::Blob;
    return FieldType::Unknown;
}

namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" exactly, as the server writes dates: read by hand,
// since every date of every fetched row comes this way and format parsing is slow.
QDateTime parseIsoDateTime(QStringView s)
{
    // Only lengths 10 and 19 can be the two exact layouts. Anything else gives an invalid
    // QDateTime, so parseDateTime goes on to format parsing.
    if (s.size() != 10 && s.size() != 19)
        return QDateTime();
    // Reads a fixed run of decimal digits, so "07" gives 7. Any non-digit makes the result -1,
    // which the checks below reject.
    const auto number = [&s](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (s[4] != u'-' || s[7] != u'-')
        return QDateTime();
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    // Qt accepts year -1 as a valid date, so a non-digit in the year has to be rejected here. A -1
    // month or day already makes the date invalid.
    if (!date.isValid() || number(0, 4) < 0)
        return QDateTime();
    // Date-only text is read as midnight. This matches dateTimeText, which writes midnight values
    // without a time.
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0));
    if (s[10] != u' ' || s[13] != u':' || s[16] != u':')
        return QDateTime();
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // A non-digit in any time part is rejected here. QTime then rejects out-of-range parts such as
    // hour 24 or minute 60.
    if (hour < 0 || minute < 0 || second < 0)
        return QDateTime();
    const QTime time(hour, minute, second);
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

QDateTime parseDateTime(const QString& text)
{
    const QString s = text.trimmed();
    if (const QDateTime exact = parseIsoDateTime(s); exact.isValid())
        return exact;
    // The fallbacks run in order: with seconds, without seconds, Qt's ISO form (which allows a 'T'
    // separator), and last the first ten characters as a date at midnight, which drops any time
    // part that could not be read. If every step fails, the result is an invalid QDateTime.
    QDateTime value = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!value.isValid())
        value = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!value.isValid())
        value = QDateTime::fromString(s, Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    return value;
}

bool isBlank(const QVariant& value)
{
    // Invalid, null and whitespace-only text all count as blank, so a cleared edit box becomes
    // null for non-text types.
    return !value.isValid() || value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

} // namespace

QVariant coerceToFieldType(const QVariant& value, FieldType type)
{
    // Null in gives null out for every type, before any conversion.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    // Text fields keep whitespace-only text as it is. Date values become the same text that
    // dateTimeText sends to the server.
    case FieldType::String:
        if (value.typeId() == QMetaType::QDateTime)
            return dateTimeText(value.toDateTime());
        return value.toString();
    case FieldType::Unknown:
    case FieldType::Blob:
        return value;
    default:
        break;
    }
    if (isBlank(value))
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            text.remove(QLatin1Char(','));
            return QVariant(qRound64(text.toDouble()));
        }
        // Doubles are rounded rather than truncated, so 2.5 gives 3 and 2.4 gives 2.
        return QVariant(value.typeId() == QMetaType::Double ? qRound64(value.toDouble()) : value.toLongLong());
    case FieldType::Float:
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            text.remove(QLatin1Char(','));
            return QVariant(text.toDouble());
        }
        return QVariant(value.toDouble());
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            // "true" in any case is true, and so is any text whose number is non-zero. Text such
            // as "yes" reads as 0 and is false.
            return QVariant(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (text.toDouble() != 0.0));
        }
        return QVariant(value.toBool());
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        // Any other type is read as text through parseDateTime.
        return QVariant(parseDateTime(value.toString()));
    default:
        return value;
    }
}

QString dateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    // A value at exactly 00:00:00 goes out as date only, and parseIsoDateTime reads it back as
    // midnight, so the value survives the round trip.
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant toWireValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime());
    return value;
}

QString plainText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        // Uses 15 significant digits, so 0.1 + 0.2 shows as 0.3 and not as its binary rounding
        // noise.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    default:
        return value.toString();
    }
}

QString formatFieldValue(const FieldDef& def, const QVariant& value, bool displayText)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // displayText chooses between the display and edit pattern. Numeric fields use the number
    // formatter and date fields use a Qt date pattern. An empty pattern, or any other type, falls
    // back to plainText.
    const QString pattern = displayText ? def.displayFormat : def.editFormat;
    if (def.isNumeric() && !pattern.isEmpty())
        return formatNumber(value.toDouble(), pattern);
    if (def.type == FieldType::DateTime && !pattern.isEmpty())
        return value.toDateTime().toString(pattern);
    return plainText(value);
}

FieldDef& Field::def() const
{
    // Returns a reference into the dataset's definitions, so edits made through it change the
    // dataset's field itself.
    return m_dataSet->FieldDefAt(m_index);
}

QVariant Field::Value() const
{
    return m_dataSet->valueAt(m_index);
}

bool Field::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString Field::AsString() const
{
    return plainText(Value());
}

qint64 Field::AsInteger() const
{
    const QVariant v = coerceToFieldType(Value(), FieldType::Integer);
    // Null and blank values read as 0, so AsInteger cannot tell null from zero; IsNull can.
    return v.isNull() ? 0 : v.toLongLong();
}

double Field::AsFloat() const
{
    const QVariant v = coerceToFieldType(Value(), FieldType::Float);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Field::AsBoolean() const
{
    const QVariant v = coerceToFieldType(Value(), FieldType::Boolean);
    // Null reads as false.
    return !v.isNull() && v.toBool();
}

QDateTime Field::AsDateTime() const
{
    // A null value gives an invalid QDateTime.
    return coerceToFieldType(Value(), FieldType::DateTime).toDateTime();
}

QVariant Field::OldValue() const
{
    return m_dataSet->oldValueAt(m_index);
}

QString Field::DisplayText() const
{
    // DisplayText and Text share the dataset's fieldText and differ only in the display flag.
    return m_dataSet->fieldText(m_index, Value(), true);
}

QString Field::Text() const
{
    return m_dataSet->fieldText(m_index, Value(), false);
}

void Field::SetValue(const QVariant& value) const
{
    m_dataSet->setValueAt(m_index, value);
}

void Field::SetAsString(const QString& value) const
{
    // Every typed setter passes its value to SetValue as it is, so converting it to the field's
    // type is left to the dataset.
    SetValue(value);
}

void Field::SetAsInteger(qint64 value) const
{
    SetValue(value);
}

void Field::SetAsFloat(double value) const
{
    SetValue(value);
}

void Field::SetAsBoolean(bool value) const
{
    SetValue(value);
}

void Field::SetAsDateTime(const QDateTime& value) const
{
    SetValue(value);
}

} // namespace lumo::client
