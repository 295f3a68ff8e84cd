#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// A small RAII layer over the SQLite C API. Values are QVariant: null, qint64, double, QString,
// QByteArray (bool binds as 0/1). Every failure throws engine::Error carrying the engine's message.
namespace lumo::server::engine {

class Error : public std::runtime_error {
public:
    enum class Kind { Sql, Cancelled };
    Error(const QString& message, int code = 1, Kind kind = Kind::Sql);

    QString message() const { return m_message; }
    int code() const { return m_code; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    int m_code;
    Kind m_kind;
};

// Where a result column comes from, as the engine reports it.
struct ColumnInfo {
    QString name;     // result name (alias)
    QString table;    // origin table, empty for expressions
    QString column;   // origin column
    QString declType; // declared type of the origin column, e.g. "TEXT(50)", "BOOLEAN"
    bool primaryKey = false;
    bool notNull = false;
    bool autoIncrement = false;
};

class Connection;

class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }
    QString sql() const;
    bool isReadOnly() const;
    int parameterCount() const;

    // Binds ? placeholders, 1-based.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariantList& values);
    // Binds text already in UTF-8 (a QByteArray would bind as a blob).
    void bindUtf8(int index, const QByteArray& text);
    // A column's text in UTF-8, as stored.
    QByteArray utf8(int column) const;
    void clearBindings();

    // Steps once; true while a row is available.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    ColumnInfo columnInfo(int column) const;
    QVariant value(int column) const;
    QVariantList row() const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    friend class Connection;
    Statement(Connection* connection, sqlite3_stmt* stmt, bool cached = false);
    void release();

    Connection* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_cached = false;    // goes back to the connection's cache instead of being finalized
    bool m_own = false;       // the server's own: compiled, and recompiled, past the authorizer
    quint64 m_generation = 0; // the cache generation it was compiled in
};

class Connection {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    // Opens with WAL, synchronous=FULL, a busy timeout and the dialect functions registered.
    explicit Connection(const QString& path, Mode mode = Mode::ReadWrite);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    QString path() const { return m_path; }

    // Whether this connection's statements are the server's own. The schema's guards ask
    // (lumo_trusted()) before they let a statement change what only the server's operations may:
    // settled bills, audits, the ledger, the counters. Connections are trusted until a session
    // hands one to its client's statements.
    void setTrusted(bool trusted) { m_books->trusted = trusted; }
    bool isTrusted() const { return m_books->trusted; }
    // The journal's triggers note each changed row of a money or stock table here (one JSON
    // object per row, in UTF-8: table, key, old and new values) while collecting is on; whoever
    // writes the journal entry takes them in the same transaction.
    // A statement that would note more than `limitBytes` fails instead: a client's one statement
    // over a million rows must not take the server's memory with it.
    void collectJournalRows(bool on, qsizetype limitBytes = 64 * 1024 * 1024)
    {
        m_books->collecting = on;
        m_books->limitBytes = limitBytes;
    }
    QList<QByteArray> takeJournalRows()
    {
        m_books->bytes = 0;
        return std::exchange(m_books->rows, {});
    }
    qsizetype journalRowCount() const { return m_books->rows.size(); }
    // Forgets the rows noted after the first `count`: their savepoint rolled back.
    void dropJournalRowsFrom(qsizetype count);
    // Whether a statement since the last call changed users, groups or rights (the schema's
    // standing triggers call lumo_standing_changed()).
    bool takeStandingChanged() { return std::exchange(m_books->standingChanged, false); }
    sqlite3* handle() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Called with the text of every statement before it is prepared; returning false cancels
    // the statement (it then throws Error of kind Cancelled).
    using StatementGuard = std::function<bool(const QString& sql)>;
    void setStatementGuard(StatementGuard guard) { m_guard = std::move(guard); }

    // sqlite3_set_authorizer with a C++ callback; an empty function removes it. The connection's
    // own fixed statements (executeCached: transactions and savepoints) are not put to it.
    using Authorizer =
        std::function<int(int action, const char* a, const char* b, const char* db, const char* trigger)>;
    void setAuthorizer(Authorizer authorizer);

    // Called after every compilation with the compiled statement (null when compiling failed),
    // so that a statement can be judged as a whole once the authorizer has seen its parts. It
    // refuses a statement by throwing.
    using CompiledCheck = std::function<void(sqlite3_stmt* compiled)>;
    void setCompiledCheck(CompiledCheck check);

    // Asked while a statement runs and while it waits for another connection's lock: returning
    // true interrupts the statement, which then fails with SQLITE_INTERRUPT.
    using InterruptCheck = std::function<bool()>;
    void setInterruptCheck(InterruptCheck check);

    // Commits stop waiting for the log to reach the disk: `committed` is called (from inside the
    // step that committed) after each commit that added to the log, and whoever made the commit
    // must have the log flushed before telling anyone of it. Checkpoints still sync, and run when
    // they did before.
    using CommitNotice = std::function<void()>;
    void deferLogSync(CommitNotice committed);
    // The write-ahead log's file name, as the engine names it.
    QString logFile() const;

    Statement prepare(const QString& sql);
    // As prepare(), but the compiled statement is kept when the Statement ends and handed out
    // again for the same text: for the statements a server runs over and over (applies,
    // batches), whose compilation (triggers included) costs more than running them. Compiled
    // statements keep the authorizer's verdict, so the cache is cleared whenever the authorizer
    // or the rights it reads change (statements in use then are not kept when they end).
    Statement prepareCached(const QString& sql);
    // Runs a fixed statement of the server's own (a savepoint) from a cache of its own, unguarded.
    void executeCached(const QString& sql);
    // Compiles a statement of the server's own with parameters (its bookkeeping inside a client's
    // transaction) past the guard, the authorizer and the compiled check. Kept beside
    // executeCached()'s statements for the next call with the same text: bookkeeping that runs
    // with every keyed write should not be compiled every time.
    Statement prepareOwn(const QString& sql);
    void clearStatementCache();
    // Prepares without the statement guard, for reading a query's column metadata only; kept in
    // the statement cache like prepareCached().
    Statement describe(const QString& sql);
    // Runs one statement with parameters to completion; returns the number of rows changed.
    qint64 execute(const QString& sql, const QVariantList& params = {});
    // Runs a script of statements without parameters (schema creation).
    void executeScript(const QString& sql);
    QVariant queryValue(const QString& sql, const QVariantList& params = {});

    qint64 lastInsertRowId() const;
    qint64 changes() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);
    QStringList tableNames();
    QStringList columnNames(const QString& table);

private:
    friend class Statement;
    [[noreturn]] void throwError(int rc, const QString& context = {}) const;
    static int authorizerTrampoline(void* user, int action, const char* a, const char* b, const char* db,
                                    const char* trigger);
    void runGuard(const QString& sql);
    Statement prepareChecked(const QString& sql, bool cached = false);
    Statement takeCached(const QString& sql);
    void recycle(sqlite3_stmt* stmt, quint64 generation);
    void recycleOwn(sqlite3_stmt* stmt);
    sqlite3_stmt* compileOwn(const QString& sql);
    int stepOwn(sqlite3_stmt* stmt);

    static constexpr int MaxCachedStatements = 64;

    sqlite3* m_db = nullptr;
    QString m_path;
    StatementGuard m_guard;
    struct AuthorizerHook {
        Authorizer authorize;
        bool compilingOwn = false; // compiling (or the engine recompiling) one of the server's own
    };
    std::unique_ptr<AuthorizerHook> m_authorizer;
    std::unique_ptr<CompiledCheck> m_compiledCheck;
    // On the heap: the engine holds its address, which must survive a move of the connection.
    std::unique_ptr<InterruptCheck> m_interruptCheck;
    struct LogHook {
        CommitNotice committed;
        int checkpointFrames; // the automatic checkpoint's threshold the hook takes over
    };
    static int logTrampoline(void* user, sqlite3* db, const char* database, int frames);
    std::unique_ptr<LogHook> m_logHook; // on the heap for the same reason
    struct Books {
        bool trusted = true;
        bool collecting = false;
        QList<QByteArray> rows;
        qsizetype bytes = 0; // of `rows`
        qsizetype limitBytes = 0;
        bool standingChanged = false;
    };
    std::unique_ptr<Books> m_books; // the engine's functions hold its address
    QMultiHash<QString, sqlite3_stmt*> m_idleStatements;
    // executeCached's and prepareOwn's, never handed to a client text
    QHash<QString, sqlite3_stmt*> m_ownStatements;
    // Bumped by clearStatementCache(): statements in use then are finalized when they end.
    quint64 m_generation = 0;
};

// Rolls back unless commit() was called.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    explicit Transaction(Connection& connection, Kind kind = Kind::Immediate);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace lumo::server::engine
