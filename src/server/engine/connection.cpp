/*
 * Wraps SQLite for the server. Connection opens a file in WAL mode with full sync and registers
 * the dialect functions and the "books" functions used by the journal triggers. Statements are
 * compiled on two paths. Client text goes through the guard, the compiled check and the
 * authorizer, and lands in an idle cache that a generation counter invalidates. The server's own
 * text is compiled with the authorizer bypassed and kept in m_ownStatements. A Statement hands its
 * sqlite3_stmt back to the matching cache, or finalizes it, when released. Hooks are heap objects
 * whose pointers SQLite holds, so they stay put when a Connection moves. Transaction runs BEGIN
 * and COMMIT through the own path and rolls back when not committed.
 */
#include "server/engine/connection.h"

#include "server/engine/dialect_functions.h"
#include "server/engine/journal_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <utility>

namespace lumo::server::engine {

namespace {

// The same ten seconds serves as SQLite's default busy timeout and as the cap in busyTrampoline:
// 10000 / 5 gives 2000 naps.
constexpr int kBusyTimeoutMs = 10000;

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Whether the database's files have no room to grow: the file system is all but full, or the
// process may not make its files any larger.
bool outOfRoom(sqlite3* db)
{
    // An in-memory or temporary database has no file name, so it is never called out of room.
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return false;
    constexpr unsigned long long kLowRoom = 1024 * 1024;
    struct statvfs disk {};
    // Free space counts only blocks available to this process. For example, 200 blocks of 4096
    // bytes is 819200, below 1048576, so the disk counts as full.
    if (statvfs(file, &disk) == 0 && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kLowRoom)
        return true;
    rlimit limit{};
    // Without a file-size limit, only the disk check above can find a lack of room.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    for (const std::string& path : {std::string(file), std::string(file) + "-wal"}) {
        struct stat status {};
        // A file within 64 KiB of the limit counts as full. For example, with a 10 MiB limit, a
        // log 32 KiB short of it gives size + 65536 ≥ limit.
        if (stat(path.c_str(), &status) == 0 && static_cast<rlim_t>(status.st_size) + 65536 >= limit.rlim_cur)
            return true;
    }
    return false;
}

// A write refused for lack of room comes back as an I/O error when not one byte of it could be
// written (ENOSPC, or EFBIG past a file-size limit): it is a full disk all the same. The errno
// SQLite keeps may be a later call's, so the files' room is looked at too.
int failureCode(sqlite3* db, int rc)
{
    // Extended result codes are on, so the low byte is masked to find the primary code. For
    // example, SQLITE_IOERR_WRITE matches SQLITE_IOERR.
    if ((rc & 0xff) == SQLITE_IOERR && db) {
        const int error = sqlite3_system_errno(db);
        if (error == ENOSPC || error == EFBIG || outOfRoom(db))
            return SQLITE_FULL;
    }
    return rc;
}

} // namespace

// The message is kept both as what() for std::runtime_error and as a QString, so Qt callers need
// no conversion.
Error::Error(const QString& message, int code, Kind kind)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_code(code)
    , m_kind(kind)
{
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection* connection, sqlite3_stmt* stmt, bool cached)
    : m_connection(connection)
    , m_stmt(stmt)
    , m_cached(cached)
    , m_generation(connection ? connection->m_generation : 0)
{
}

// The moved-from statement is left empty, so its destructor neither finalizes nor recycles.
Statement::Statement(Statement&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_cached(std::exchange(other.m_cached, false))
    , m_own(std::exchange(other.m_own, false))
    , m_generation(other.m_generation)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        release();
        m_connection = std::exchange(other.m_connection, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cached = std::exchange(other.m_cached, false);
        m_own = std::exchange(other.m_own, false);
        m_generation = other.m_generation;
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    // The handle is taken out first, so a second release does nothing.
    sqlite3_stmt* stmt = std::exchange(m_stmt, nullptr);
    // A cached statement goes back to its connection: an own one to the own map, and a client one
    // with the generation it was made in. Any other is finalized, and finalizing null does
    // nothing.
    if (m_cached && m_connection && stmt) {
        if (m_own)
            m_connection->recycleOwn(stmt);
        else
            m_connection->recycle(stmt, m_generation);
    } else {
        sqlite3_finalize(stmt);
    }
}

QString Statement::sql() const
{
    return fromUtf8(sqlite3_sql(m_stmt));
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // An invalid or null QVariant binds SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Every integer type is bound as a 64-bit integer.
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the temporary QByteArray is
            // gone by the time the statement runs.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
            // A date is bound as text in the form yyyy-MM-dd.
            rc = sqlite3_bind_text(m_stmt, index, value.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QDateTime:
            // A date-time is bound as text without 'T', milliseconds or zone.
            rc = sqlite3_bind_text(
                m_stmt, index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                -1, SQLITE_TRANSIENT);
            break;
        default: {
            // Any other type is bound as its toString text in UTF-8.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection->throwError(rc);
}

void Statement::bindUtf8(int index, const QByteArray& text)
{
    // The bytes are bound as given, marked as UTF-8, without going through QString.
    const int rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_connection->throwError(rc, QStringLiteral("binding parameter %1").arg(index));
}

QByteArray Statement::utf8(int column) const
{
    // The text is fetched before its byte count, in the order SQLite requires. A NULL column gives
    // an empty array.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QByteArray(text, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

void Statement::bindAll(const QVariantList& values)
{
    const int expected = parameterCount();
    // The counts must match exactly: an empty list fits only a statement with no parameters.
    if (values.size() != expected)
        throw Error(
            QStringLiteral("statement has %1 parameters but %2 values were given").arg(expected).arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::step()
{
    // The server's own statements go through stepOwn, so a recompile inside the step skips the
    // authorizer as the first compile did.
    const int rc = m_own ? m_connection->stepOwn(m_stmt) : sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = fromUtf8(sqlite3_errmsg(m_connection->handle()));
    const int code = failureCode(m_connection->handle(), rc);
    // The message and code are taken first, and the reset then leaves the statement ready to run
    // again.
    sqlite3_reset(m_stmt);
    throw Error(message, code);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return fromUtf8(sqlite3_column_name(m_stmt, column));
}

ColumnInfo Statement::columnInfo(int column) const
{
    ColumnInfo info;
    info.name = columnName(column);
    const char* table = sqlite3_column_table_name(m_stmt, column);
    const char* origin = sqlite3_column_origin_name(m_stmt, column);
    const char* database = sqlite3_column_database_name(m_stmt, column);
    info.table = fromUtf8(table);
    info.column = fromUtf8(origin);
    // table and origin are null for an expression column, and then only the declared type, if any,
    // is available.
    if (table && origin) {
        const char* declType = nullptr;
        const char* collation = nullptr;
        int notNull = 0, primaryKey = 0, autoInc = 0;
        if (sqlite3_table_column_metadata(m_connection->handle(), database, table, origin, &declType, &collation,
                                          &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
            info.declType = fromUtf8(declType);
            info.notNull = notNull != 0;
            info.primaryKey = primaryKey != 0;
            info.autoIncrement = autoInc != 0;
        }
    } else {
        info.declType = fromUtf8(sqlite3_column_decltype(m_stmt, column));
    }
    return info;
}

QVariant Statement::value(int column) const
{
    // SQLITE_NULL and any other type give an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

QVariantList Statement::row() const
{
    QVariantList values;
    const int count = columnCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(value(i));
    return values;
}

// ---------------------------------------------------------------- Connection

namespace {

// SQLite counts every allocation under one process-wide lock unless told otherwise before it
// starts: nothing here reads those counts, and every session's thread would queue on that lock.
void configureSqliteOnce()
{
    [[maybe_unused]] static const bool configured = [] {
        // SQLITE_CONFIG_MEMSTATUS is accepted only before SQLite initialises. The static makes the
        // call once per process.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); // refused harmlessly if SQLite already started
        return true;
    }();
}

// lumo_trusted(): 1 on the server's own connections, 0 on a client's. lumo_journal_row(...): the
// journal's triggers note a changed row (journal_rows.h).
// lumo_standing_changed(): users, groups or rights were written.
template <typename Books> void registerBookFunctions(sqlite3* db, Books* books)
{
    // The Books pointer is user data for all three functions. It points into m_books on the heap,
    // so it stays valid when the Connection is moved.
    sqlite3_create_function(
        db, "lumo_trusted", 0, SQLITE_UTF8, books,
        [](sqlite3_context* context, int, sqlite3_value**) {
            sqlite3_result_int(context, static_cast<Books*>(sqlite3_user_data(context))->trusted ? 1 : 0);
        },
        nullptr, nullptr);
    sqlite3_create_function(
        db, "lumo_standing_changed", 0, SQLITE_UTF8, books,
        [](sqlite3_context* context, int, sqlite3_value**) {
            static_cast<Books*>(sqlite3_user_data(context))->standingChanged = true;
        },
        nullptr, nullptr);
    sqlite3_create_function(
        db, "lumo_journal_row", -1, SQLITE_UTF8, books,
        [](sqlite3_context* context, int argc, sqlite3_value** argv) {
            auto* noted = static_cast<Books*>(sqlite3_user_data(context));
            // Outside collection the function sets no result, so the trigger receives NULL and
            // nothing is recorded.
            if (!noted->collecting)
                return;
            QByteArray row = journalRow(argc, argv);
            if (row.isEmpty()) {
                // journalRow returns empty for arguments it cannot encode, and the error fails the
                // triggering statement.
                sqlite3_result_error(context, "lumo_journal_row: wrong arguments", -1);
                return;
            }
            noted->bytes += row.size();
            // Going over limitBytes fails the statement that fired the trigger, so the change is
            // not made.
            if (noted->bytes > noted->limitBytes) {
                sqlite3_result_error(context, "本次修改的数据太多，操作日志记不下，数据没有改动；请分批修改", -1);
                return;
            }
            noted->rows.append(std::move(row));
        },
        nullptr, nullptr);
}

} // namespace

Connection::Connection(const QString& path, Mode mode)
    : m_path(path)
{
    configureSqliteOnce();
    // NOMUTEX drops SQLite's per-connection locking, so one connection must be used by one thread
    // at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even when opening fails. It carries the message and still has
        // to be closed.
        const QString message = m_db ? fromUtf8(sqlite3_errmsg(m_db)) : fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("%1: %2").arg(message, path), rc);
    }
    // With extended codes on, callers see detailed codes, which failureCode masks where needed.
    sqlite3_extended_result_codes(m_db, 1);
    // This default timeout is in place until setInterruptCheck installs its own busy handler.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    registerDialectFunctions(m_db);
    // The books object exists before the functions that point to it are registered.
    m_books = std::make_unique<Books>();
    registerBookFunctions(m_db, m_books.get());
    try {
        // A read-only connection cannot switch the journal mode, so it keeps whatever mode the
        // file has.
        if (mode != Mode::ReadOnly)
            executeScript(QStringLiteral("PRAGMA journal_mode=WAL;"));
        executeScript(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;"));
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_path(std::move(other.m_path))
    , m_guard(std::move(other.m_guard))
    , m_authorizer(std::move(other.m_authorizer))
    , m_compiledCheck(std::move(other.m_compiledCheck))
    , m_interruptCheck(std::move(other.m_interruptCheck))
    , m_logHook(std::move(other.m_logHook))
    , m_books(std::move(other.m_books))
    , m_idleStatements(std::exchange(other.m_idleStatements, {}))
    , m_ownStatements(std::exchange(other.m_ownStatements, {}))
    , m_generation(other.m_generation)
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        // close finalizes this connection's statements and closes its database before the other's
        // are taken.
        close();
        m_idleStatements = std::exchange(other.m_idleStatements, {});
        m_ownStatements = std::exchange(other.m_ownStatements, {});
        // Statements still alive from the closed database must never enter the new cache.
        m_generation = std::max(m_generation, other.m_generation) + 1;
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_guard = std::move(other.m_guard);
        m_authorizer = std::move(other.m_authorizer);
        m_compiledCheck = std::move(other.m_compiledCheck);
        m_interruptCheck = std::move(other.m_interruptCheck);
        m_logHook = std::move(other.m_logHook);
        m_books = std::move(other.m_books);
    }
    return *this;
}

void Connection::dropJournalRowsFrom(qsizetype count)
{
    // Sizes are subtracted as rows are dropped, so bytes matches the rows kept. A count at or
    // above the size does nothing.
    while (m_books->rows.size() > count)
        m_books->bytes -= m_books->rows.takeLast().size();
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    // The idle cache goes first, which also bumps the generation, and the own statements next.
    // sqlite3_close_v2 then defers the real close while handed-out statements still live.
    clearStatementCache();
    for (sqlite3_stmt* stmt : std::as_const(m_ownStatements))
        sqlite3_finalize(stmt);
    m_ownStatements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::throwError(int rc, const QString& context) const
{
    // Without a handle, the code's generic text stands in for the connection's message.
    QString message = m_db ? fromUtf8(sqlite3_errmsg(m_db)) : fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        message += QStringLiteral(": ") + context;
    throw Error(message, failureCode(m_db, rc));
}

int Connection::authorizerTrampoline(void* user, int action, const char* a, const char* b, const char* db,
                                     const char* trigger)
{
    auto* hook = static_cast<AuthorizerHook*>(user);
    // compilingOwn is set around the server's own compiles and steps, so those skip the client's
    // rules.
    return hook->compilingOwn ? SQLITE_OK : hook->authorize(action, a, b, db, trigger);
}

void Connection::setAuthorizer(Authorizer authorizer)
{
    // The authorizer runs only when a statement compiles, so statements cached under the old rules
    // are dropped.
    clearStatementCache();
    if (!authorizer) {
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        m_authorizer.reset();
        return;
    }
    m_authorizer = std::make_unique<AuthorizerHook>(AuthorizerHook{std::move(authorizer)});
    sqlite3_set_authorizer(m_db, authorizerTrampoline, m_authorizer.get());
}

void Connection::setCompiledCheck(CompiledCheck check)
{
    // A cache hit skips prepareChecked, so cached statements are dropped to make every later one
    // pass the new check.
    clearStatementCache();
    m_compiledCheck = check ? std::make_unique<CompiledCheck>(std::move(check)) : nullptr;
}

namespace {
// Instructions of the engine's virtual machine between two questions: often enough to stop
// within a millisecond or so, rarely enough to cost nothing measurable.
constexpr int kInstructionsPerCheck = 4000;
constexpr int kBusyPollMs = 5;

int progressTrampoline(void* user)
{
    // A non-zero return makes SQLite stop the statement with SQLITE_INTERRUPT.
    return (*static_cast<Connection::InterruptCheck*>(user))() ? 1 : 0;
}

int busyTrampoline(void* user, int attempts)
{
    // Returning 0 ends the wait with SQLITE_BUSY, either when interrupted or after about ten
    // seconds of 5 ms naps.
    if ((*static_cast<Connection::InterruptCheck*>(user))() || attempts * kBusyPollMs >= kBusyTimeoutMs)
        return 0;
    sqlite3_sleep(kBusyPollMs);
    return 1;
}
} // namespace

void Connection::setInterruptCheck(InterruptCheck check)
{
    if (!check) {
        // sqlite3_busy_timeout also replaces the custom busy handler, which restores the plain
        // ten-second wait.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        m_interruptCheck.reset();
        return;
    }
    m_interruptCheck = std::make_unique<InterruptCheck>(std::move(check));
    sqlite3_progress_handler(m_db, kInstructionsPerCheck, progressTrampoline, m_interruptCheck.get());
    // A wait for a lock is no instruction: the same question is asked between its naps.
    sqlite3_busy_handler(m_db, busyTrampoline, m_interruptCheck.get());
}

int Connection::logTrampoline(void* user, sqlite3* db, const char* database, int frames)
{
    const auto* hook = static_cast<const LogHook*>(user);
    try {
        // The notice runs after each commit that wrote to the log.
        hook->committed();
    } catch (...) {
        // No exception may cross the engine's frames.
    }
    // What the engine's own hook does, which this one replaces.
    if (hook->checkpointFrames > 0 && frames >= hook->checkpointFrames)
        sqlite3_wal_checkpoint(db, database);
    return SQLITE_OK;
}

void Connection::deferLogSync(CommitNotice committed)
{
    // The connection's own statements, past any guard or authorizer already set.
    Statement threshold = prepareOwn(QStringLiteral("PRAGMA wal_autocheckpoint"));
    // The threshold is read before the hook is installed, because the hook turns the automatic
    // checkpoint off. Assigning an empty Statement returns this one to the own cache.
    const int checkpointFrames = threshold.step() ? threshold.value(0).toInt() : 0;
    threshold = Statement();
    // NORMAL stops commits from syncing the log, and the commit notice is what the caller is left
    // to arrange a flush with.
    Statement normal = prepareOwn(QStringLiteral("PRAGMA synchronous=NORMAL"));
    while (normal.step()) {
    }
    m_logHook = std::make_unique<LogHook>(LogHook{std::move(committed), checkpointFrames});
    sqlite3_wal_hook(m_db, logTrampoline, m_logHook.get());
}

QString Connection::logFile() const
{
    // The log's name comes from SQLite, derived from the main database's file name.
    return fromUtf8(sqlite3_filename_wal(sqlite3_db_filename(m_db, "main")));
}

void Connection::runGuard(const QString& sql)
{
    // A refusal is raised as a cancellation, not as an engine failure.
    if (m_guard && !m_guard(sql))
        throw Error(QStringLiteral("Not Execute: ") + sql, SQLITE_ABORT, Error::Kind::Cancelled);
}

Statement Connection::prepare(const QString& sql)
{
    if (!m_db)
        throw Error(QStringLiteral("the database is not open"));
    runGuard(sql);
    // A statement prepared here is not cached and is finalized when released.
    return prepareChecked(sql);
}

Statement Connection::prepareCached(const QString& sql)
{
    if (!m_db)
        throw Error(QStringLiteral("the database is not open"));
    // The guard runs even on a cache hit. The compiled check and the authorizer ran only when the
    // text was first compiled.
    runGuard(sql);
    return takeCached(sql);
}

void Connection::executeCached(const QString& sql)
{
    if (!m_db)
        throw Error(QStringLiteral("the database is not open"));
    // Kept apart from the statements clients compile: a client text equal to one of these
    // must be judged as the client's, never handed the server's unchecked compilation.
    sqlite3_stmt* stmt = m_ownStatements.value(sql);
    if (!stmt) {
        stmt = compileOwn(sql);
        m_ownStatements.insert(sql, stmt);
    }
    int rc = SQLITE_ROW;
    // Every row is stepped through until the statement finishes.
    while (rc == SQLITE_ROW)
        rc = stepOwn(stmt);
    if (rc != SQLITE_DONE) {
        const QString message = fromUtf8(sqlite3_errmsg(m_db));
        const int code = failureCode(m_db, rc);
        sqlite3_reset(stmt);
        throw Error(message, code);
    }
    sqlite3_reset(stmt);
}

sqlite3_stmt* Connection::compileOwn(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The earlier flag is saved and put back, so a compile nested inside another own compile or
    // step keeps the outer setting.
    const bool before = m_authorizer && std::exchange(m_authorizer->compilingOwn, true);
    // PERSISTENT tells SQLite that the statement is kept for reuse.
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (m_authorizer)
        m_authorizer->compilingOwn = before;
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        throwError(rc, sql);
    }
    return stmt;
}

// The engine recompiles a statement inside a step when the schema changed since it was
// compiled: the server's own must pass the authorizer then as they did the first time.
int Connection::stepOwn(sqlite3_stmt* stmt)
{
    const bool before = m_authorizer && std::exchange(m_authorizer->compilingOwn, true);
    const int rc = sqlite3_step(stmt);
    if (m_authorizer)
        m_authorizer->compilingOwn = before;
    return rc;
}

Statement Connection::prepareOwn(const QString& sql)
{
    if (!m_db)
        throw Error(QStringLiteral("the database is not open"));
    // Taken out while in use, so that a second use of the same text at once compiles its own.
    sqlite3_stmt* stmt = m_ownStatements.take(sql);
    // The statement is out of the map while in use, and recycleOwn puts it back.
    Statement statement(this, stmt ? stmt : compileOwn(sql), true);
    statement.m_own = true;
    return statement;
}

void Connection::recycleOwn(sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A statement of a database closed or replaced since is never kept.
    const QString sql = fromUtf8(sqlite3_sql(stmt));
    // A statement whose text is already back in the map is the second copy and is finalized, so
    // the map keeps one per text.
    if (!m_db || sqlite3_db_handle(stmt) != m_db || m_ownStatements.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    m_ownStatements.insert(sql, stmt);
}

Statement Connection::takeCached(const QString& sql)
{
    const auto idle = m_idleStatements.find(sql);
    if (idle != m_idleStatements.end()) {
        sqlite3_stmt* stmt = idle.value();
        m_idleStatements.erase(idle);
        // A cache hit is handed out without the compiled check being run again.
        return Statement(this, stmt, true);
    }
    return prepareChecked(sql, true);
}

void Connection::recycle(sqlite3_stmt* stmt, quint64 generation)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A statement is dropped when its generation is stale or when MaxCachedStatements are already
    // idle.
    if (!m_db || generation != m_generation || m_idleStatements.size() >= MaxCachedStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    m_idleStatements.insert(QString::fromUtf8(sqlite3_sql(stmt)), stmt);
}

void Connection::clearStatementCache()
{
    // Statements already handed out carry the old generation, so recycle finalizes them when they
    // come back.
    ++m_generation;
    for (sqlite3_stmt* stmt : std::as_const(m_idleStatements))
        sqlite3_finalize(stmt);
    m_idleStatements.clear();
}

Statement Connection::describe(const QString& sql)
{
    if (!m_db)
        throw Error(QStringLiteral("the database is not open"));
    // The guard is not run here. A statement compiled for the first time still passes the compiled
    // check.
    return takeCached(sql);
}

Statement Connection::prepareChecked(const QString& sql, bool cached)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                                      cached ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    // The statement is wrapped before any check, so a throw below finalizes it.
    Statement statement(this, stmt);
    if (m_compiledCheck)
        (*m_compiledCheck)(rc == SQLITE_OK ? stmt : nullptr);
    if (rc != SQLITE_OK)
        throwError(rc);
    if (!stmt)
        throw Error(QStringLiteral("empty statement"));
    // One statement per call: trailing text other than blanks and ";" is refused, so that a
    // second statement never slips past the guard unseen.
    if (tail) {
        // sqlite3_prepare_v3 compiles only the first statement. For example, "SELECT 1; ;" is
        // accepted, while "SELECT 1; DELETE FROM t" is refused.
        const QString rest = QString::fromUtf8(tail).trimmed();
        for (QChar c : rest) {
            if (c != QLatin1Char(';') && !c.isSpace())
                throw Error(QStringLiteral("only one statement may be run at a time"));
        }
    }
    statement.m_cached = cached;
    return statement;
}

qint64 Connection::execute(const QString& sql, const QVariantList& params)
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    while (statement.step()) {
    }
    // sqlite3_changes64 gives the rows changed by the last completed INSERT, UPDATE or DELETE on
    // this connection.
    return changes();
}

void Connection::executeScript(const QString& sql)
{
    char* errorText = nullptr;
    // sqlite3_exec runs every statement in the text, without the guard or the compiled check.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &errorText);
    if (rc != SQLITE_OK) {
        const QString message = errorText ? QString::fromUtf8(errorText) : fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(errorText);
        throw Error(message, failureCode(m_db, rc));
    }
}

QVariant Connection::queryValue(const QString& sql, const QVariantList& params)
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    // Only the first column of the first row is read. No row gives an invalid QVariant.
    return statement.step() ? statement.value(0) : QVariant();
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool Connection::inTransaction() const
{
    // SQLite leaves autocommit mode while a transaction is open.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

int Connection::userVersion()
{
    Statement statement = prepare(QStringLiteral("PRAGMA user_version"));
    return statement.step() ? statement.value(0).toInt() : 0;
}

void Connection::setUserVersion(int version)
{
    executeScript(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

QStringList Connection::tableNames()
{
    QStringList names;
    // User tables come first and SQLite's own tables last, each sorted by name without regard to
    // case.
    Statement statement = prepare(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY CASE WHEN name LIKE 'sqlite%' THEN 1 ELSE 0 END, "
        "name COLLATE NOCASE"));
    while (statement.step())
        names.append(statement.value(0).toString());
    return names;
}

QStringList Connection::columnNames(const QString& table)
{
    QStringList names;
    Statement statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    statement.bind(1, table);
    while (statement.step())
        names.append(statement.value(0).toString());
    return names;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& connection, Kind kind)
    : m_connection(connection)
{
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN takes it at the first write.
    m_connection.executeCached(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // The engine may already have rolled back after an error, so a ROLLBACK runs only while a
    // transaction is still open.
    if (!m_done && m_connection.inTransaction()) {
        try {
            m_connection.executeCached(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // Nothing more can be done; the engine rolls back when the connection closes.
        }
    }
}

void Transaction::commit()
{
    m_connection.executeCached(QStringLiteral("COMMIT"));
    // m_done is set only after COMMIT succeeds, so a failed COMMIT is still rolled back by the
    // destructor.
    m_done = true;
}

} // namespace lumo::server::engine
