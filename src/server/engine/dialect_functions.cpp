#include "server/engine/dialect_functions.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>

namespace lumo::server::engine {

double valOf(const QString& text)
{
    // Reads the leading number of a text the way the old dialect's val() did: blanks are
    // skipped anywhere, reading stops at the first character that cannot continue a number.
    QString digits;
    bool seenDigit = false, seenPoint = false, seenExponent = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            seenDigit = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) &&
                   (digits.isEmpty() || digits.endsWith(QLatin1Char('E')))) {
            digits += c;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExponent) {
            digits += QLatin1Char('E');
            seenExponent = true;
        } else {
            break;
        }
    }
    while (!digits.isEmpty() && !digits.back().isDigit() && digits.back() != QLatin1Char('.'))
        digits.chop(1);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

namespace {

QDateTime parseDateTime(const QString& text)
{
    QDateTime when = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!when.isValid()) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            when = QDateTime(date, QTime(0, 0));
    }
    return when;
}

QString formatDate(const QDateTime& when, const QString& pattern)
{
    // Date tokens: yyyy, yy, mm (month, or minutes after h), dd, hh, nn, ss.
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        auto take = [&](const char* token) {
            const auto length = static_cast<qsizetype>(qstrlen(token));
            if (pattern.mid(i, length).compare(QLatin1String(token), Qt::CaseInsensitive) == 0) {
                i += length;
                return true;
            }
            return false;
        };
        if (take("yyyy")) {
            out += QString::number(when.date().year()).rightJustified(4, QLatin1Char('0'));
        } else if (take("yy")) {
            out += QString::number(when.date().year() % 100).rightJustified(2, QLatin1Char('0'));
        } else if (take("mm")) {
            out += QString::number(afterHour ? when.time().minute() : when.date().month())
                       .rightJustified(2, QLatin1Char('0'));
        } else if (take("dd")) {
            out += QString::number(when.date().day()).rightJustified(2, QLatin1Char('0'));
        } else if (take("hh")) {
            out += QString::number(when.time().hour()).rightJustified(2, QLatin1Char('0'));
            afterHour = true;
        } else if (take("nn")) {
            out += QString::number(when.time().minute()).rightJustified(2, QLatin1Char('0'));
        } else if (take("ss")) {
            out += QString::number(when.time().second()).rightJustified(2, QLatin1Char('0'));
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace

namespace {

// "0", "0.0", "0.00" ...: the number of decimals, or -1 for any other pattern.
int decimalsOf(const QString& pattern)
{
    if (pattern.isEmpty() || pattern.at(0) != QLatin1Char('0'))
        return -1;
    if (pattern.size() == 1)
        return 0;
    if (pattern.at(1) != QLatin1Char('.') || pattern.size() == 2)
        return -1;
    for (qsizetype i = 2; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('0'))
            return -1;
    }
    return static_cast<int>(pattern.size() - 2);
}

// Stored dates are ISO text, so the common date pattern is the text's first ten characters.
bool isIsoDateText(const QString& text)
{
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!text.at(i).isDigit())
            return false;
    }
    return text.size() == 10 || text.at(10) == QLatin1Char(' ') || text.at(10) == QLatin1Char('T');
}

} // namespace

QVariant formatValue(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int decimals = decimalsOf(pattern);
    if (decimals >= 0) {
        const double v = value.typeId() == QMetaType::QString ? valOf(value.toString()) : value.toDouble();
        // Half away from zero, as money is rounded on a receipt; the tiny nudge absorbs binary
        // representation error (2.675 is stored as 2.67499...).
        const double scale = std::pow(10.0, decimals);
        const double scaled = v * scale;
        const double rounded = std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7)) / scale;
        return QString::number(rounded, 'f', decimals);
    }
    const QString text = value.toString();
    if (pattern.compare(QLatin1String("yyyy-mm-dd"), Qt::CaseInsensitive) == 0 && isIsoDateText(text))
        return text.left(10);
    const QDateTime when = parseDateTime(text);
    if (when.isValid() && (pattern.contains(QLatin1Char('y'), Qt::CaseInsensitive) ||
                           pattern.contains(QLatin1Char('h'), Qt::CaseInsensitive)))
        return formatDate(when, pattern);
    return text;
}

namespace {

QVariant argument(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString());
    }
}

void switchFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc % 2 != 0) {
        sqlite3_result_error(context, "switch() needs pairs of condition and value", -1);
        return;
    }
    for (int i = 0; i < argc; i += 2) {
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL && sqlite3_value_double(argv[i]) != 0.0) {
            sqlite3_result_value(context, argv[i + 1]);
            return;
        }
    }
    sqlite3_result_null(context);
}

void valFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, argv[0]);
        return;
    default:
        sqlite3_result_double(context,
                              valOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))));
    }
}

void formatFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const QVariant result = formatValue(argument(argv[0]), argument(argv[1]).toString());
    if (result.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = result.toString().toUtf8();
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerDialectFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "switch", -1, flags, nullptr, switchFunction, nullptr, nullptr);
    sqlite3_create_function(db, "val", 1, flags, nullptr, valFunction, nullptr, nullptr);
    sqlite3_create_function(db, "format", 2, flags, nullptr, formatFunction, nullptr, nullptr);
}

} // namespace lumo::server::engine
