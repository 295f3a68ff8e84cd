/*
 * Writes a client's change log back to one table, found from the query's column metadata.
 * applyChanges opens the transaction, lets baseTableOf pick the table and the result columns that
 * map onto it, and builds one RETURNING clause. Each change then runs in its own savepoint through
 * applyOne. applyOne builds an INSERT, UPDATE or DELETE from the sent old and new values, with
 * locate supplying the WHERE, and demands exactly one returned row. Failures are collected by
 * index, and their count against maxErrors decides between commit and rollback.
 */
#include "server/providers/apply.h"

#include "common/protocol.h"
#include "server/providers/result_set.h"
#include "server/providers/secret_columns.h"

#include <QStringList>

namespace lumo::server::providers {

namespace {

namespace key = protocol::key;
namespace changekind = protocol::changekind;

// A result column that belongs to the base table and can be written back.
struct BaseColumn {
    QString field;  // name in the result (what the client calls it)
    QString column; // name in the table
    // Taken from the column's primary-key flag; WhereKey and WhereChanged locate rows by these
    // columns.
    bool key = false;
    // Blob columns are left out of the WHERE conditions built for WhereAll and WhereChanged.
    bool blob = false;
};

struct BaseTable {
    QString name;
    QList<BaseColumn> columns;

    const BaseColumn* byField(const QString& field) const
    {
        for (const BaseColumn& c : columns) {
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
    bool hasKey() const
    {
        return std::any_of(columns.begin(), columns.end(), [](const BaseColumn& c) { return c.key; });
    }
};

// Doubles each embedded quote to make an SQL identifier: a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

BaseTable baseTableOf(engine::Connection& db, const QString& query)
{
    // Each result column's origin (table, column, declared type, key flag) comes from describing
    // the query.
    engine::Statement statement = db.describe(query);
    QList<engine::ColumnInfo> infos;
    for (int i = 0; i < statement.columnCount(); ++i)
        infos.append(statement.columnInfo(i));
    auto underOwnName = [](const engine::ColumnInfo& info) {
        return !info.table.isEmpty() && info.name.compare(info.column, Qt::CaseInsensitive) == 0;
    };

    // The base table is that of the first column selected under its own name: a joined name put
    // first ("select b.MC as bmmc, c.* from CK c ...") does not make its table the one written.
    BaseTable base;
    const auto first = std::find_if(infos.begin(), infos.end(), underOwnName);
    if (first != infos.end())
        base.name = first->table;
    else if (!infos.isEmpty())
        base.name = infos.first().table;
    if (base.name.isEmpty())
        throw engine::Error(QStringLiteral("the query has no base table to write to"));

    // A column of the base table is written under its own name when the query selects it so; a
    // second copy under another name (a self-join's parent name) is never written.
    auto add = [&](const engine::ColumnInfo& info) {
        const bool taken = std::any_of(base.columns.begin(), base.columns.end(), [&](const BaseColumn& c) {
            return c.column.compare(info.column, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            base.columns.append(
                {info.name, info.column, info.primaryKey, fieldTypeOf(info.declType) == protocol::fieldtype::Blob});
    };
    // Two passes let a column's own-name copy win over a renamed one, because add keeps only the
    // first entry per table column. In "select ID as code, ID from T", ID is written under field
    // ID. In "select ID as code from T", it is written under code.
    for (const engine::ColumnInfo& info : infos) {
        if (info.table.compare(base.name, Qt::CaseInsensitive) == 0 && underOwnName(info))
            add(info);
    }
    for (const engine::ColumnInfo& info : infos) {
        if (info.table.compare(base.name, Qt::CaseInsensitive) == 0 && !info.column.isEmpty() && !underOwnName(info))
            add(info);
    }
    return base;
}

// The values of one side of a change, read out of the request once: every base column asks for
// its own, and reading a name out of a CBOR map makes a new string each time.
class SentValues {
public:
    // Copies the keys to strings once, so each later lookup is a linear, case-insensitive scan
    // over plain pairs.
    explicit SentValues(const QCborMap& map)
    {
        m_values.reserve(map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            m_values.append({it.key().toString(), it.value()});
    }
    bool contains(const QString& field) const { return find(field) != nullptr; }
    // An absent field gives a null QVariant; callers check contains first wherever absence must
    // differ from a sent null.
    QVariant value(const QString& field) const
    {
        const QCborValue* found = find(field);
        return found ? protocol::fromCbor(*found) : QVariant();
    }

private:
    const QCborValue* find(const QString& field) const
    {
        for (const auto& [name, value] : m_values) {
            if (name.compare(field, Qt::CaseInsensitive) == 0)
                return &value;
        }
        return nullptr;
    }
    QList<std::pair<QString, QCborValue>> m_values;
};

// A null matches only another null; otherwise QVariant equality decides.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

struct Where {
    QString sql;
    QVariantList params;
};

void addCondition(Where* where, const BaseColumn& c, const QVariant& value)
{
    if (!where->sql.isEmpty())
        where->sql += QStringLiteral(" AND ");
    // SQL's = never matches NULL, so a null old value becomes IS NULL and binds no parameter,
    // which keeps placeholders and params in step.
    if (value.isNull()) {
        where->sql += quoted(c.column) + QStringLiteral(" IS NULL");
    } else {
        where->sql += quoted(c.column) + QStringLiteral(" = ?");
        where->params.append(value);
    }
}

// Only fields sent among the old values take part. WhereAll matches every non-blob old value,
// WhereChanged the keys plus the changed non-blob columns, and WhereKey the keys only. With
// nothing to match, an error is thrown instead of running an unrestricted statement.
Where locate(const BaseTable& base, UpdateMode mode, const SentValues& oldValues, const QStringList& changed)
{
    Where where;
    for (const BaseColumn& c : base.columns) {
        if (!oldValues.contains(c.field))
            continue;
        bool use = false;
        switch (mode) {
        case UpdateMode::WhereAll:
            use = !c.blob;
            break;
        case UpdateMode::WhereChanged:
            use = c.key || (changed.contains(c.field, Qt::CaseInsensitive) && !c.blob);
            break;
        case UpdateMode::WhereKey:
            use = c.key;
            break;
        }
        if (use)
            addCondition(&where, c, oldValues.value(c.field));
    }
    if (where.sql.isEmpty())
        throw engine::Error(QStringLiteral("the row to change cannot be located: no key values were sent"));
    return where;
}

QString returningClause(const BaseTable& base)
{
    // RETURNING does not honour the authorizer's NULL for a secret column: never ask for one.
    QStringList names;
    // The order follows base.columns, which run relies on to read result column i as field i.
    for (const BaseColumn& c : base.columns)
        names.append(isSecretColumn(base.name, c.column) ? QStringLiteral("NULL") : quoted(c.column));
    return QStringLiteral(" RETURNING ") + names.join(QStringLiteral(", "));
}

// Runs one generated statement; returns the rows it touched as {field: value} maps.
QList<QCborMap> run(engine::Connection& db, const BaseTable& base, const QString& sql, const QVariantList& params)
{
    // Changes of the same shape produce the same SQL text, so they reuse the cached statement.
    engine::Statement statement = db.prepareCached(sql);
    statement.bindAll(params);
    QList<QCborMap> rows;
    while (statement.step()) {
        QCborMap values;
        for (int i = 0; i < base.columns.size(); ++i)
            values.insert(base.columns.at(i).field, protocol::toCbor(statement.value(i)));
        rows.append(values);
    }
    return rows;
}

QCborMap applyOne(engine::Connection& db, const BaseTable& base, const QString& returning, UpdateMode mode,
                  const QCborMap& change)
{
    const QString kind = change.value(key::Kind).toString();
    const SentValues oldValues(change.value(key::Old).toMap());
    const SentValues newValues(change.value(key::New).toMap());
    const QString table = quoted(base.name);

    QString sql;
    QVariantList params;
    // Only fields sent as new values are inserted, leaving the rest to the table's defaults; with
    // none at all the insert uses DEFAULT VALUES.
    if (kind == changekind::Insert) {
        QStringList columns, marks;
        for (const BaseColumn& c : base.columns) {
            if (!newValues.contains(c.field))
                continue;
            columns.append(quoted(c.column));
            marks.append(QStringLiteral("?"));
            params.append(newValues.value(c.field));
        }
        sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else if (kind == changekind::Update) {
        QStringList assignments, changed;
        for (const BaseColumn& c : base.columns) {
            if (!newValues.contains(c.field))
                continue;
            const QVariant value = newValues.value(c.field);
            // A column whose new value equals its old one stays out of SET and out of the changed
            // list that WhereChanged uses.
            if (oldValues.contains(c.field) && sameValue(value, oldValues.value(c.field)))
                continue;
            assignments.append(quoted(c.column) + QStringLiteral(" = ?"));
            params.append(value);
            changed.append(c.field);
        }
        // Nothing changed: no statement runs, and the empty map keeps the caller from adding a
        // refreshed entry.
        if (assignments.isEmpty())
            return {};
        if (mode == UpdateMode::WhereKey && !base.hasKey())
            throw engine::Error(QStringLiteral("table %1 has no key to locate the row by").arg(base.name));
        const Where where = locate(base, mode, oldValues, changed);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), where.sql);
        params += where.params;
    } else if (kind == changekind::Delete) {
        if (mode == UpdateMode::WhereKey && !base.hasKey())
            throw engine::Error(QStringLiteral("table %1 has no key to locate the row by").arg(base.name));
        // A delete passes no changed list, so WhereChanged locates its row by the keys alone.
        const Where where = locate(base, mode, oldValues, {});
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.sql);
        params = where.params;
    } else {
        throw engine::Error(QStringLiteral("unknown change kind '%1'").arg(kind));
    }

    const QList<QCborMap> rows = run(db, base, sql + returning, params);
    // Zero rows means the located row is gone or its old values no longer match; more than one
    // means the WHERE was not unique. Either case throws, and the caller's savepoint undoes a
    // statement that touched several rows.
    if (rows.size() != 1) {
        throw engine::Error(rows.isEmpty() ? QStringLiteral("记录未找到或已被其他用户修改")
                                           : QStringLiteral("该修改会影响 %1 条记录，已取消").arg(rows.size()));
    }
    // A deleted row has nothing to refresh, so it reports an empty map.
    return kind == changekind::Delete ? QCborMap() : rows.first();
}

} // namespace

ApplyResult applyChanges(engine::Connection& db, const QString& query, UpdateMode mode, const QCborArray& changes,
                         int maxErrors, const std::function<void(const ApplyResult&)>& beforeCommit)
{
    ApplyResult result;
    // Opened before the base table is resolved, so the describe and every row run inside it.
    engine::Transaction transaction(db);
    const BaseTable base = baseTableOf(db, query);
    result.table = base.name;
    const QString returning = returningClause(base);
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // Each row in its own savepoint: a row that fails, or touches more than one row, leaves
        // no trace while the others go on (in the journal neither).
        db.executeCached(QStringLiteral("SAVEPOINT apply_row"));
        // The journal's row count before this change, so a failure drops exactly the journal rows
        // this change added.
        const qsizetype notedRows = db.journalRowCount();
        try {
            const QCborMap values = applyOne(db, base, returning, mode, changes.at(i).toMap());
            db.executeCached(QStringLiteral("RELEASE apply_row"));
            if (!values.isEmpty()) {
                QCborMap refreshed;
                refreshed.insert(key::Index, i);
                refreshed.insert(key::Values, values);
                result.refreshed.append(refreshed);
            }
        } catch (const engine::Error& error) {
            // ROLLBACK TO undoes the row's work but leaves the savepoint open, so it is released
            // right after to stop savepoints piling up for each failed row.
            db.executeCached(QStringLiteral("ROLLBACK TO apply_row"));
            db.executeCached(QStringLiteral("RELEASE apply_row"));
            db.dropJournalRowsFrom(notedRows);
            ++result.errorCount;
            QCborMap entry;
            entry.insert(key::Index, i);
            entry.insert(key::Message, error.message());
            result.errors.append(entry);
        }
    }
    // A negative maxErrors never rolls back. With maxErrors 0, a single failure undoes the whole
    // apply and clears the refreshed values, while the errors are still reported.
    if (maxErrors >= 0 && result.errorCount > maxErrors) {
        result.refreshed = QCborArray();
        return result; // the transaction rolls back as it goes out of scope
    }
    if (beforeCommit)
        beforeCommit(result);
    transaction.commit();
    return result;
}

} // namespace lumo::server::providers
