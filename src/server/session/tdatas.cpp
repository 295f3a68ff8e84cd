/*
 * Answers one client session's requests: handle passes each request to answer, which sets the
 * statement deadline, re-reads the user's rights when they changed, runs the operation through the
 * operations table and turns every exception into an error reply; handle then flushes the log
 * syncs deferred during the request before the reply leaves. Client statements run on guarded
 * connections whose authorizer judges them by the current user, while server operations use their
 * own connections under the server rule. Writes go through keyedWrite or apply, which take a write
 * turn, answer a repeated request key from its record, write a journal row and bump the file's
 * standing epoch when rights changed. Sign-in and password changes take a check slot and count
 * failures in the SignInGate.
 */
#include "server/session/tdatas.h"

#include "server/database/account_sets.h"
#include "server/database/compaction.h"
#include "server/database/password_hash.h"
#include "server/database/write_gate.h"
#include "server/providers/apply.h"
#include "server/providers/result_set.h"
#include "server/schema/schema.h"
#include "server/session/command_guard.h"
#include "server/session/op_failure.h"
#include "server/session/permission_map.h"
#include "server/session/request_journal.h"
#include "server/session/resume_token.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace lumo::server::session {

namespace op = protocol::op;
namespace error = protocol::error;
namespace key = protocol::key;
namespace userkey = protocol::userkey;

namespace {

// At most this many spare reader connections are kept for reuse; returnReader destroys any beyond
// it.
constexpr std::size_t kIdleReaders = 4;
// shouldInterrupt asks clientGone at most once per this interval; the stop flag and the deadline
// are checked on every call.
constexpr auto kPeerCheckInterval = std::chrono::milliseconds(50);

using detail::OpFailure;

QCborMap valueResult(const QCborValue& value)
{
    QCborMap result;
    result.insert(key::Value, value);
    return result;
}

QString argText(const QCborMap& args, const QString& name)
{
    return args.value(name).toString();
}

QVariantList paramsOf(const QCborMap& args)
{
    return protocol::fromCborArray(args.value(key::Params).toArray());
}

// A statement and its parameters as the journal keeps them.
QString statementText(const QString& sql, const QCborArray& params)
{
    // Example: "select * from T where ID = ?" with params [7] is kept as the text, a newline, "--
    // " and the readable form of [7].
    if (params.isEmpty())
        return sql;
    return sql + QStringLiteral("\n-- ") + readableText(params);
}

// Requests whose answer no right changes: reading on from an open cursor, the server's clock.
bool standingMatters(const QString& opName)
{
    // For these the user's rights are not re-read before the request runs.
    return opName != op::Fetch && opName != op::Close && opName != op::GetServerDate &&
           opName != op::GetServerDateTime && opName != op::Hello;
}

// Wrong passwords are counted per account set and user code.
QString userKey(const QString& databaseFile, const QString& code)
{
    // Example: code "sys" in a.db counts under "a.db|SYS", so the same code in another account set
    // is counted apart and letter case does not split one user's count.
    return databaseFile + QLatin1Char('|') + code.toUpper();
}

} // namespace

TDatas::TDatas(const database::DataFolder& folder, SessionLog& log, SessionContext context)
    : m_folder(folder)
    , m_log(log)
    , m_context(std::move(context))
{
    // A session given no gate shares the process-wide one, so its failures and check slots count
    // together with those of every other such session.
    if (!m_context.signInGate)
        m_context.signInGate = &SignInGate::shared();
}

TDatas::~TDatas()
{
    // Cursors hold compiled statements and point at m_fieldLists, so they are ended first, while
    // the connections and lists they use still exist.
    m_cursors.clear();
}

QCborMap TDatas::handle(const protocol::Request& request)
{
    const QCborMap reply = answer(request);
    QString failure;
    // A flush failure turns even a successful answer into an error, since the write it reports may
    // not have reached the disk.
    if (!m_unflushed.flush(&failure)) {
        m_log.append(QStringLiteral("Flushing the log to the disk failed: ") + failure);
        return protocol::errorReply(
            request.id, error::Sql,
            QStringLiteral("服务器写入磁盘出错，刚才的保存不能确认已存入磁盘；请通知管理员检查服务器的磁盘"));
    }
    return reply;
}

QCborMap TDatas::answer(const protocol::Request& request)
{
    const auto now = std::chrono::steady_clock::now();
    // The time limit starts anew with each request, with a separate limit while nobody is signed
    // in.
    m_deadline = now + (m_user ? m_context.limits.statementTime : m_context.limits.statementTimeBeforeSignIn);
    m_nextPeerCheck = now + kPeerCheckInterval;
    // Cleared so that only an interruption during this request can pick the timeout or cancel
    // reply below.
    m_interruption = Interruption::None;
    try {
        if (m_user && standingMatters(request.op))
            refreshStanding();
        return protocol::okReply(request.id, dispatch(request));
    } catch (const OpFailure& failure) {
        return protocol::errorReply(request.id, failure.code, failure.message);
    } catch (const providers::ReplyTooLarge& e) {
        return protocol::errorReply(request.id, error::TooLarge, QString::fromUtf8(e.what()));
    } catch (const engine::Error& e) {
        // Masking with 0xff keeps the primary result code of an extended one, so every interrupt
        // variant matches; the recorded reason then tells a timeout from the server stopping or
        // the client leaving.
        if ((e.code() & 0xff) == SQLITE_INTERRUPT && m_interruption == Interruption::Timeout) {
            const auto limit = std::chrono::duration_cast<std::chrono::seconds>(
                m_user ? m_context.limits.statementTime : m_context.limits.statementTimeBeforeSignIn);
            // At least 1 second is shown: a 500-millisecond limit casts to 0 seconds.
            return protocol::errorReply(
                request.id, error::Timeout,
                QStringLiteral("语句执行超过 %1 秒，已停止；请缩小查询范围").arg(std::max<qint64>(1, limit.count())));
        }
        if ((e.code() & 0xff) == SQLITE_INTERRUPT)
            return protocol::errorReply(request.id, error::Cancelled,
                                        QStringLiteral("语句已停止：服务器正在关闭或连接已断开"));
        // The transaction rolled back whole: say so, and that the disk is the reason.
        if ((e.code() & 0xff) == SQLITE_FULL)
            return protocol::errorReply(request.id, error::Busy,
                                        QStringLiteral("服务器磁盘已满，本次保存没有执行，数据没有改动；请通知管理员"));
        // Errors the connection marks as cancelled keep that code even when the engine's code is
        // not an interrupt.
        QString code = e.kind() == engine::Error::Kind::Cancelled ? error::Cancelled : error::Sql;
        // A write the authorizer refused to a session nobody signed in to: sign in first.
        if ((e.code() & 0xff) == SQLITE_AUTH && !m_user)
            code = error::NotSignedIn;
        return protocol::errorReply(request.id, code, e.message());
    } catch (const std::exception& e) {
        return protocol::errorReply(request.id, error::Sql, QString::fromUtf8(e.what()));
    }
}

// Every operation a client can call. A name that is not here is a bad request: there is no
// fallback, so a name only ever runs its own handler.
const QHash<QString, TDatas::Operation>& TDatas::operations()
{
    // Built once on first use; each entry pairs a handler with whether it needs a signed-in user.
    // Open and Fetch are listed for anyone because they refuse every provider but the two allowed
    // before sign-in themselves.
    static const QHash<QString, Operation> table = {
        // What a client needs before sign-in: Open and Fetch check their provider themselves.
        {op::Hello, {&TDatas::hello, Access::Anyone}},
        {op::GetAccounts, {&TDatas::getAccounts, Access::Anyone}},
        {op::ConnectAct, {&TDatas::connectAct, Access::Anyone}},
        {op::GetServerDate, {&TDatas::getServerDate, Access::Anyone}},
        {op::GetServerDateTime, {&TDatas::getServerDateTime, Access::Anyone}},
        {op::SignIn, {&TDatas::signIn, Access::Anyone}},
        {op::Resume, {&TDatas::resume, Access::Anyone}},
        {op::SignOut, {&TDatas::signOut, Access::SignedIn}},
        {op::Open, {&TDatas::open, Access::Anyone}},
        {op::Fetch, {&TDatas::fetch, Access::Anyone}},
        {op::Close, {&TDatas::close, Access::Anyone}},
        {op::ChangePassword, {&TDatas::changePassword, Access::SignedIn}},
        {op::GetTableNames, {&TDatas::getTableNames, Access::SignedIn}},
        {op::SetFilter, {&TDatas::setFilter, Access::SignedIn}},
        {op::CompactDatabase, {&TDatas::compactDatabase, Access::SignedIn}},
        {op::Apply, {&TDatas::apply, Access::SignedIn}},
        {op::Execute, {&TDatas::execute, Access::SignedIn}},
        {op::ExecuteBatch, {&TDatas::executeBatch, Access::SignedIn}},
        {op::BackupNow, {&TDatas::backupNow, Access::SignedIn}},
        {op::SetUserPassword, {&TDatas::setUserPassword, Access::SignedIn}},
        {op::CreateAccountSet, {&TDatas::createAccountSet, Access::SignedIn}},
        {op::RenameAccountSet, {&TDatas::renameAccountSet, Access::SignedIn}},
        {op::RemoveAccountSet, {&TDatas::removeAccountSet, Access::SignedIn}},
        {op::Checkout, {&TDatas::checkout, Access::SignedIn}},
        {op::SettleOnAccount, {&TDatas::settleOnAccount, Access::SignedIn}},
        {op::AuditDocument, {&TDatas::auditDocument, Access::SignedIn}},
        {op::UnauditDocument, {&TDatas::unauditDocument, Access::SignedIn}},
    };
    return table;
}

QCborMap TDatas::dispatch(const protocol::Request& request)
{
    const auto it = operations().constFind(request.op);
    if (it == operations().constEnd())
        throw OpFailure{error::BadRequest, QStringLiteral("unknown operation '%1'").arg(request.op)};
    // Sign-in is checked before the named right, because requireRight reads m_user.
    if (it->access == Access::SignedIn)
        requireSignedIn(request.op);
    if (const QString right = operationRight(request.op); !right.isEmpty())
        requireRight(right);
    // Calls the member handler through its pointer on this session.
    return (this->*(it->run))(request.args);
}

void TDatas::requireRight(const QString& right) const
{
    // The administrator passes every right check; others need the object name in the set
    // loadRights built from their groups.
    if (!m_user->isAdministrator && !m_user->rights.contains(right))
        throw OpFailure{error::Forbidden, missingRightMessage(right)};
}

void TDatas::requireItem(const QString& object, const QString& item, const QString& refusal) const
{
    // items maps an object name to the function items that any of the user's groups grants on it.
    if (!m_user->isAdministrator && !m_user->items.value(object).contains(item))
        throw OpFailure{error::Forbidden, refusal};
}

void TDatas::refreshStanding()
{
    // The file's epoch changes only when a committed write changed standing, so most requests
    // return here without a query.
    const quint64 epoch = m_standingEpoch->load();
    if (epoch == m_standingSeen)
        return;
    // Noted before the query, so a change committed while rights are read shows up again at the
    // next request.
    m_standingSeen = epoch;
    engine::Statement found =
        ownAccountDb().prepareOwn(QStringLiteral("SELECT uCode, uName, gID FROM main.AppUser WHERE ID = ?"));
    found.bind(1, m_user->id);
    // A user deleted meanwhile is signed out here: m_user goes, compiled statements are dropped
    // and the request fails with NotSignedIn.
    if (!found.step()) {
        m_log.append(QStringLiteral("Signed out: user %1 no longer exists").arg(m_user->code));
        m_user.reset();
        forgetCompiledStatements();
        throw OpFailure{error::NotSignedIn, QStringLiteral("您的用户已被删除，请重新登录")};
    }
    SignedInUser user;
    user.id = m_user->id;
    user.code = found.value(0).toString();
    user.name = found.value(1).toString();
    user.groups = found.value(2).toString();
    // Ends the lookup statement before loadRights prepares its own on the same connection.
    found = engine::Statement();
    loadRights(&user);
    // Only a change of rights, items or code replaces the user and drops compiled statements;
    // otherwise just the display name is taken over.
    if (user.rights != m_user->rights || user.items != m_user->items || user.code != m_user->code) {
        m_log.append(QStringLiteral("Rights of user %1 re-read").arg(user.code));
        m_user = std::move(user);
        forgetCompiledStatements(); // compiled statements carry the old verdicts
    } else {
        m_user->name = user.name;
    }
}

void TDatas::beginWrite(engine::Connection& db)
{
    // Discards journal rows and a standing-changed flag left from earlier work, so what committed
    // reads afterwards belongs to this write alone.
    db.takeJournalRows();
    db.takeStandingChanged();
}

void TDatas::committed(engine::Connection& db)
{
    // Bumping the file's epoch makes every session on that file re-read its rights at its next
    // request through refreshStanding.
    if (db.takeStandingChanged())
        database::standingEpoch(db.path()).fetch_add(1);
}

void TDatas::journal(engine::Connection& db, const QString& action, const QString& statement, const QStringList& tables)
{
    // A workstation as people know it: 192.168.1.20, not the IPv6 form the listener reports.
    QString workstation = m_context.peerAddress;
    // Only the mapped IPv4 form with exactly three dots loses its seven-character prefix; a plain
    // IPv6 address stays as it is.
    if (workstation.startsWith(QLatin1String("::ffff:")) && workstation.count(QLatin1Char('.')) == 3)
        workstation.remove(0, 7);
    // The account set is named by the directory that holds the database file.
    const JournalAuthor author{QFileInfo(m_databaseFile).dir().dirName(), m_user->code, m_user->name, workstation};
    appendJournal(db, author, {action, statement, tables});
}

void TDatas::requireSignedIn(const QString& opName) const
{
    if (!m_user)
        throw OpFailure{error::NotSignedIn, QStringLiteral("请先登录（%1）").arg(opName)};
}

bool TDatas::allowedBeforeSignIn(const QString& providerName) const
{
    return providerName.compare(QLatin1String("dspAccounts"), Qt::CaseInsensitive) == 0 ||
           providerName.compare(QLatin1String("pVersionInfor"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- connections

bool TDatas::guard(const QString& sql)
{
    // Each statement starts with a fresh compile state, so a refusal or a password-column read
    // from an earlier compile cannot carry into this one.
    m_compile = CompileState();
    // A statement refused here is logged as not executed and the guard answers false; an accepted
    // one is logged as it stands.
    if (!commandAllowed(sql)) {
        m_log.append(QStringLiteral("Not Execute: ") + sql);
        return false;
    }
    m_log.append(sql);
    return true;
}

ClientStanding TDatas::standing() const
{
    // The authorizer calls this anew for every action, so it judges by whoever is signed in at
    // that moment; rights points into m_user.
    ClientStanding who;
    if (m_user) {
        who.signedIn = true;
        who.administrator = m_user->isAdministrator;
        who.rights = &m_user->rights;
    }
    return who;
}

bool TDatas::shouldInterrupt()
{
    // Checked in this order: server stopping, then the deadline, then a departed client; the first
    // that applies is recorded for answer to choose its reply.
    if (m_context.serverStopping && m_context.serverStopping->load(std::memory_order_relaxed)) {
        m_interruption = Interruption::ServerStopping;
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_deadline) {
        m_interruption = Interruption::Timeout;
        return true;
    }
    // The peer check runs only when a clientGone callback exists and its interval has passed.
    if (m_context.clientGone && now >= m_nextPeerCheck) {
        m_nextPeerCheck = now + kPeerCheckInterval;
        if (m_context.clientGone()) {
            m_interruption = Interruption::ClientGone;
            return true;
        }
    }
    return false;
}

std::size_t TDatas::cursorLimit() const
{
    return m_user ? m_context.limits.cursors : m_context.limits.cursorsBeforeSignIn;
}

engine::Connection TDatas::openGuarded(const QString& path, bool readOnly)
{
    engine::Connection db(path, readOnly ? engine::Connection::Mode::ReadOnly : engine::Connection::Mode::ReadWrite);
    // A REPLACE that deletes a row meets the schema's delete guards too.
    db.executeScript(QStringLiteral("PRAGMA recursive_triggers = ON;"));
    if (!readOnly) {
        // Its commits reach the disk in shared flushes, before the reply that tells of them.
        database::WalFlush& log = database::WalFlush::forLog(db.logFile());
        // Commits on this connection defer their log sync: each notes the log and its committed
        // position in m_unflushed, which handle flushes before replying.
        db.deferLogSync([this, &log] { m_unflushed.note(log, log.committed()); });
    }
    // Under the System role the authorizer refuses every row write of a client statement except
    // the engine's own schema-table bookkeeping.
    const DatabaseRole role = path == m_folder.systemDatabase() ? DatabaseRole::System : DatabaseRole::Account;
    db.setStatementGuard([this](const QString& sql) { return guard(sql); });
    // The authorizer reads standing() and m_compile at each call, so sign-in and sign-out take
    // effect without reopening the connection.
    db.setAuthorizer([this, role](int action, const char* a, const char* b, const char*, const char* trigger) {
        return authorizeClient(standing(), role, &m_compile, action, a, b, trigger);
    });
    // After each compile, checkClientCompiled turns a recorded refusal into its message and resets
    // m_compile for the next statement.
    db.setCompiledCheck([this](sqlite3_stmt* compiled) { checkClientCompiled(compiled, &m_compile); });
    db.setInterruptCheck([this] { return shouldInterrupt(); });
    // The schema's guards hold what only the server's operations change.
    db.setTrusted(false);
    db.collectJournalRows(true, m_context.limits.replyBytes);
    // No single value larger than a reply can carry.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, int(m_context.limits.replyBytes));
    return db;
}

engine::Connection TDatas::openOwn(const QString& path)
{
    engine::Connection db(path, engine::Connection::Mode::ReadWrite);
    // Only account files defer their syncs and collect journal rows; the system database's own
    // connection does neither.
    if (path != m_folder.systemDatabase()) {
        // Operations' commits reach the disk in the shared flushes, as the client's writes do.
        database::WalFlush& log = database::WalFlush::forLog(db.logFile());
        db.deferLogSync([this, &log] { m_unflushed.note(log, log.committed()); });
        db.collectJournalRows(true, m_context.limits.replyBytes);
    }
    // Every server statement is logged and none is refused here; the authorizer below still judges
    // it.
    db.setStatementGuard([this](const QString& sql) {
        m_log.append(sql);
        return true;
    });
    db.setAuthorizer([](int action, const char* a, const char* b, const char*, const char* trigger) {
        return authorizeServer(action, a, b, trigger);
    });
    db.setInterruptCheck([this] { return shouldInterrupt(); });
    return db;
}

void TDatas::upgradeSystemDatabase()
{
    // Runs once per session, on a short-lived connection of its own, before the first system
    // connection opens.
    if (m_systemUpgraded)
        return;
    engine::Connection upgrade(m_folder.systemDatabase(), engine::Connection::Mode::ReadWrite);
    schema::upgradeSystemDatabase(upgrade);
    m_systemUpgraded = true;
}

engine::Connection& TDatas::systemDb()
{
    if (!m_system) {
        upgradeSystemDatabase();
        m_system.emplace(openGuarded(m_folder.systemDatabase(), false));
    }
    return *m_system;
}

engine::Connection& TDatas::ownSystemDb()
{
    if (!m_ownSystem) {
        upgradeSystemDatabase();
        m_ownSystem.emplace(openOwn(m_folder.systemDatabase()));
    }
    return *m_ownSystem;
}

engine::Connection& TDatas::accountDb()
{
    // Needs ConnectAct first: with no file chosen, every operation that needs the account set
    // fails with NoAccount.
    if (m_databaseFile.isEmpty())
        throw OpFailure{error::NoAccount, QStringLiteral("尚未选择帐套")};
    if (!m_account) {
        // The shared lease is taken before the existence check and the upgrade, and kept in
        // m_accountLease only once the connection is open; a throw on the way drops it.
        database::FileLease lease = database::FileLease::shared(m_databaseFile);
        if (!QFileInfo::exists(m_databaseFile))
            throw engine::Error(QStringLiteral("unable to open database file: %1").arg(m_databaseFile));
        {
            // The upgrade runs on its own connection, closed at the end of the block before the
            // guarded one opens.
            engine::Connection upgrade(m_databaseFile, engine::Connection::Mode::ReadWrite);
            schema::upgradeAccountDatabase(upgrade);
        }
        m_account.emplace(openGuarded(m_databaseFile, false));
        m_accountLease = std::move(lease);
    }
    return *m_account;
}

engine::Connection& TDatas::ownAccountDb()
{
    if (!m_ownAccount) {
        // Called for its effects: the upgrade and the lease that accountDb holds.
        accountDb(); // upgrades the file and holds its lease
        m_ownAccount.emplace(openOwn(m_databaseFile));
    }
    return *m_ownAccount;
}

std::unique_ptr<engine::Connection> TDatas::takeReader()
{
    // Makes sure the account set is chosen, upgraded and leased before a reader opens on it.
    accountDb();
    // The most recently returned reader is reused first.
    if (!m_idleReaders.empty()) {
        std::unique_ptr<engine::Connection> reader = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
        return reader;
    }
    return std::make_unique<engine::Connection>(openGuarded(m_databaseFile, false));
}

void TDatas::returnReader(std::unique_ptr<engine::Connection> reader)
{
    // Null readers, as system cursors have, and readers beyond the pool size are destroyed here.
    if (reader && m_idleReaders.size() < kIdleReaders)
        m_idleReaders.push_back(std::move(reader));
}

void TDatas::closeCursor(std::map<qint64, OpenCursor>::iterator it)
{
    // The statement is finalised before its connection is moved to the pool or destroyed.
    it->second.cursor.reset(); // finalise the statement before its connection moves
    returnReader(std::move(it->second.connection));
    m_cursors.erase(it);
}

// Compiled statements carry the verdicts of the user they were compiled for.
void TDatas::forgetCompiledStatements()
{
    // Also drops the compile state and column lists that rest on the old verdicts; open cursors
    // keep running, only their connections' caches are cleared.
    m_compile = CompileState();
    m_fieldLists.clear();
    if (m_system)
        m_system->clearStatementCache();
    if (m_account)
        m_account->clearStatementCache();
    for (const auto& reader : m_idleReaders)
        reader->clearStatementCache();
    for (auto& [id, open] : m_cursors) {
        if (open.connection)
            open.connection->clearStatementCache();
    }
}

void TDatas::closeAccount()
{
    // Only cursors owning an account reader end; system-database cursors, whose connection is
    // null, stay open.
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (it->second.connection)
            it = m_cursors.erase(it);
        else
            ++it;
    }
    m_idleReaders.clear();
    m_fieldLists.clear();
    // m_databaseFile is kept, so accountDb reopens the same file at its next use.
    m_account.reset();
    m_ownAccount.reset();
    // The lease goes last, after every connection on the file is closed.
    m_accountLease.release();
}

// ---------------------------------------------------------------- operations

QCborMap TDatas::hello(const QCborMap&)
{
    QCborMap result;
    result.insert(key::Server, QStringLiteral("LumoServer"));
    result.insert(key::Version, protocol::Version);
    return result;
}

QCborMap TDatas::getAccounts(const QCborMap&)
{
    try {
        // Reads through the own connection, so it works before sign-in; 0 when the account list
        // has a row, -1 when it is empty or cannot be read.
        engine::Statement rows = ownSystemDb().prepare(QStringLiteral("select 1 from main.Act_LUMOSys limit 1"));
        return valueResult(rows.step() ? 0 : -1);
    } catch (const engine::Error&) {
        return valueResult(-1);
    }
}

QCborMap TDatas::connectAct(const QCborMap& args)
{
    const QString code = argText(args, key::DataBaseName);
    // An unusable code answers -1 without changing the session.
    if (!database::isSafeAccountCode(code))
        return valueResult(-1);
    // Example: a session signed in on set A that asks for A again gets 0, and asking for B gets -1
    // with A still chosen.
    const QString file = m_folder.accountDatabase(code);
    // A session stays on its account set once it signed in there or opened it, whatever else it
    // does (a compaction closes the connection, not the choice): another needs a new session.
    if (m_user || m_account)
        return valueResult(file == m_databaseFile ? 0 : -1);
    // Only the file is remembered; nothing opens until the first operation that needs it.
    m_databaseFile = file;
    return valueResult(0);
}

QCborMap TDatas::getServerDate(const QCborMap&)
{
    return valueResult(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

QCborMap TDatas::getServerDateTime(const QCborMap&)
{
    return valueResult(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TDatas::loadRights(SignedInUser* user)
{
    // The administrator is the user code SYS in any letter case; no rights are loaded, since every
    // check passes it anyway.
    user->isAdministrator = user->code.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0;
    if (user->isAdministrator)
        return;
    QStringList ids;
    // Only runs of digits, optionally negative, reach the IN list: groups "1, 3;x" give "1,3", and
    // text with no number leaves the user with no rights.
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto it = number.globalMatch(user->groups); it.hasNext();)
        ids.append(it.next().captured(0));
    if (ids.isEmpty())
        return;
    try {
        engine::Statement rows = ownAccountDb().prepareOwn(
            QStringLiteral("select ObjectName, FuncItems from main.Sys_GroupFuncRight where UserGroupNo in (%1)")
                .arg(ids.join(QLatin1Char(','))));
        // One row per group and object; items split on commas and are trimmed, so "Add, Edit"
        // gives Add and Edit.
        while (rows.step()) {
            const QString object = rows.value(0).toString();
            user->rights.insert(object);
            // A user in several groups may do what any of them may.
            for (const QString& item : rows.value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                user->items[object].insert(item.trimmed());
        }
    } catch (const engine::Error&) {
        // A database without the rights tables grants nothing beyond the menus.
    }
}

SignInGate::Slot TDatas::passwordSlot()
{
    // The stop callback lets a waiting check give up when the server stops or the client leaves;
    // that and a full queue both answer Busy.
    std::optional<SignInGate::Slot> slot = m_context.signInGate->enter([this] {
        return (m_context.serverStopping && m_context.serverStopping->load()) ||
               (m_context.clientGone && m_context.clientGone());
    });
    if (!slot)
        throw OpFailure{error::Busy, QStringLiteral("服务器正忙，请稍后再试")};
    return std::move(*slot);
}

bool TDatas::passwordMatches(const QString& stored, const QString& password)
{
    // The slot is held until return, so this check counts against concurrentChecks for its whole
    // run.
    const SignInGate::Slot slot = passwordSlot();
    // A password never set and an unknown user cost a check too, so time tells nothing.
    if (stored.isEmpty()) {
        database::verifyPassword(database::decoyPasswordHash(), password);
        // With no password stored, only an empty password signs in.
        return password.isEmpty();
    }
    return database::verifyPassword(stored, password);
}

QString TDatas::hashPassword(const QString& password)
{
    const SignInGate::Slot slot = passwordSlot();
    return database::hashPassword(password);
}

// Repeated wrong passwords for this user or from this address: no check until the wait is over.
void TDatas::refuseWhileAttemptsWait(const QString& attempts) const
{
    // Keyed by the user key and by the peer address; the longer of their two waits applies.
    if (const int wait = m_context.signInGate->secondsToWait(attempts, m_context.peerAddress); wait > 0)
        throw OpFailure{error::Busy, QStringLiteral("密码错误次数过多，请 %1 秒后再试").arg(wait)};
}

QCborMap TDatas::signIn(const QCborMap& args)
{
    const QString code = argText(args, key::UserCode);
    const QString password = argText(args, key::Password);
    // Opening the own account connection first fails with NoAccount before anything is counted
    // when no account set was chosen.
    engine::Connection& db = ownAccountDb();
    SignInGate& gate = *m_context.signInGate;
    const QString attempts = userKey(m_databaseFile, code);
    // Checked before the user is looked up, so a waiting key gets no password check at all.
    refuseWhileAttemptsWait(attempts);
    SignedInUser user;
    QString stored;
    bool known = false;
    {
        engine::Statement row =
            db.prepare(QStringLiteral("select ID, uCode, uName, uPassword, gID from main.AppUser where uCode = ?"));
        row.bind(1, code);
        known = row.step();
        if (known) {
            user.id = row.value(0).toLongLong();
            user.code = row.value(1).toString();
            user.name = row.value(2).toString();
            stored = row.value(3).toString();
            user.groups = row.value(4).toString();
        }
    }
    // The check runs for unknown users too, against an empty stored value, so both paths spend one
    // slot.
    const bool matches = passwordMatches(known ? stored : QString(), password);
    if (!known || !matches) {
        gate.failed(attempts, m_context.peerAddress);
        // 1 means an unknown user code, 2 a wrong password; both count as a failure for the user
        // key and for the address.
        return valueResult(known ? 2 : 1);
    }
    // Success clears the failure count of this user key and of the whole address.
    gate.succeeded(attempts, m_context.peerAddress);
    QCborMap result = completeSignIn(std::move(user));
    // Only a fresh sign-in issues a token; resume completes without one.
    result.insert(key::ResumeToken, issueResumeToken());
    return result;
}

QCborMap TDatas::completeSignIn(SignedInUser user)
{
    // Read before the rights: a change meanwhile has them read again at the next request.
    m_standingEpoch = &database::standingEpoch(m_databaseFile);
    m_standingSeen = m_standingEpoch->load();
    loadRights(&user);
    QCborMap userMap;
    userMap.insert(userkey::Id, user.id);
    userMap.insert(userkey::Code, user.code);
    userMap.insert(userkey::Name, user.name);
    userMap.insert(userkey::Groups, user.groups);
    m_user = std::move(user);
    // Statements compiled before sign-in carry the not-signed-in verdicts and are dropped.
    forgetCompiledStatements();
    QCborMap result = valueResult(0);
    result.insert(key::User, userMap);
    return result;
}

// What a resume token was issued for: the user's password hash, groups and rights. A change of
// any of them voids the user's tokens without anyone having to find them.
QString TDatas::standingOf(qint64 userId)
{
    // Example: code, stored password hash, group text and sorted rights are joined by newlines, as
    // in "ABC", the hash, "1,3" and "Goods,Sales"; any field that differs changes the SHA-256 hex.
    engine::Statement row =
        ownAccountDb().prepare(QStringLiteral("select uCode, uPassword, gID from main.AppUser where ID = ?"));
    row.bind(1, userId);
    // A user that no longer exists gives an empty string, which resume treats as a mismatch.
    if (!row.step())
        return {};
    SignedInUser user;
    user.code = row.value(0).toString();
    user.groups = row.value(2).toString();
    loadRights(&user);
    QStringList rights(user.rights.cbegin(), user.rights.cend());
    // Sorted because QSet order is not fixed; the same rights must always give the same hash.
    rights.sort();
    const QString standing = user.code + QLatin1Char('\n') + row.value(1).toString() + QLatin1Char('\n') + user.groups +
                             QLatin1Char('\n') + rights.join(QLatin1Char(','));
    return QString::fromLatin1(QCryptographicHash::hash(standing.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString TDatas::issueResumeToken()
{
    const ResumeToken token = ResumeToken::issue();
    engine::Connection& db = ownSystemDb();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Expired tokens of every user are purged each time one is issued.
    db.execute(QStringLiteral("delete from main.Lumo_ResumeToken where ExpiresAt < ?"), {now});
    // Stored by hash, with the account file, peer address and standing; only the token text goes
    // back to the client.
    db.execute(QStringLiteral("insert into main.Lumo_ResumeToken (TokenHash, UserID, DatabaseFile, Peer, Standing, "
                              "ExpiresAt) values (?, ?, ?, ?, ?, ?)"),
               {token.hash, m_user->id, m_databaseFile, m_context.peerAddress, standingOf(m_user->id),
                now + ResumeToken::LifetimeSeconds});
    return token.text;
}

QCborMap TDatas::resume(const QCborMap& args)
{
    // A signed-in session cannot resume another user.
    if (m_user)
        throw OpFailure{error::BadRequest, QStringLiteral("already signed in")};
    // Fails with NoAccount unless ConnectAct chose a file, and opens that file so the own
    // connection can be used.
    accountDb(); // ConnectAct chose the account set
    const QString hash = ResumeToken::hashOf(argText(args, key::ResumeToken));
    engine::Statement row =
        ownSystemDb().prepare(QStringLiteral("select UserID, DatabaseFile, Peer, Standing from main.Lumo_ResumeToken "
                                             "where TokenHash = ? and ExpiresAt >= ?"));
    // Only a token not yet expired is found; one used from another address or for another account
    // set answers 1 just as an unknown one does.
    row.bindAll({hash, QDateTime::currentSecsSinceEpoch()});
    // Refused alike whatever does not match: the answer tells an attacker nothing.
    if (!row.step() || row.value(1).toString() != m_databaseFile || row.value(2).toString() != m_context.peerAddress)
        return valueResult(1);
    const qint64 userId = row.value(0).toLongLong();
    const QString standing = row.value(3).toString();
    // A change of password, groups or rights since the token was issued answers 1 here.
    if (standing.isEmpty() || standingOf(userId) != standing)
        return valueResult(1);
    engine::Statement found =
        ownAccountDb().prepare(QStringLiteral("select ID, uCode, uName, gID from main.AppUser where ID = ?"));
    found.bind(1, userId);
    if (!found.step())
        return valueResult(1);
    SignedInUser user;
    user.id = found.value(0).toLongLong();
    user.code = found.value(1).toString();
    user.name = found.value(2).toString();
    user.groups = found.value(3).toString();
    return completeSignIn(std::move(user));
}

QCborMap TDatas::signOut(const QCborMap& args)
{
    // Only the stored token row is deleted; this session's m_user is left as it is.
    ownSystemDb().execute(QStringLiteral("delete from main.Lumo_ResumeToken where TokenHash = ?"),
                          {ResumeToken::hashOf(argText(args, key::ResumeToken))});
    return {};
}

QCborMap TDatas::changePassword(const QCborMap& args)
{
    const QString oldPassword = argText(args, key::OldPassword);
    const QString newPassword = argText(args, key::NewPassword);
    engine::Connection& db = ownAccountDb();
    SignInGate& gate = *m_context.signInGate;
    // Failures count under the signed-in user's key, so wrong old passwords also lengthen that
    // user's sign-in wait.
    const QString attempts = userKey(m_databaseFile, m_user->code);
    refuseWhileAttemptsWait(attempts);
    const QString stored =
        db.queryValue(QStringLiteral("select uPassword from main.AppUser where ID = ?"), {m_user->id}).toString();
    // 2 means the old password is wrong, and nothing is written.
    if (!passwordMatches(stored, oldPassword)) {
        gate.failed(attempts, m_context.peerAddress);
        return valueResult(2);
    }
    // The new hash is made before the write turn and the transaction are taken, so the slow check
    // holds neither.
    const QString hash = hashPassword(newPassword);
    // The journal gets the action and the table only; the hash never reaches it.
    return keyedWrite(db, std::nullopt, [&](JournalEntry* entry) {
        db.execute(QStringLiteral("update main.AppUser set uPassword = ? where ID = ?"), {hash, m_user->id});
        *entry = {op::ChangePassword, QString(), {QStringLiteral("AppUser")}};
        return valueResult(0);
    });
}

QCborMap TDatas::getTableNames(const QCborMap&)
{
    // Names joined with '|'.
    return valueResult(accountDb().tableNames().join(QLatin1Char('|')));
}

QCborMap TDatas::setFilter(const QCborMap& args)
{
    const QString dataset = argText(args, key::Dataset);
    const QString filter = argText(args, key::Filter);
    const providers::ProviderDef* def = providers::findProvider(dataset);
    // Example: "Goods" finds provider Goods, or failing that pGoods.
    if (!def)
        def = providers::findProvider(QStringLiteral("p") + dataset);
    if (!def)
        throw OpFailure{error::NotFound, QStringLiteral("no dataset named '%1'").arg(dataset)};
    // A blank filter removes the provider's filter; the key is the lower-case provider name, as
    // queryOf reads it.
    if (filter.trimmed().isEmpty())
        m_filters.remove(def->name.toLower());
    else
        m_filters.insert(def->name.toLower(), filter);
    return {};
}

QCborMap TDatas::compactDatabase(const QCborMap&)
{
    // The session's account connections and readers close first; the chosen file stays, so the
    // next use reopens it. Replies 1 on success, 0 on failure.
    closeAccount();
    return valueResult(database::compactFile(m_databaseFile) ? 1 : 0);
}

const providers::ProviderDef& TDatas::provider(const QString& name) const
{
    const providers::ProviderDef* def = providers::findProvider(name);
    if (!def)
        throw OpFailure{error::NotFound, QStringLiteral("no provider named '%1'").arg(name)};
    return *def;
}

QString TDatas::queryOf(const providers::ProviderDef& def, const QCborMap& args) const
{
    const QString commandText = argText(args, key::CommandText);
    // A nonblank client command text replaces the provider's query and ignores any filter.
    if (!commandText.trimmed().isEmpty())
        return commandText;
    if (def.query.isEmpty())
        throw OpFailure{error::BadRequest, QStringLiteral("provider %1 needs a command text").arg(def.name)};
    const QString filter = m_filters.value(def.name.toLower());
    if (filter.isEmpty())
        return def.query;
    // Example: query "select * from Goods" with filter "Price > 5" becomes "select * from (select
    // * from Goods) where Price > 5".
    return QStringLiteral("select * from (%1) where %2").arg(def.query, filter);
}

engine::Connection& TDatas::writeDbFor(const providers::ProviderDef& def)
{
    // System providers write to the system database, all others to the account set.
    return def.source == providers::Source::System ? systemDb() : accountDb();
}

QCborMap TDatas::open(const QCborMap& args)
{
    const providers::ProviderDef& def = provider(argText(args, key::Provider));
    const bool signedIn = m_user.has_value();
    // Before sign-in only dspAccounts and pVersionInfor open; any other fails as not signed in.
    if (!signedIn && !allowedBeforeSignIn(def.name))
        requireSignedIn(op::Open);
    const QString sql = queryOf(def, args);
    const QVariantList params = paramsOf(args);
    const QCborValue packet = args.value(key::PacketRecords);
    // An absent or non-integer PacketRecords gives -1, which is passed on to the first fetch.
    const qint64 packetRecords = packet.isInteger() ? packet.toInteger() : -1;
    providers::ReplyBudget budget(m_context.limits.replyBytes);

    // A cursor that stays open holds a read snapshot; on a connection of its own it never hides
    // this session's later writes from its later reads.
    std::unique_ptr<engine::Connection> ownReader;
    // Account providers read on a reader connection of their own; system providers share systemDb,
    // so their cursors own no connection.
    if (def.source == providers::Source::Account)
        ownReader = takeReader();
    engine::Connection& reader = ownReader ? *ownReader : systemDb();
    // Compiled on the guarded reader, so the authorizer judges it with the client's rights; only
    // then is its read-only flag known.
    engine::Statement statement = reader.prepareCached(sql);
    if (!statement.isReadOnly()) {
        // A command that writes runs to completion where writes belong, and opens no cursor.
        if (def.readOnly || !signedIn)
            throw OpFailure{error::BadRequest, QStringLiteral("provider %1 is read only").arg(def.name)};
        // The read compile is dropped and the reader returned before anything is written on the
        // writer connection.
        statement = engine::Statement();
        returnReader(std::move(ownReader));
        engine::Connection& writer = writeDbFor(def);
        return keyedWrite(writer, std::nullopt, [&](JournalEntry* entry) {
            // Prepared afresh on the writer; all its rows go into one reply within the budget.
            engine::Statement write = writer.prepare(sql);
            write.bindAll(params);
            QCborArray rows;
            providers::readRows(write, -1, &rows, &budget);
            *entry = {QStringLiteral("Open %1").arg(def.name), statementText(sql, args.value(key::Params).toArray()),
                      writtenTables(sql)};
            QCborMap result;
            // Cursor 0 with Eof true: nothing stays open.
            result.insert(key::Cursor, 0);
            result.insert(key::Fields, providers::describeFields(write));
            result.insert(key::Rows, rows);
            result.insert(key::Eof, true);
            return result;
        });
    }
    statement.bindAll(params);
    auto cursor = std::make_unique<providers::Cursor>(def.name, std::move(statement), &m_fieldLists);
    QCborMap result;
    result.insert(key::Fields, cursor->fields());
    result.insert(key::Rows, cursor->fetch(packetRecords, &budget));
    result.insert(key::Eof, cursor->eof());
    qint64 id = 0;
    // A query answered whole in the first packet opens no cursor and returns its reader to the
    // pool. Otherwise, as m_cursors is ordered by id, begin is the oldest cursor, ended when the
    // limit is reached.
    if (cursor->eof()) {
        cursor.reset();
        returnReader(std::move(ownReader));
    } else {
        // A client that never closes its cursors loses the oldest.
        if (m_cursors.size() >= cursorLimit())
            closeCursor(m_cursors.begin());
        id = m_nextCursor++;
        m_cursors.emplace(id, OpenCursor{std::move(ownReader), std::move(cursor)});
    }
    result.insert(key::Cursor, id);
    return result;
}

QCborMap TDatas::fetch(const QCborMap& args)
{
    const qint64 id = args.value(key::Cursor).toInteger();
    const auto it = m_cursors.find(id);
    if (it == m_cursors.end())
        throw OpFailure{error::NotFound, QStringLiteral("no open cursor %1").arg(id)};
    providers::Cursor& cursor = *it->second.cursor;
    // A cursor opened before sign-in stays readable only for the two providers allowed then.
    if (!m_user && !allowedBeforeSignIn(cursor.provider()))
        requireSignedIn(op::Fetch);
    const QCborValue count = args.value(key::Count);
    providers::ReplyBudget budget(m_context.limits.replyBytes);
    QCborMap result;
    try {
        // An absent or non-integer Count gives -1.
        result.insert(key::Rows, cursor.fetch(count.isInteger() ? count.toInteger() : -1, &budget));
    } catch (...) {
        closeCursor(it); // its rows are partly taken: the client opens the query again
        throw;
    }
    result.insert(key::Eof, cursor.eof());
    // At the end the cursor is closed and its reader goes back to the pool.
    if (cursor.eof())
        closeCursor(it);
    return result;
}

QCborMap TDatas::close(const QCborMap& args)
{
    const auto it = m_cursors.find(args.value(key::Cursor).toInteger());
    // An unknown id is ignored, so a second close also answers an empty reply.
    if (it != m_cursors.end())
        closeCursor(it);
    return {};
}

std::optional<QCborMap> TDatas::recordedReply(RequestJournal& journal, const std::optional<QString>& requestKey)
{
    // Requests without a key are never looked up and always run.
    if (!requestKey)
        return std::nullopt;
    // Records are kept per user and key, so equal keys of two users never meet.
    std::optional<QCborMap> reply = journal.recorded(m_user->id, *requestKey);
    if (reply)
        m_log.append(QStringLiteral("Answered from its record: request %1").arg(*requestKey));
    return reply;
}

QCborMap TDatas::apply(const QCborMap& args)
{
    const providers::ProviderDef& def = provider(argText(args, key::Provider));
    if (def.readOnly)
        throw OpFailure{error::BadRequest, QStringLiteral("provider %1 is read only").arg(def.name)};
    // Account-list and update rows change only through the server's own operations.
    if (def.source == providers::Source::System)
        throw OpFailure{error::Forbidden, QStringLiteral("帐套列表和程序更新只能由服务器的帐套管理修改")};
    const QCborValue maxErrorsValue = args.value(key::MaxErrors);
    // -1 when MaxErrors is absent or not an integer.
    const int maxErrors = maxErrorsValue.isInteger() ? static_cast<int>(maxErrorsValue.toInteger()) : -1;
    const QString sql = queryOf(def, args);
    engine::Connection& db = writeDbFor(def);
    const std::optional<QString> requestKey = requestKeyOf(args);
    // Held from the replay lookup to the end, so the lookup, the apply and its record happen
    // within one write turn.
    const database::WriteTurn turn(db, m_unflushed);
    RequestJournal journal(db);
    // A key already recorded answers with its stored reply and applies nothing.
    if (std::optional<QCborMap> reply = recordedReply(journal, requestKey))
        return *reply;
    const auto reply = [](const providers::ApplyResult& applied) {
        QCborMap result;
        result.insert(key::ErrorCount, applied.errorCount);
        result.insert(key::Errors, applied.errors);
        result.insert(key::Refreshed, applied.refreshed);
        return result;
    };
    beginWrite(db);
    const QCborArray changes = args.value(key::Changes).toArray();
    // The callback writes the journal row for the applied table and, with a key, the reply built
    // from the result it is given, both on this connection while applyChanges runs.
    const providers::ApplyResult applied = providers::applyChanges(
        db, sql, def.updateMode, changes, maxErrors, [&](const providers::ApplyResult& committing) {
            this->journal(db, QStringLiteral("Apply %1").arg(def.name), statementText(sql, changes),
                          {committing.table});
            if (requestKey)
                journal.record(m_user->id, *requestKey, reply(committing));
        });
    // The epoch bump follows only once applyChanges has returned.
    committed(db);
    return reply(applied);
}

QCborMap TDatas::execute(const QCborMap& args)
{
    engine::Connection& db = accountDb();
    const QString sql = argText(args, key::Sql);
    engine::Statement statement = db.prepareCached(sql);
    statement.bindAll(paramsOf(args));
    QCborMap result;
    // A read-only statement is stepped to its end with its rows dropped, and reports 0 rows
    // changed.
    if (statement.isReadOnly()) {
        const database::WriteTurn turn(db, m_unflushed);
        while (statement.step()) {
        }
        result.insert(key::RowsAffected, 0);
        return result;
    }
    return keyedWrite(db, std::nullopt, [&](JournalEntry* entry) {
        while (statement.step()) {
        }
        // changes() counts the rows changed by the last statement on this connection.
        result.insert(key::RowsAffected, db.changes());
        // Released before the journal row is written on the same connection.
        statement = engine::Statement();
        *entry = {op::Execute, statementText(sql, args.value(key::Params).toArray()), writtenTables(sql)};
        return result;
    });
}

QCborMap TDatas::executeBatch(const QCborMap& args)
{
    engine::Connection& db = accountDb();
    const QCborArray statements = args.value(key::Statements).toArray();
    const std::optional<QString> requestKey = requestKeyOf(args);
    // One budget for the whole batch, so all result rows together stay within one reply.
    providers::ReplyBudget budget(m_context.limits.replyBytes);
    // Every statement runs in one transaction: a failure throws before commit, and none of the
    // batch is journaled or recorded.
    return keyedWrite(db, requestKey, [&](JournalEntry* journalEntry) {
        QCborArray results;
        QStringList journalText;
        for (const QCborValue& item : statements) {
            const QCborMap entry = item.toMap();
            const QString sql = argText(entry, key::Sql);
            engine::Statement statement = db.prepareCached(sql);
            if (!statement.isReadOnly()) {
                journalText << statementText(sql, entry.value(key::Params).toArray());
                // Each table is listed once, compared without letter case.
                for (const QString& table : writtenTables(sql)) {
                    if (!journalEntry->tables.contains(table, Qt::CaseInsensitive))
                        journalEntry->tables << table;
                }
            }
            statement.bindAll(paramsOf(entry));
            QCborArray rows;
            providers::readRows(statement, -1, &rows, &budget);
            QCborMap result;
            // Read-only statements report 0, whatever earlier statements changed.
            result.insert(key::RowsAffected, statement.isReadOnly() ? 0 : db.changes());
            if (statement.columnCount() > 0) {
                // The first row, when there is one, is handed to describeFields with the
                // statement.
                const QCborArray first = rows.isEmpty() ? QCborArray() : rows.at(0).toArray();
                result.insert(key::Fields, providers::describeFields(statement, &first));
                result.insert(key::Rows, rows);
            }
            results.append(result);
        }
        // A batch that only reads leaves the entry empty, and keyedWrite then writes no journal
        // row.
        if (!journalText.isEmpty()) {
            journalEntry->action = op::ExecuteBatch;
            journalEntry->statement = journalText.join(QStringLiteral(";\n"));
        }
        QCborMap result;
        result.insert(key::Results, results);
        return result;
    });
}

QCborMap TDatas::keyedWrite(engine::Connection& db, const std::optional<QString>& requestKey,
                            const std::function<QCborMap(JournalEntry* entry)>& body)
{
    // Order matters: write turn, replay lookup, clearing of leftovers, transaction, body, journal
    // row, recorded reply, commit, then the epoch bump.
    const database::WriteTurn turn(db, m_unflushed);
    RequestJournal requests(db);
    if (std::optional<QCborMap> reply = recordedReply(requests, requestKey))
        return *reply;
    beginWrite(db);
    engine::Transaction transaction(db);
    JournalEntry entry;
    // A throw from body leaves before commit, so no journal row or record is kept and committed is
    // not reached.
    const QCborMap result = body(&entry);
    if (!entry.action.isEmpty())
        journal(db, entry.action, entry.statement, entry.tables);
    // The reply is recorded in the same transaction as the write, so a retry after the commit
    // finds it.
    if (requestKey)
        requests.record(m_user->id, *requestKey, result);
    transaction.commit();
    committed(db);
    return result;
}

std::optional<QString> TDatas::requestKeyOf(const QCborMap& args)
{
    try {
        return RequestJournal::keyOf(args);
    } catch (const std::invalid_argument& e) {
        // A malformed key becomes a BadRequest reply.
        throw OpFailure{error::BadRequest, QString::fromUtf8(e.what())};
    }
}

QCborMap TDatas::setUserPassword(const QCborMap& args)
{
    const qint64 userId = args.value(key::UserId).toInteger();
    engine::Connection& db = ownAccountDb();
    // Hashed under a check slot, before the write turn and transaction are taken.
    const QString hash = hashPassword(argText(args, key::Password));
    return keyedWrite(db, std::nullopt, [&](JournalEntry* entry) {
        // An ID matching no user throws inside the transaction, before commit; the journal gets
        // only the user ID.
        const qint64 changed =
            db.execute(QStringLiteral("update main.AppUser set uPassword = ? where ID = ?"), {hash, userId});
        if (changed != 1)
            throw OpFailure{error::NotFound, QStringLiteral("没有这个用户")};
        *entry = {op::SetUserPassword, QStringLiteral("ID = %1").arg(userId), {QStringLiteral("AppUser")}};
        return QCborMap();
    });
}

QCborMap TDatas::createAccountSet(const QCborMap& args)
{
    database::createAccountSet(m_folder, ownSystemDb(), argText(args, key::AccountNo), argText(args, key::AccountName),
                               argText(args, key::CompanyName));
    return {};
}

QCborMap TDatas::renameAccountSet(const QCborMap& args)
{
    database::renameAccountSet(ownSystemDb(), argText(args, key::AccountNo), argText(args, key::AccountName));
    return {};
}

QCborMap TDatas::backupNow(const QCborMap&)
{
    // With no backup hook this answers NotFound; a failed backup sends its report as the error.
    if (!m_context.takeBackup)
        throw OpFailure{error::NotFound, QStringLiteral("这台服务器没有设置备份")};
    QString report;
    if (!m_context.takeBackup(&report))
        throw OpFailure{error::Sql, report};
    return valueResult(report);
}

QCborMap TDatas::removeAccountSet(const QCborMap& args)
{
    const QString accountNo = argText(args, key::AccountNo);
    // Only a usable code can name the open account set; anything else goes on to removeAccountSet.
    if (database::isSafeAccountCode(accountNo) && m_folder.accountDatabase(accountNo) == m_databaseFile)
        throw OpFailure{error::Forbidden, QStringLiteral("删除帐套出错，帐套正在使用！")};
    database::removeAccountSet(m_folder, ownSystemDb(), accountNo);
    return {};
}

} // namespace lumo::server::session
