#include "server/session/statement_rules.h"

#include "server/engine/connection.h"
#include "server/providers/secret_columns.h"
#include "server/session/permission_map.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

namespace lumo::server::session {

namespace {

bool sameName(const char* a, const char* b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
}

bool oneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (sameName(name, candidate))
            return true;
    }
    return false;
}

// Pragmas a client may read; everything else could change how the file is kept.
bool readablePragma(const char* name, const char* argument)
{
    if (oneOf(name, {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo", "integrity_check",
                     "quick_check", "table_list"}))
        return true;
    return sameName(name, "user_version") && argument == nullptr;
}

// The schema's own tables: the engine itself refuses writes to them, and it asks about them
// while it sets up a table-valued function such as json_each.
bool isSchemaTable(const char* table)
{
    return oneOf(table, {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"});
}

// Virtual tables that show the engine's pages and statements rather than rows.
bool isEngineTable(const char* table)
{
    return oneOf(table, {"dbstat", "sqlite_dbpage", "sqlite_stmt", "sqlite_dbdata", "sqlite_dbptr"});
}

// The server's own bookkeeping (replies of keyed actions, resume tokens): no client reads or
// writes it.
bool isServerTable(const char* table)
{
    return table && sqlite3_strnicmp(table, "lumo_", 5) == 0;
}

// Before sign-in a client sees the account list and the program-update rows, nothing else.
bool readableBeforeSignIn(const char* table)
{
    return oneOf(table, {"Act_LUMOSys", "VersionInfor"});
}

bool isSchemaChange(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_COPY:
        return true;
    default:
        return false;
    }
}

int refuse(CompileState* state, const QString& refusal)
{
    if (state && state->refusal.isEmpty())
        state->refusal = refusal;
    return SQLITE_DENY;
}

int authorizeRead(const ClientStanding& who, CompileState* state, const char* table, const char* column)
{
    if (!who.signedIn)
        return readableBeforeSignIn(table) ? SQLITE_OK : SQLITE_DENY;
    if (isEngineTable(table) || isServerTable(table))
        return SQLITE_DENY;
    if (table) {
        if (const QString refusal = readRefusal(who, QString::fromUtf8(table)); !refusal.isEmpty())
            return refuse(state, refusal);
    }
    if (table && column && providers::isSecretColumn(QString::fromUtf8(table), QString::fromUtf8(column))) {
        state->readsSecret = true;
        return SQLITE_IGNORE;
    }
    return SQLITE_OK;
}

int authorizeWrite(const ClientStanding& who, DatabaseRole role, CompileState* state, int action, const char* table,
                   const char* column)
{
    if (isSchemaTable(table))
        return SQLITE_OK;
    if (!who.signedIn || role == DatabaseRole::System)
        return SQLITE_DENY; // the account list and update rows change only through the server's operations
    if (QByteArray(table ? table : "").toLower().startsWith("sqlite_") || isServerTable(table))
        return SQLITE_DENY;
    if (action == SQLITE_UPDATE && table && column &&
        providers::isSecretColumn(QString::fromUtf8(table), QString::fromUtf8(column)))
        return SQLITE_DENY;
    const WriteAction kind = action == SQLITE_INSERT   ? WriteAction::Insert
                             : action == SQLITE_UPDATE ? WriteAction::Update
                                                       : WriteAction::Delete;
    const QString name = QString::fromUtf8(table ? table : "");
    if (kind == WriteAction::Update && column) {
        if (const QString refusal = writeRefusal(who, kind, name, QString::fromUtf8(column)); !refusal.isEmpty())
            return refuse(state, refusal);
    }
    if (const QString refusal = writeRefusal(who, kind, name, QString()); !refusal.isEmpty())
        return refuse(state, refusal);
    return SQLITE_OK;
}

} // namespace

bool functionAllowed(const char* name, bool signedIn)
{
    if (oneOf(name, {"count", "max",   "min",   "ifnull", "coalesce",  "iif",  "nullif", "length", "upper", "lower",
                     "trim",  "ltrim", "rtrim", "substr", "substring", "like", "glob",   "instr",  "abs",   "typeof"}))
        return true;
    if (!signedIn)
        return false;
    return oneOf(name,
                 {// aggregates and windows
                  "sum", "total", "avg", "group_concat", "row_number", "rank", "dense_rank", "percent_rank",
                  "cume_dist", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
                  // text and numbers
                  "replace", "round", "printf", "char", "unicode", "hex", "quote", "soundex", "sign", "random",
                  "randomblob", "zeroblob", "likely", "unlikely", "likelihood", "ceil", "ceiling", "floor", "trunc",
                  "mod", "pow", "power", "sqrt",
                  // dates
                  "date", "time", "datetime", "julianday", "strftime", "unixepoch",
                  // rows just written
                  "changes", "total_changes", "last_insert_rowid",
                  // JSON
                  "json", "json_array", "json_array_length", "json_extract", "json_insert", "json_object", "json_patch",
                  "json_remove", "json_replace", "json_set", "json_type", "json_valid", "json_quote",
                  "json_group_array", "json_group_object", "json_each", "json_tree",
                  // the dialect's own
                  "switch", "val", "format"});
}

int authorizeClient(const ClientStanding& who, DatabaseRole role, CompileState* state, int action, const char* a,
                    const char* b, const char* trigger)
{
    // The guard that keeps clients from writing passwords must see the value it refuses.
    if (action == SQLITE_READ && sameName(trigger, providers::kPasswordGuardTrigger))
        return SQLITE_OK;
    if (isSchemaChange(action))
        return SQLITE_DENY;
    // The schema's triggers (clients create none) call the functions that keep the books.
    if (action == SQLITE_FUNCTION && trigger)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        return authorizeRead(who, state, a, b);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return authorizeWrite(who, role, state, action, a, b);
    case SQLITE_FUNCTION:
        return functionAllowed(b, who.signedIn) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA:
        return who.signedIn && readablePragma(a, b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_RECURSIVE:
        return who.signedIn ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // A transaction left open by a client would hold the write lock of every workstation;
        // the server's own BEGIN and savepoints never come here.
        return SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

void checkClientCompiled(sqlite3_stmt* compiled, CompileState* state)
{
    const CompileState seen = std::exchange(*state, CompileState());
    // Say why in words a person understands, rather than the engine's "not authorized".
    if (!compiled && !seen.refusal.isEmpty())
        throw engine::Error(seen.refusal, SQLITE_AUTH);
    if (compiled && seen.readsSecret && !sqlite3_stmt_readonly(compiled))
        throw engine::Error(QStringLiteral("密码列不能在修改数据的语句中使用"), SQLITE_AUTH);
}

int authorizeServer(int action, const char* a, const char* b, const char* trigger)
{
    Q_UNUSED(a);
    Q_UNUSED(b);
    if (isSchemaChange(action) || action == SQLITE_PRAGMA)
        return SQLITE_DENY;
    if (trigger && (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE))
        return SQLITE_DENY;
    return SQLITE_OK;
}

} // namespace lumo::server::session
