/*
 * Builds one compact JSON object per journalled row, straight from SQLite's argument values, for
 * the journal triggers. journalRow splits the comma-separated column names and checks the argument
 * count against the change kind. It then writes the table, the key, and the old and new objects.
 * appendObject walks the names with a filter that decides which columns appear, appendValue
 * renders each value by its storage type, and same decides whether an update changed a column.
 */
#include "server/engine/journal_rows.h"

#include <QByteArrayView>
#include <QList>

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace lumo::server::engine {

namespace {

// Views the value as SQLite converts it to text; a value with no text, such as NULL, gives an
// empty view, which callers then treat as an empty string.
QByteArrayView textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QByteArrayView(text, sqlite3_value_bytes(value)) : QByteArrayView();
}

void appendString(QByteArray* out, QByteArrayView text)
{
    out->append('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out->append('\\');
            out->append(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out->append(escaped);
        } else {
            out->append(c);
        }
    }
    out->append('"');
}

void appendValue(QByteArray* out, sqlite3_value* value)
{
    // Integers and floats become JSON numbers and NULL becomes null. A blob becomes a string of
    // its hex digits, so bytes 01 AB give "x'01ab'". Text goes through appendString.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        out->append(QByteArray::number(sqlite3_value_int64(value)));
        return;
    case SQLITE_FLOAT: {
        // The shortest text that reads back as the same number.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_value_double(value)).ptr;
        out->append(digits, end - digits);
        return;
    }
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        appendString(out, QByteArray("x'" + bytes.toHex() + '\''));
        return;
    }
    case SQLITE_NULL:
        out->append("null");
        return;
    default:
        appendString(out, textOf(value));
        return;
    }
}

// NULL matches only NULL. An integer and a float compare as numbers, so 3 and 3.0 are the same.
// Otherwise the types must agree: blobs then compare by length and bytes, and text by content.
bool same(sqlite3_value* a, sqlite3_value* b)
{
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    const bool numbers = (ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT);
    if (numbers) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (ta != tb)
        return false;
    if (ta == SQLITE_BLOB) {
        const int size = sqlite3_value_bytes(a);
        return size == sqlite3_value_bytes(b) &&
               (size == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(size)) == 0);
    }
    return textOf(a) == textOf(b);
}

// {"name":value,...} of the columns `take` admits.
template <typename Take>
void appendObject(QByteArray* out, const QList<QByteArrayView>& names, sqlite3_value** values, Take&& take)
{
    out->append('{');
    bool first = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!take(i))
            continue;
        if (!first)
            out->append(',');
        first = false;
        appendString(out, names.at(i));
        out->append(':');
        appendValue(out, values[i]);
    }
    out->append('}');
}

} // namespace

QByteArray journalRow(int argc, sqlite3_value** argv)
{
    if (argc < 4)
        return {};
    const QByteArrayView table = textOf(argv[0]);
    const QByteArrayView kind = textOf(argv[1]);
    QList<QByteArrayView> names;
    const QByteArrayView list = textOf(argv[2]);
    // Letting start reach the end keeps a last empty piece: "id,name" gives id and name, while
    // "id,name," also gives a third, empty name.
    for (qsizetype start = 0; start <= list.size();) {
        qsizetype end = start;
        while (end < list.size() && list.at(end) != ',')
            ++end;
        names.append(list.sliced(start, end - start));
        start = end + 1;
    }
    const qsizetype keyCount = sqlite3_value_int(argv[3]);
    const qsizetype n = names.size();
    const bool update = kind == "update";
    // The counts must agree. With names "id,name" and keyCount 1, an insert or delete needs 6
    // arguments and an update 8; any other shape returns an empty result.
    if (keyCount < 1 || keyCount > n || argc != 4 + (update ? 2 * n : n))
        return {};
    sqlite3_value** first = argv + 4;
    sqlite3_value** second = update ? first + n : nullptr;
    sqlite3_value** current = update ? second : first; // the key as the row stands now

    QByteArray row;
    row.reserve(64 + 24 * n);
    row.append("{\"table\":");
    appendString(&row, table);
    row.append(",\"key\":");
    appendObject(&row, names.first(keyCount), current, [](qsizetype) { return true; });
    // An inserted or deleted row's values beside its key; the key is said once.
    const auto present = [keyCount](sqlite3_value** values) {
        return
            [values, keyCount](qsizetype i) { return i >= keyCount && sqlite3_value_type(values[i]) != SQLITE_NULL; };
    };
    row.append(",\"old\":");
    if (update) {
        // Key columns are compared like the rest, so a key whose value changed appears in both
        // objects. With names id,name,qty, old (1,'a',NULL) and new (1,'b',5) give old
        // {"name":"a"} and new {"name":"b","qty":5}.
        appendObject(&row, names, first, [&](qsizetype i) {
            return sqlite3_value_type(first[i]) != SQLITE_NULL && !same(first[i], second[i]);
        });
    } else if (kind == "delete") {
        appendObject(&row, names, first, present(first));
    } else {
        row.append("null");
    }
    row.append(",\"new\":");
    if (update) {
        appendObject(&row, names, second, [&](qsizetype i) {
            return sqlite3_value_type(second[i]) != SQLITE_NULL && !same(first[i], second[i]);
        });
    } else if (kind == "delete") {
        row.append("null");
    } else {
        appendObject(&row, names, first, present(first));
    }
    row.append('}');
    return row;
}

} // namespace lumo::server::engine
