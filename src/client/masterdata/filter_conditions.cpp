/*
 * Parses, stores and evaluates filter conditions for a ClientDataSet. A condition is saved as a
 * line "orLink;field;op;value;" and read back by parseFilterLine. FilterStore keeps such lines per
 * dataset key in one process-wide hash. applyFilterConditions installs acceptsRow as the dataset's
 * record filter. acceptsRow chains the conditions and tests each one with testFilterCondition,
 * which compares by the field's type: number, date, boolean or text.
 */
#include "client/masterdata/filter_conditions.h"

#include "client/session/client_dataset.h"

#include <QHash>

namespace lumo::client {

namespace {

// Accepts display text with thousands separators, such as "1,234.5". Empty or other text gives no
// value.
std::optional<double> readNumber(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A plain date sets dateOnly so the caller compares whole days. Otherwise three date-time patterns
// are tried in order: with seconds, without seconds, and with a T separator.
std::optional<QDateTime> readDateTime(const QString& text, bool* dateOnly)
{
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        *dateOnly = true;
        return QDateTime(date, QTime(0, 0));
    }
    *dateOnly = false;
    for (const char* pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime value = QDateTime::fromString(trimmed, QLatin1String(pattern));
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

// Recognises true/1/是 and false/0/否, ignoring case. Anything else gives no value, so the caller
// picks the default.
std::optional<bool> readBoolean(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QStringLiteral("是"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QStringLiteral("否"))
        return false;
    return std::nullopt;
}

int sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// The difference is the sign of field minus value, so OpGreater holds when the field is the
// larger.
bool compareResult(int op, int difference)
{
    switch (op) {
    case OpEqual:
        return difference == 0;
    case OpNotEqual:
        return difference != 0;
    case OpGreater:
        return difference > 0;
    case OpGreaterEqual:
        return difference >= 0;
    case OpLess:
        return difference < 0;
    case OpLessEqual:
        return difference <= 0;
    default:
        return false;
    }
}

QHash<QString, QStringList>& store()
{
    static QHash<QString, QStringList> lines;
    return lines;
}

} // namespace

// Writes the form parseFilterLine reads: 1 or 0 for the OR link, then the field, the operator
// number and the value, each followed by ";".
QString FilterCondition::line() const
{
    return QStringLiteral("%1;%2;%3;%4;").arg(orLink ? 1 : 0).arg(field).arg(op).arg(value);
}

std::optional<FilterCondition> parseFilterLine(const QString& line)
{
    // The value is the rest of the line, so a value may itself hold ";".
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(';'), first + 1);
    const qsizetype third = second < 0 ? -1 : line.indexOf(QLatin1Char(';'), second + 1);
    // A line with fewer than three separators, or without a closing ";", is rejected.
    if (third < 0 || !line.endsWith(QLatin1Char(';')))
        return std::nullopt;
    FilterCondition condition;
    // Only "1" marks an OR link. Any other text means AND.
    condition.orLink = line.left(first) == QLatin1String("1");
    condition.field = line.mid(first + 1, second - first - 1);
    bool ok = false;
    condition.op = line.mid(second + 1, third - second - 1).toInt(&ok);
    // A non-numeric or unknown operator rejects the line.
    if (!ok || condition.op < OpEqual || condition.op > OpNotContains)
        return std::nullopt;
    // The value runs from after the third ";" up to but not including the last character. A value
    // "a;b" written by line() therefore comes back whole.
    condition.value = line.mid(third + 1, line.size() - third - 2);
    return condition;
}

// Lines that fail to parse are skipped without notice.
QList<FilterCondition> parseFilterLines(const QStringList& lines)
{
    QList<FilterCondition> conditions;
    for (const QString& line : lines) {
        if (auto condition = parseFilterLine(line))
            conditions.append(*condition);
    }
    return conditions;
}

QString filterOperatorCaption(int op)
{
    static const char* const captions[] = {"等于", "不等于",     "大于", "大于或等于", "小于", "小于或等于",
                                           "始于", "并非起始于", "止于", "并非结束于", "包含", "不包含"};
    if (op < OpEqual || op > OpNotContains)
        return QString();
    return QString::fromUtf8(captions[op]);
}

// Numbers and dates get the first six operators, the comparisons, and booleans only the first two.
// Strings and unknown types get all twelve, including the starts, ends and contains tests. Blobs
// get none.
QList<int> filterOperatorsFor(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::DateTime:
        return {0, 1, 2, 3, 4, 5};
    case FieldType::Boolean:
        return {0, 1};
    case FieldType::String:
    case FieldType::Unknown:
        return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    case FieldType::Blob:
        return {};
    }
    return {};
}

// Integer fields need a whole number, Float fields a number (separators allowed), and DateTime
// fields one of the date formats. Blobs accept nothing, and every other type accepts any text.
bool filterValueValid(FieldType type, const QString& value)
{
    switch (type) {
    case FieldType::Integer: {
        bool ok = false;
        value.trimmed().toLongLong(&ok);
        return ok;
    }
    case FieldType::Float:
        return readNumber(value).has_value();
    case FieldType::DateTime: {
        bool dateOnly = false;
        return readDateTime(value, &dateOnly).has_value();
    }
    case FieldType::Blob:
        return false;
    default:
        return true;
    }
}

bool testFilterCondition(const Field& field, const FilterCondition& condition)
{
    const int op = condition.op;
    const FieldType type = field.DataType();
    // Operators from OpStartsWith on are case-sensitive text tests on AsString, whatever the field
    // type.
    if (op >= OpStartsWith) {
        const QString text = field.AsString();
        const QString& value = condition.value;
        switch (op) {
        case OpStartsWith:
            return text.startsWith(value);
        case OpNotStartsWith:
            return !text.startsWith(value);
        case OpEndsWith:
            return text.endsWith(value);
        case OpNotEndsWith:
            return !text.endsWith(value);
        case OpContains:
            return text.contains(value);
        case OpNotContains:
            return !text.contains(value);
        default:
            return false;
        }
    }
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float: {
        // Numbers compare as numbers; an empty field is 0 as the grid's sums count it.
        const auto value = readNumber(condition.value);
        if (!value)
            return false;
        // For example, a field of 12.5 against the value "1,000" gives sign(12.5 - 1000) = -1, so
        // OpLess holds.
        const double own = field.IsNull() ? 0.0 : field.AsFloat();
        return compareResult(op, sign(own - *value));
    }
    case FieldType::Boolean: {
        // Unreadable text counts as true. A null field equals neither value, so OpEqual fails on
        // it and every other operator succeeds.
        const bool truth = readBoolean(condition.value).value_or(true);
        const bool equal = !field.IsNull() && field.AsBoolean() == truth;
        return op == OpEqual ? equal : !equal;
    }
    case FieldType::DateTime: {
        bool dateOnly = false;
        const auto value = readDateTime(condition.value, &dateOnly);
        // With an unreadable value or a null field, only OpNotEqual can hold, and only when the
        // value parsed.
        if (!value || field.IsNull())
            return op == OpNotEqual && value.has_value();
        const QDateTime own = field.AsDateTime();
        // A date-only value compares calendar days, so any time on that day counts as equal.
        // Otherwise the comparison is in seconds.
        const qint64 difference = dateOnly ? value->date().daysTo(own.date()) : value->secsTo(own);
        return compareResult(op, sign(static_cast<double>(difference)));
    }
    default: {
        // Other types compare the trimmed display text with the value in locale order.
        const QString text = field.DisplayText().trimmed();
        return compareResult(op, sign(QString::localeAwareCompare(text, condition.value)));
    }
    }
}

// Conditions group from the right and stop early: A AND B OR C is read as A AND (B OR C), and A OR
// B AND C as A OR (B AND C). An OR after a true result returns true, and an AND after a false one
// returns false. A field that cannot be found fails its condition.
bool acceptsRow(ClientDataSet& dataSet, const QList<FilterCondition>& conditions)
{
    if (conditions.isEmpty())
        return true;
    auto test = [&dataSet](const FilterCondition& condition) {
        const Field field = dataSet.FindField(condition.field);
        return field.isValid() && testFilterCondition(field, condition);
    };
    bool accepted = test(conditions.first());
    for (qsizetype i = 1; i < conditions.size(); ++i) {
        const FilterCondition& condition = conditions.at(i);
        if (condition.orLink && accepted)
            return true;
        if (!condition.orLink && !accepted)
            return false;
        accepted = test(condition);
    }
    return accepted;
}

QString FilterStore::keyFor(const ClientDataSet& dataSet)
{
    // The key is the owner's object name and the dataset's, joined by ".". A dataset without a
    // parent gets a key starting with ".".
    const QObject* owner = dataSet.parent();
    return (owner ? owner->objectName() : QString()) + QLatin1Char('.') + dataSet.objectName();
}

QStringList FilterStore::lines(const QString& key)
{
    return store().value(key);
}

void FilterStore::setLines(const QString& key, const QStringList& lines)
{
    // An empty list removes the entry, and lines() then returns an empty list for that key.
    if (lines.isEmpty())
        store().remove(key);
    else
        store().insert(key, lines);
}

void FilterStore::clear()
{
    store().clear();
}

void applyFilterConditions(ClientDataSet& dataSet, const QList<FilterCondition>& conditions)
{
    // The conditions are for the whole list, not only the packets fetched so far.
    dataSet.FetchAll();
    // No conditions: the predicate is cleared and filtering is turned off.
    if (conditions.isEmpty()) {
        dataSet.Events().OnFilterRecord = nullptr;
        dataSet.SetFiltered(false);
        return;
    }
    // The predicate owns its conditions, so it outlives the dialog that built it.
    dataSet.Events().OnFilterRecord = [conditions](ClientDataSet& rows) { return acceptsRow(rows, conditions); };
    // Filtering is switched off and then on, so a dataset that was already filtered is evaluated
    // again with the new predicate.
    dataSet.SetFiltered(false);
    dataSet.SetFiltered(true);
}

} // namespace lumo::client
