#include "client/journal/store/journal_queries.h"

#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lumo::client::journal {

namespace {

const QString kNull = QStringLiteral("(空)");

QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return kNull;
    case QJsonValue::String:
        return value.toString().isEmpty() ? QStringLiteral("''") : value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// A row's key as "DJBH=CY0001" (a key of several columns joined by ", ") or its one value.
QString keyText(const QJsonValue& key)
{
    if (!key.isObject())
        return key.isNull() || key.isUndefined() ? QString() : valueText(key);
    QStringList parts;
    const QJsonObject columns = key.toObject();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        parts.append(it.key() + QLatin1Char('=') + valueText(it.value()));
    return parts.join(QStringLiteral(", "));
}

void appendChange(QStringList& lines, const QJsonObject& change)
{
    const QJsonValue before = change.value(QLatin1String("old"));
    const QJsonValue after = change.value(QLatin1String("new"));
    const bool inserted = before.isNull() || before.isUndefined();
    const bool deleted = !inserted && (after.isNull() || after.isUndefined());
    const QString kind =
        inserted ? QStringLiteral("新增") : (deleted ? QStringLiteral("删除") : QStringLiteral("修改"));
    QString heading = kind + QLatin1Char(' ') + change.value(QLatin1String("table")).toString();
    if (const QString key = keyText(change.value(QLatin1String("key"))); !key.isEmpty())
        heading += QStringLiteral("  ") + key;
    lines.append(heading);

    const QString indent = QStringLiteral("    ");
    if (inserted || deleted) {
        const QJsonValue values = inserted ? after : before;
        if (!values.isObject()) {
            lines.append(indent + valueText(values));
            return;
        }
        // A row comes or goes whole; its empty columns say nothing.
        const QJsonObject columns = values.toObject();
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            if (!it.value().isNull())
                lines.append(indent + it.key() + QStringLiteral(": ") + valueText(it.value()));
        }
        return;
    }
    if (!before.isObject() || !after.isObject()) {
        lines.append(indent + valueText(before) + QStringLiteral(" → ") + valueText(after));
        return;
    }
    // Of a changed row, the columns whose value changed: the rest would bury them.
    const QJsonObject was = before.toObject();
    const QJsonObject now = after.toObject();
    QStringList names = was.keys();
    for (const QString& name : now.keys()) {
        if (!was.contains(name))
            names.append(name);
    }
    bool any = false;
    for (const QString& name : std::as_const(names)) {
        // A column missing on one side is null there.
        const QJsonValue from = was.contains(name) ? was.value(name) : QJsonValue(QJsonValue::Null);
        const QJsonValue to = now.contains(name) ? now.value(name) : QJsonValue(QJsonValue::Null);
        if (from == to)
            continue;
        any = true;
        lines.append(indent + name + QStringLiteral(": ") + valueText(from) + QStringLiteral(" → ") + valueText(to));
    }
    if (!any)
        lines.append(indent + QStringLiteral("(无变化)"));
}

} // namespace

reports::ReportQuery journalQuery(const JournalFilter& filter)
{
    // The day after the range's end is the first value left out, whatever the time of day.
    reports::ReportQuery query{
        QStringLiteral("select ID, At, UserCode, UserName, Peer, Action, Tables, Statement, \"Rows\" from AppJournal "
                       "where At >= ? and At < ?"),
        {filter.range.from.toString(Qt::ISODate), filter.range.to.addDays(1).toString(Qt::ISODate)}};
    if (!reports::isAllChoice(filter.userCode)) {
        // The column compares without case, as AppUser.uCode does.
        query.sql += QStringLiteral(" and UserCode = ?");
        query.params.append(filter.userCode.trimmed());
    }
    if (!reports::isAllChoice(filter.table)) {
        // instr, not like: "_" in a table's name is a wildcard to like.
        query.sql += QStringLiteral(" and instr(lower(Tables), lower(?)) > 0");
        query.params.append(filter.table.trimmed());
    }
    query.sql += QStringLiteral(" order by ID desc");
    return query;
}

reports::ReportQuery userCodesQuery()
{
    return {QStringLiteral("select uCode from AppUser where uCode <> '' order by uCode"), {}};
}

QStringList tableChoices(ServerConnection& connection)
{
    const QStringList all = connection.callValue(protocol::op::GetTableNames).toString().split(QLatin1Char('|'));
    QStringList names;
    for (const QString& name : all) {
        // The engine's and the server's own tables, the journal among them, take no client writes.
        if (name.isEmpty() || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1String("Lumo_"), Qt::CaseInsensitive) ||
            name.compare(QLatin1String("AppJournal"), Qt::CaseInsensitive) == 0)
            continue;
        names.append(name);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString describeRowChanges(const QString& rowsJson)
{
    if (rowsJson.trimmed().isEmpty())
        return {};
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(rowsJson.toUtf8(), &problem);
    if (problem.error != QJsonParseError::NoError || !document.isArray())
        return rowsJson;
    const QJsonArray changes = document.array();
    if (!std::all_of(changes.begin(), changes.end(), [](const QJsonValue& change) { return change.isObject(); }))
        return rowsJson;
    QStringList lines;
    for (const QJsonValue& change : changes)
        appendChange(lines, change.toObject());
    return lines.join(QLatin1Char('\n'));
}

QString oneLinePreview(const QString& text, int maxChars)
{
    // Cut before simplifying: a statement of a large batch need not be walked whole for one cell.
    const bool cut = text.size() > maxChars;
    QString line = text.left(maxChars).simplified();
    if (cut)
        line += QStringLiteral("…");
    return line;
}

} // namespace lumo::client::journal
