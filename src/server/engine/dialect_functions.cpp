#include "server/engine/dialect_functions.h"

#include <QDateTime>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string>

namespace lumo::server::engine {

namespace {

// The leading number of a text as the old dialect's val() read it, its characters collected in
// `digits`: blanks are skipped anywhere, reading stops at the first character that cannot
// continue a number. `Char` is a UTF-16 unit, or a byte of UTF-8 text: a byte past ASCII belongs
// to a character only a QChar can judge (a blank or not), so bytes give up there (false).
template <typename Char> bool leadingNumber(const Char* text, qsizetype size, std::string* digits)
{
    bool seenDigit = false, seenPoint = false, seenExponent = false;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        if (c >= 0x80) {
            if constexpr (sizeof(Char) == 1)
                return false;
            if (QChar(c).isSpace())
                continue;
            break;
        }
        if (c == u' ' || (c >= u'\t' && c <= u'\r'))
            continue;
        if (c >= u'0' && c <= u'9') {
            digits->push_back(char(c));
            seenDigit = true;
        } else if ((c == u'-' || c == u'+') && (digits->empty() || digits->back() == 'E')) {
            digits->push_back(char(c));
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            digits->push_back('.');
            seenPoint = true;
        } else if ((c == u'e' || c == u'E') && seenDigit && !seenExponent) {
            digits->push_back('E');
            seenExponent = true;
        } else {
            break;
        }
    }
    while (!digits->empty() && !(digits->back() >= '0' && digits->back() <= '9') && digits->back() != '.')
        digits->pop_back();
    return true;
}

double numberOf(const std::string& digits)
{
    bool ok = false;
    const double value = QByteArrayView(digits.data(), qsizetype(digits.size())).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

double valOf(const QString& text)
{
    std::string digits;
    leadingNumber(text.utf16(), text.size(), &digits);
    return numberOf(digits);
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

// Half away from zero, as money is rounded on a receipt; the tiny nudge absorbs binary
// representation error (2.675 is stored as 2.67499...).
double roundedForMoney(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    return std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7)) / scale;
}

// `v` rounded for money, written with `decimals` decimals as QString::number(.., 'f', ..)
// writes it; its length, or -1 when it does not fit.
int fixedText(double v, int decimals, char* out, std::size_t room)
{
    double rounded = roundedForMoney(v, decimals);
    if (!std::isfinite(rounded))
        return -1;
    if (rounded == 0)
        rounded = 0; // as QString::number, no sign on a zero

    const auto [end, error] = std::to_chars(out, out + room, rounded, std::chars_format::fixed, decimals);
    return error == std::errc() ? static_cast<int>(end - out) : -1;
}

// "0", "0.0", "0.00" ...: the number of decimals, or -1 for any other pattern. Text is a
// QString or a view of stored bytes; only ASCII decides.
template <typename Text> int decimalsOf(const Text& pattern)
{
    const auto at = [&pattern](qsizetype i) { return QChar(pattern.at(i)); };
    if (pattern.isEmpty() || at(0) != u'0')
        return -1;
    if (pattern.size() == 1)
        return 0;
    if (at(1) != u'.' || pattern.size() == 2)
        return -1;
    for (qsizetype i = 2; i < pattern.size(); ++i) {
        if (at(i) != u'0')
            return -1;
    }
    return static_cast<int>(pattern.size() - 2);
}

// Stored dates are ISO text, so the common date pattern is the text's first ten characters.
template <typename Text> bool isIsoDateText(const Text& text)
{
    const auto at = [&text](qsizetype i) { return QChar(text.at(i)); };
    if (text.size() < 10 || at(4) != u'-' || at(7) != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!at(i).isDigit())
            return false;
    }
    return text.size() == 10 || at(10) == u' ' || at(10) == u'T';
}

} // namespace

QVariant formatValue(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int decimals = decimalsOf(pattern);
    if (decimals >= 0) {
        const double v = value.typeId() == QMetaType::QString ? valOf(value.toString()) : value.toDouble();
        return QString::number(roundedForMoney(v, decimals), 'f', decimals);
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
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int size = sqlite3_value_bytes(argv[0]);
        // Read in place when the text is ASCII, as nearly all numbers kept as text are.
        std::string digits;
        const bool ascii = leadingNumber(reinterpret_cast<const uchar*>(text), size, &digits);
        sqlite3_result_double(context, ascii ? numberOf(digits) : valOf(QString::fromUtf8(text, size)));
    }
    }
}

// The common forms read and written without going through QVariant: a number to "0.00", and
// stored ISO date text to "yyyy-mm-dd". Returns false for anything else.
bool formatQuickly(sqlite3_context* context, sqlite3_value* value, sqlite3_value* patternValue)
{
    if (sqlite3_value_type(patternValue) != SQLITE_TEXT)
        return false;
    const auto* patternText = reinterpret_cast<const char*>(sqlite3_value_text(patternValue));
    const QLatin1StringView pattern(patternText, sqlite3_value_bytes(patternValue));
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const int decimals = decimalsOf(pattern);
        if (decimals < 0 || decimals > 30)
            return false;
        char text[400];
        const int size = fixedText(sqlite3_value_double(value), decimals, text, sizeof text);
        if (size < 0)
            return false;
        sqlite3_result_text(context, text, size, SQLITE_TRANSIENT);
        return true;
    }
    if (type == SQLITE_TEXT && pattern.compare(QLatin1StringView("yyyy-mm-dd"), Qt::CaseInsensitive) == 0) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        if (!isIsoDateText(QLatin1StringView(text, size)))
            return false;
        sqlite3_result_text(context, text, 10, SQLITE_TRANSIENT);
        return true;
    }
    return false;
}

void formatFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (formatQuickly(context, argv[0], argv[1]))
        return;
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
