/*
 * Turns the compact table and index definitions into SQL text. parseTable expands the @
 * shorthands, splits the column list on commas and parses each entry into a Column with its type,
 * default and key flags; an unknown type, a malformed entry or a repeated name throws an engine
 * Error. Table::createSql writes CREATE TABLE from those columns, while addDefinition gives the
 * form ALTER TABLE ADD COLUMN takes. accountTables and accountIndexes join the area lists in one
 * fixed order.
 */
#include "server/schema/table_def.h"

#include "server/engine/connection.h"

namespace lumo::schema::detail {

namespace {

using server::engine::Error;

// Plain text replacement before the list is split, so "LZ b, @SF, HF b" becomes "LZ b, S1 t50, S2
// t50, F1 f, F2 f, HF b".
QString expandShorthands(QString columns)
{
    columns.replace(QStringLiteral("@SF"), QStringLiteral("S1 t50, S2 t50, F1 f, F2 f"));
    columns.replace(QStringLiteral("@SX"), QStringLiteral("SX1 t50, SX2 t50, SX3 t50, SX4 f, SX5 f"));
    columns.replace(QStringLiteral("@REF"), QStringLiteral("refSL i, SRCNO t20, SRCSEQ i, DJBH t14"));
    return columns;
}

Column parseColumn(const QString& tableName, const QString& entry)
{
    Column column;
    QString rest = entry.trimmed();
    // After trimming, an entry with no space has no type; a blank entry such as the middle of "a,
    // , b" survives SkipEmptyParts as " " and is refused here too.
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space <= 0)
        throw Error(QStringLiteral("bad column entry '%1' in table %2").arg(entry, tableName));
    column.name = rest.left(space);
    rest = rest.mid(space + 1).trimmed();

    // The default is cut off first, at the first '=', so "fAuditNum i=1" leaves type "i" and
    // default "1".
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        column.defaultValue = rest.mid(equals + 1).trimmed();
        rest = rest.left(equals).trimmed();
    }
    // The '*' is looked for only once the default is gone, so it must sit right after the type, as
    // in "DATASET t20*".
    if (rest.endsWith(QLatin1Char('*'))) {
        column.compositeKey = true;
        rest.chop(1);
    }

    const QString nocase = QStringLiteral(" COLLATE NOCASE");
    // "t50" gives TEXT(50); "t0" or "tx" fails the size test, matches no later branch and is
    // refused as an unknown type.
    if (rest == QLatin1String("t")) {
        column.type = QStringLiteral("TEXT(255)") + nocase;
    } else if (rest.startsWith(QLatin1Char('t')) && rest.mid(1).toInt() > 0) {
        column.type = QStringLiteral("TEXT(%1)").arg(rest.mid(1).toInt()) + nocase;
    } else if (rest == QLatin1String("m")) {
        column.type = QStringLiteral("TEXT") + nocase;
    } else if (rest == QLatin1String("i")) {
        column.type = QStringLiteral("INTEGER");
    } else if (rest == QLatin1String("s")) {
        column.type = QStringLiteral("SMALLINT");
    } else if (rest == QLatin1String("f")) {
        column.type = QStringLiteral("REAL");
    } else if (rest == QLatin1String("b")) {
        column.type = QStringLiteral("BOOLEAN");
        // A default given with "=" is kept; otherwise 0, so a row that leaves the column out
        // satisfies the NOT NULL definition() adds.
        if (column.defaultValue.isEmpty())
            column.defaultValue = QStringLiteral("0");
    } else if (rest == QLatin1String("d")) {
        column.type = QStringLiteral("DATE");
    } else if (rest == QLatin1String("dt")) {
        column.type = QStringLiteral("DATETIME");
    } else if (rest == QLatin1String("bin")) {
        column.type = QStringLiteral("BLOB");
    } else if (rest == QLatin1String("id")) {
        column.type = QStringLiteral("INTEGER");
        column.primaryKey = true;
    } else if (rest == QLatin1String("auto")) {
        column.type = QStringLiteral("INTEGER");
        column.primaryKey = true;
        column.autoIncrement = true;
    } else {
        throw Error(QStringLiteral("unknown column type '%1' in table %2").arg(rest, tableName));
    }
    return column;
}

} // namespace

QString Column::definition() const
{
    QString sql = name + QLatin1Char(' ') + type;
    if (primaryKey)
        sql += autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
    if (type == QLatin1String("BOOLEAN"))
        sql += QStringLiteral(" NOT NULL");
    if (!defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultValue;
    return sql;
}

// Works on a copy with the key flags cleared; a BOOLEAN column keeps NOT NULL DEFAULT 0, so
// existing rows take 0.
QString Column::addDefinition() const
{
    Column plain = *this;
    plain.primaryKey = false;
    plain.autoIncrement = false;
    return plain.definition();
}

QString Table::createSql() const
{
    QStringList parts;
    QStringList keys;
    for (const Column& c : columns) {
        parts.append(c.definition());
        if (c.compositeKey)
            keys.append(c.name);
    }
    // Starred columns join in listed order: AppSelect gets "PRIMARY KEY (DATASET, FIELDNAME)"
    // after its column definitions.
    if (!keys.isEmpty())
        parts.append(QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", "))));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

// Compares without case; the pointer stays valid only while columns is not changed.
const Column* Table::column(const QString& columnName) const
{
    for (const Column& c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Returns the first id or auto column; a table keyed only by starred columns returns empty.
QString Table::integerKey() const
{
    for (const Column& c : columns) {
        if (c.primaryKey)
            return c.name;
    }
    return {};
}

Table parseTable(const TableSpec& spec)
{
    Table table;
    table.name = QString::fromUtf8(spec.name);
    const QStringList entries =
        expandShorthands(QString::fromUtf8(spec.columns)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        Column column = parseColumn(table.name, entry);
        if (table.column(column.name))
            throw Error(QStringLiteral("column %1 listed twice in table %2").arg(column.name, table.name));
        table.columns.push_back(std::move(column));
    }
    return table;
}

// Spaces go before commas turn into underscores: a unique "UserID,RequestKey" on Lumo_RequestLog
// is named "ux_Lumo_RequestLog_UserID_RequestKey".
QString indexName(const IndexSpec& index)
{
    QString columns = QString::fromUtf8(index.columns);
    columns.remove(QLatin1Char(' '));
    columns.replace(QLatin1Char(','), QLatin1Char('_'));
    return QStringLiteral("%1_%2_%3")
        .arg(index.unique ? QStringLiteral("ux") : QStringLiteral("ix"), QString::fromUtf8(index.table), columns);
}

QString createIndexSql(const IndexSpec& index)
{
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(index), QString::fromUtf8(index.table),
             QString::fromUtf8(index.columns));
}

std::vector<TableSpec> accountTables()
{
    std::vector<TableSpec> all;
    // This order is the creation order: account system tables first, staff tables last.
    for (const auto& part : {accountSystemTables(), masterTables(), documentTables(), cateringTables(), staffTables()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<IndexSpec> accountIndexes()
{
    std::vector<IndexSpec> all;
    for (const auto& part :
         {accountSystemIndexes(), masterIndexes(), documentIndexes(), cateringIndexes(), staffIndexes()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Compares without case and returns the first match, a pointer into specs, which must outlive it.
const TableSpec* findTable(const std::vector<TableSpec>& specs, const QString& name)
{
    for (const TableSpec& spec : specs) {
        if (name.compare(QString::fromUtf8(spec.name), Qt::CaseInsensitive) == 0)
            return &spec;
    }
    return nullptr;
}

} // namespace lumo::schema::detail
