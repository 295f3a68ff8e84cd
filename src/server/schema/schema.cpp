#include "server/schema/schema.h"

#include "server/schema/table_def.h"

#include "server/database/password_hash.h"
#include "server/engine/connection.h"

#include <QDate>
#include <QRegularExpression>

namespace lumo::schema {

namespace {

using server::engine::Connection;
using server::engine::Error;
using server::engine::Transaction;
using namespace detail;

// Version 1 held only Act_LUMOSys and VersionInfor (system) and AppUser (account set).
// Version 2 is the full schema. The schema itself is reconciled generically (missing tables,
// columns and indexes); a step only does what a plain reconcile cannot, such as rewriting data.
constexpr int kSystemVersion = 3; // 3: resume tokens
// 3: a settled bill takes no new lines; 4: clients write no passwords; 5: the replies of keyed actions;
// 6: what only the server's operations change, the journal, the front desk's rights
constexpr int kAccountVersion = 6;

struct MigrationStep {
    int version; // the step runs when a database is brought from below this version
    void (*migrate)(Connection& db);
};

// Copies a table into a fresh one of the current definition: SQLite cannot change a column's
// declared type or key in place.
void rebuildTable(Connection& db, const Table& table)
{
    const QStringList existing = db.columnNames(table.name);
    QStringList common;
    for (const Column& c : table.columns) {
        if (existing.contains(c.name, Qt::CaseInsensitive))
            common.append(c.name);
    }
    Table fresh = table;
    fresh.name = QStringLiteral("lumo_rebuild_") + table.name;
    db.executeScript(fresh.createSql());
    const QString list = common.join(QStringLiteral(", "));
    db.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(fresh.name, list, table.name));
    db.executeScript(QStringLiteral("DROP TABLE %1").arg(table.name));
    db.executeScript(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, table.name));
}

// Version 1 kept AppUser.ID without a key and passwords as plain text in a text(8) column.
void accountToVersion2(Connection& db)
{
    const std::vector<TableSpec> tables = accountTables();
    rebuildTable(db, parseTable(*findTable(tables, QStringLiteral("AppUser"))));

    QList<std::pair<QVariant, QString>> plain;
    server::engine::Statement select = db.prepare(QStringLiteral("SELECT ID, uPassword FROM AppUser"));
    while (select.step()) {
        const QVariant stored = select.value(1);
        if (!stored.isNull() && !stored.toString().startsWith(QLatin1String("$argon2")))
            plain.append({select.value(0), stored.toString()});
    }
    for (const auto& [id, password] : plain) {
        db.execute(QStringLiteral("UPDATE AppUser SET uPassword = ? WHERE ID = ?"),
                   {server::database::hashPassword(password), id});
    }
}

// Checkout, settling on-account bills and member cards now need a right that the server checks.
// Groups that worked the front desk before keep doing so until the administrator says otherwise.
void accountToVersion6(Connection& db)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const std::pair<const char*, const char*> frontDesk[] = {
        {"0601", "menuCust_JZ"}, {"0602", "menuCust_GZJS"}, {"0603", "menuCust_HY"}};
    for (const auto& [node, object] : frontDesk) {
        db.execute(QStringLiteral("INSERT INTO Sys_GroupFuncRight (CompanyCode, UserGroupNo, FuncNodeNo, ObjectName, "
                                  "FuncItems, RightDate) SELECT 'LUMO', G.ID, ?, ?, 'Open', ? FROM AppUserGroup G "
                                  "WHERE NOT EXISTS (SELECT 1 FROM Sys_GroupFuncRight R WHERE R.UserGroupNo = G.ID "
                                  "AND R.ObjectName = ?)"),
                   {QString::fromLatin1(node), QString::fromLatin1(object), today, QString::fromLatin1(object)});
    }
}

const std::vector<MigrationStep>& accountSteps()
{
    static const std::vector<MigrationStep> steps = {{2, accountToVersion2}, {6, accountToVersion6}};
    return steps;
}

const std::vector<MigrationStep>& systemSteps()
{
    static const std::vector<MigrationStep> steps;
    return steps;
}

struct DatabaseForm {
    int version;
    std::vector<TableSpec> tables;
    std::vector<IndexSpec> indexes;
    QStringList guards; // triggers that keep rows consistent whatever client writes them
    const std::vector<MigrationStep>& steps;
    void (*seed)(Connection& db, const QStringList& createdTables);
};

DatabaseForm systemForm()
{
    return {kSystemVersion, systemDatabaseTables(), systemDatabaseIndexes(), {}, systemSteps(), nullptr};
}

DatabaseForm accountForm()
{
    return {kAccountVersion, accountTables(),      accountIndexes(), cateringGuards() + userGuards() + bookGuards(),
            accountSteps(),  insertAccountSeedRows};
}

// Creates the tables that are missing and adds the columns that are missing; returns the
// names of the tables it created.
QStringList reconcileTables(Connection& db, const DatabaseForm& form)
{
    const QStringList existing = db.tableNames();
    QStringList created;
    for (const TableSpec& spec : form.tables) {
        const Table table = parseTable(spec);
        if (!existing.contains(table.name, Qt::CaseInsensitive)) {
            db.executeScript(table.createSql());
            created.append(table.name);
            continue;
        }
        const QStringList columns = db.columnNames(table.name);
        for (const Column& column : table.columns) {
            if (!columns.contains(column.name, Qt::CaseInsensitive)) {
                db.executeScript(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.name, column.addDefinition()));
            }
        }
    }
    return created;
}

void createIndexes(Connection& db, const DatabaseForm& form)
{
    for (const IndexSpec& index : form.indexes)
        db.executeScript(createIndexSql(index));
}

// The seed rows are the server's own and may carry what the guards refuse a client (the first
// administrator's password): the guards go while they are written, and come back in their
// current form.
void dropGuards(Connection& db, const DatabaseForm& form)
{
    static const QRegularExpression name(QStringLiteral("TRIGGER\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& guard : form.guards)
        db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name.match(guard).captured(1)));
}

void createGuards(Connection& db, const DatabaseForm& form)
{
    for (const QString& guard : form.guards)
        db.executeScript(guard);
}

void create(Connection& db, const DatabaseForm& form)
{
    Transaction transaction(db);
    QStringList created;
    for (const TableSpec& spec : form.tables) {
        const Table table = parseTable(spec);
        db.executeScript(table.createSql());
        created.append(table.name);
    }
    createIndexes(db, form);
    if (form.seed)
        form.seed(db, created);
    createGuards(db, form);
    db.setUserVersion(form.version);
    transaction.commit();
}

void upgrade(Connection& db, const DatabaseForm& form, const char* what)
{
    const int stored = db.userVersion();
    if (stored > form.version) {
        throw Error(QStringLiteral("%1 database %2 has schema version %3; this program supports up to %4")
                        .arg(QString::fromUtf8(what), db.path())
                        .arg(stored)
                        .arg(form.version));
    }
    if (stored == form.version)
        return;

    Transaction transaction(db);
    const QStringList created = reconcileTables(db, form);
    for (const MigrationStep& step : form.steps) {
        if (stored < step.version && step.version <= form.version)
            step.migrate(db);
    }
    // Indexes come last: a step may rebuild a table (dropping its indexes) or fix the data a
    // unique index needs.
    createIndexes(db, form);
    dropGuards(db, form);
    if (form.seed)
        form.seed(db, created);
    createGuards(db, form);
    db.setUserVersion(form.version);
    transaction.commit();
}

} // namespace

int systemSchemaVersion()
{
    return kSystemVersion;
}

int accountSchemaVersion()
{
    return kAccountVersion;
}

void createSystemDatabase(Connection& db)
{
    create(db, systemForm());
}

void createAccountDatabase(Connection& db)
{
    create(db, accountForm());
}

void upgradeSystemDatabase(Connection& db)
{
    upgrade(db, systemForm(), "system");
}

void upgradeAccountDatabase(Connection& db)
{
    upgrade(db, accountForm(), "account-set");
}

} // namespace lumo::schema
