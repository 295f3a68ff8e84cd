#include "server/session/tdatas.h"

#include "schema/schema.h"
#include "server/database/account_sets.h"
#include "server/database/compaction.h"
#include "server/database/password_hash.h"
#include "server/database/write_gate.h"
#include "server/providers/apply.h"
#include "server/providers/result_set.h"
#include "server/session/command_guard.h"

#include <QCborArray>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace lumo::server::session {

namespace op = protocol::op;
namespace error = protocol::error;

namespace {

constexpr std::size_t kMaxOpenCursors = 64;
constexpr std::size_t kIdleReaders = 4;

struct OpFailure {
    QString code;
    QString message;
};

QCborMap valueResult(const QCborValue& value)
{
    QCborMap result;
    result.insert(QStringLiteral("value"), value);
    return result;
}

QString argText(const QCborMap& args, const QString& name)
{
    return args.value(name).toString();
}

QVariantList paramsOf(const QCborMap& args)
{
    return protocol::fromCborArray(args.value(QStringLiteral("params")).toArray());
}

bool sameName(const char* a, const char* b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
}

// Tables that only holders of an administrative right may write, and the rights that allow it.
QStringList rightsFor(const char* table)
{
    if (!table)
        return {};
    static const QHash<QString, QStringList> protectedTables = {
        {QStringLiteral("appuser"), {QStringLiteral("mnuUser")}},
        {QStringLiteral("appusergroup"), {QStringLiteral("mnuUser"), QStringLiteral("mnuPopedom")}},
        {QStringLiteral("sys_groupfuncright"), {QStringLiteral("mnuPopedom")}},
        {QStringLiteral("sys_userunfuncright"), {QStringLiteral("mnuPopedom")}},
        {QStringLiteral("appgroupmenu"), {QStringLiteral("mnuPopedom")}},
        {QStringLiteral("appgroupaction"), {QStringLiteral("mnuPopedom")}},
        {QStringLiteral("appgroupdesktopclass"), {QStringLiteral("mnuPopedom")}},
        {QStringLiteral("companyinfo"), {QStringLiteral("mnuSystemSet")}},
        {QStringLiteral("act_lumosys"), {QStringLiteral("mnuAcount")}},
    };
    return protectedTables.value(QString::fromUtf8(table).toLower());
}

// Pragmas a client may read; everything else could change how the file is kept.
bool readablePragma(const char* name, const char* argument)
{
    static const char* const allowed[] = {"table_info",  "table_xinfo",     "index_list",  "index_info",
                                          "index_xinfo", "integrity_check", "quick_check", "table_list"};
    for (const char* pragma : allowed) {
        if (sameName(name, pragma))
            return true;
    }
    return sameName(name, "user_version") && argument == nullptr;
}

// While the server's own password statements run, the client authorizer steps aside.
class TrustedScope {
public:
    explicit TrustedScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TrustedScope() { m_flag = false; }
    TrustedScope(const TrustedScope&) = delete;
    TrustedScope& operator=(const TrustedScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

TDatas::TDatas(const database::DataFolder& folder, SessionLog& log)
    : m_folder(folder)
    , m_log(log)
{
}

TDatas::~TDatas()
{
    m_cursors.clear();
}

QCborMap TDatas::handle(const protocol::Request& request)
{
    try {
        return protocol::okReply(request.id, dispatch(request));
    } catch (const OpFailure& failure) {
        return protocol::errorReply(request.id, failure.code, failure.message);
    } catch (const engine::Error& e) {
        QString code = e.kind() == engine::Error::Kind::Cancelled ? error::Cancelled : error::Sql;
        // A write the authorizer refused to a session nobody signed in to: sign in first.
        if ((e.code() & 0xff) == SQLITE_AUTH && !m_user)
            code = error::NotSignedIn;
        return protocol::errorReply(request.id, code, e.message());
    } catch (const std::exception& e) {
        return protocol::errorReply(request.id, error::Sql, QString::fromUtf8(e.what()));
    }
}

QCborMap TDatas::dispatch(const protocol::Request& request)
{
    const QString& name = request.op;
    const QCborMap& args = request.args;
    if (name == op::Hello)
        return hello(args);
    if (name == op::GetAccounts)
        return getAccounts();
    if (name == op::ConnectAct)
        return connectAct(args);
    if (name == op::GetServerDate)
        return valueResult(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (name == op::GetServerDateTime)
        return valueResult(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (name == op::SignIn)
        return signIn(args);
    if (name == op::Open)
        return open(args);
    if (name == op::Fetch)
        return fetch(args);
    if (name == op::Close)
        return close(args);

    static const QStringList signedInOps = {
        op::ChangePassword,   op::GetTableNames, op::SetFilter,       op::CompactDatabase,  op::Apply,
        op::Execute,          op::ExecuteBatch,  op::SetUserPassword, op::CreateAccountSet, op::RenameAccountSet,
        op::RemoveAccountSet,
    };
    if (!signedInOps.contains(name))
        throw OpFailure{error::BadRequest, QStringLiteral("unknown operation '%1'").arg(name)};
    requireSignedIn(name);
    if (name == op::ChangePassword)
        return changePassword(args);
    if (name == op::GetTableNames)
        return getTableNames();
    if (name == op::SetFilter)
        return setFilter(args);
    if (name == op::CompactDatabase)
        return compactDatabase();
    if (name == op::Apply)
        return apply(args);
    if (name == op::Execute)
        return execute(args);
    if (name == op::SetUserPassword)
        return setUserPassword(args);
    if (name == op::CreateAccountSet)
        return createAccountSet(args);
    if (name == op::RenameAccountSet)
        return renameAccountSet(args);
    if (name == op::RemoveAccountSet)
        return removeAccountSet(args);
    return executeBatch(args);
}

void TDatas::requireRight(const QString& right) const
{
    if (!m_user->isAdministrator && !m_user->rights.contains(right))
        throw OpFailure{error::Forbidden, QStringLiteral("没有执行此操作的权限")};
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
    if (!commandAllowed(sql)) {
        m_log.append(QStringLiteral("Not Execute: ") + sql);
        return false;
    }
    m_log.append(sql);
    return true;
}

int TDatas::authorize(int action, const char* a, const char* b)
{
    if (m_trusted)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
        return sameName(a, "AppUser") && sameName(b, "uPassword") ? SQLITE_IGNORE : SQLITE_OK;
    case SQLITE_UPDATE:
        if (sameName(a, "AppUser") && sameName(b, "uPassword"))
            return SQLITE_DENY;
        [[fallthrough]];
    case SQLITE_INSERT:
    case SQLITE_DELETE: {
        const QStringList rights = rightsFor(a);
        if (rights.isEmpty() || (m_user && m_user->isAdministrator))
            return SQLITE_OK;
        if (!m_user)
            return SQLITE_DENY;
        for (const QString& right : rights) {
            if (m_user->rights.contains(right))
                return SQLITE_OK;
        }
        return SQLITE_DENY;
    }
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return readablePragma(a, b) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

engine::Connection TDatas::openGuarded(const QString& path, bool readOnly)
{
    engine::Connection db(path, readOnly ? engine::Connection::Mode::ReadOnly : engine::Connection::Mode::ReadWrite);
    db.setStatementGuard([this](const QString& sql) { return guard(sql); });
    db.setAuthorizer(
        [this](int action, const char* a, const char* b, const char*, const char*) { return authorize(action, a, b); });
    return db;
}

engine::Connection& TDatas::systemDb()
{
    if (!m_system) {
        {
            engine::Connection upgrade(m_folder.systemDatabase(), engine::Connection::Mode::ReadWrite);
            schema::upgradeSystemDatabase(upgrade);
        }
        m_system.emplace(openGuarded(m_folder.systemDatabase(), false));
    }
    return *m_system;
}

engine::Connection& TDatas::accountDb()
{
    if (m_databaseFile.isEmpty())
        throw OpFailure{error::NoAccount, QStringLiteral("尚未选择帐套")};
    if (!m_account) {
        database::FileLease lease = database::FileLease::shared(m_databaseFile);
        if (!QFileInfo::exists(m_databaseFile))
            throw engine::Error(QStringLiteral("unable to open database file: %1").arg(m_databaseFile));
        {
            engine::Connection upgrade(m_databaseFile, engine::Connection::Mode::ReadWrite);
            schema::upgradeAccountDatabase(upgrade);
        }
        m_account.emplace(openGuarded(m_databaseFile, false));
        m_accountLease = std::move(lease);
    }
    return *m_account;
}

std::unique_ptr<engine::Connection> TDatas::takeReader()
{
    accountDb();
    if (!m_idleReaders.empty()) {
        std::unique_ptr<engine::Connection> reader = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
        return reader;
    }
    return std::make_unique<engine::Connection>(openGuarded(m_databaseFile, false));
}

void TDatas::returnReader(std::unique_ptr<engine::Connection> reader)
{
    if (reader && m_idleReaders.size() < kIdleReaders)
        m_idleReaders.push_back(std::move(reader));
}

void TDatas::closeCursor(std::map<qint64, OpenCursor>::iterator it)
{
    it->second.cursor.reset(); // finalise the statement before its connection moves
    returnReader(std::move(it->second.connection));
    m_cursors.erase(it);
}

// Compiled statements carry the verdicts of the user they were compiled for.
void TDatas::forgetCompiledStatements()
{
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
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (it->second.connection)
            it = m_cursors.erase(it);
        else
            ++it;
    }
    m_idleReaders.clear();
    m_account.reset();
    m_accountLease.release();
}

// ---------------------------------------------------------------- operations

QCborMap TDatas::hello(const QCborMap&)
{
    QCborMap result;
    result.insert(QStringLiteral("server"), QStringLiteral("LumoServer"));
    result.insert(QStringLiteral("version"), protocol::Version);
    return result;
}

QCborMap TDatas::getAccounts()
{
    try {
        engine::Statement rows = systemDb().prepare(QStringLiteral("select * from Act_LUMOSys"));
        return valueResult(rows.step() ? 0 : -1);
    } catch (const engine::Error&) {
        return valueResult(-1);
    }
}

QCborMap TDatas::connectAct(const QCborMap& args)
{
    const QString code = argText(args, QStringLiteral("dataBaseName"));
    if (!database::isSafeAccountCode(code))
        return valueResult(-1);
    const QString file = m_folder.accountDatabase(code);
    // An open connection is never pointed elsewhere: same account set is fine, another is refused.
    if (m_account)
        return valueResult(file == m_databaseFile ? 0 : -1);
    m_databaseFile = file;
    return valueResult(0);
}

void TDatas::loadRights(SignedInUser* user)
{
    user->isAdministrator = user->code.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0;
    if (user->isAdministrator)
        return;
    QStringList ids;
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto it = number.globalMatch(user->groups); it.hasNext();)
        ids.append(it.next().captured(0));
    if (ids.isEmpty())
        return;
    try {
        engine::Statement rows =
            accountDb().prepare(QStringLiteral("select ObjectName from Sys_GroupFuncRight where UserGroupNo in (%1)")
                                    .arg(ids.join(QLatin1Char(','))));
        while (rows.step())
            user->rights.insert(rows.value(0).toString());
    } catch (const engine::Error&) {
        // A database without the rights tables grants nothing beyond the menus.
    }
}

QCborMap TDatas::signIn(const QCborMap& args)
{
    const QString code = argText(args, QStringLiteral("userCode"));
    const QString password = argText(args, QStringLiteral("password"));
    engine::Connection& db = accountDb();
    SignedInUser user;
    QString stored;
    {
        const TrustedScope trusted(m_trusted);
        engine::Statement row =
            db.prepare(QStringLiteral("select ID, uCode, uName, uPassword, gID from AppUser where uCode = ?"));
        row.bind(1, code);
        if (!row.step())
            return valueResult(1);
        user.id = row.value(0).toLongLong();
        user.code = row.value(1).toString();
        user.name = row.value(2).toString();
        stored = row.value(3).toString();
        user.groups = row.value(4).toString();
    }
    if (!database::verifyPassword(stored, password))
        return valueResult(2);
    loadRights(&user);
    QCborMap userMap;
    userMap.insert(QStringLiteral("ID"), user.id);
    userMap.insert(QStringLiteral("uCode"), user.code);
    userMap.insert(QStringLiteral("uName"), user.name);
    userMap.insert(QStringLiteral("gID"), user.groups);
    m_user = std::move(user);
    forgetCompiledStatements();
    QCborMap result = valueResult(0);
    result.insert(QStringLiteral("user"), userMap);
    return result;
}

QCborMap TDatas::changePassword(const QCborMap& args)
{
    const QString oldPassword = argText(args, QStringLiteral("oldPassword"));
    const QString newPassword = argText(args, QStringLiteral("newPassword"));
    engine::Connection& db = accountDb();
    const TrustedScope trusted(m_trusted);
    const QString stored =
        db.queryValue(QStringLiteral("select uPassword from AppUser where ID = ?"), {m_user->id}).toString();
    if (!database::verifyPassword(stored, oldPassword))
        return valueResult(2);
    db.execute(QStringLiteral("update AppUser set uPassword = ? where ID = ?"),
               {database::hashPassword(newPassword), m_user->id});
    return valueResult(0);
}

QCborMap TDatas::getTableNames()
{
    return valueResult(accountDb().tableNames().join(QLatin1Char('|')));
}

QCborMap TDatas::setFilter(const QCborMap& args)
{
    const QString dataset = argText(args, QStringLiteral("dataset"));
    const QString filter = argText(args, QStringLiteral("filter"));
    const providers::ProviderDef* def = providers::findProvider(dataset);
    if (!def)
        def = providers::findProvider(QStringLiteral("p") + dataset);
    if (!def)
        throw OpFailure{error::NotFound, QStringLiteral("no dataset named '%1'").arg(dataset)};
    if (filter.trimmed().isEmpty())
        m_filters.remove(def->name.toLower());
    else
        m_filters.insert(def->name.toLower(), filter);
    return {};
}

QCborMap TDatas::compactDatabase()
{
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
    const QString commandText = argText(args, QStringLiteral("commandText"));
    if (!commandText.trimmed().isEmpty())
        return commandText;
    if (def.query.isEmpty())
        throw OpFailure{error::BadRequest, QStringLiteral("provider %1 needs a command text").arg(def.name)};
    const QString filter = m_filters.value(def.name.toLower());
    if (filter.isEmpty())
        return def.query;
    return QStringLiteral("select * from (%1) where %2").arg(def.query, filter);
}

engine::Connection& TDatas::writeDbFor(const providers::ProviderDef& def)
{
    return def.source == providers::Source::System ? systemDb() : accountDb();
}

QCborMap TDatas::open(const QCborMap& args)
{
    const providers::ProviderDef& def = provider(argText(args, QStringLiteral("provider")));
    const bool signedIn = m_user.has_value();
    if (!signedIn && !allowedBeforeSignIn(def.name))
        requireSignedIn(op::Open);
    const QString sql = queryOf(def, args);
    const QVariantList params = paramsOf(args);
    const QCborValue packet = args.value(QStringLiteral("packetRecords"));
    const qint64 packetRecords = packet.isInteger() ? packet.toInteger() : -1;

    // A cursor that stays open holds a read snapshot; on a connection of its own it never hides
    // this session's later writes from its later reads.
    std::unique_ptr<engine::Connection> ownReader;
    if (def.source == providers::Source::Account)
        ownReader = takeReader();
    engine::Connection& reader = ownReader ? *ownReader : systemDb();
    engine::Statement statement = reader.prepareCached(sql);
    if (!statement.isReadOnly()) {
        // A command that writes runs to completion where writes belong, and opens no cursor.
        if (def.readOnly || !signedIn)
            throw OpFailure{error::BadRequest, QStringLiteral("provider %1 is read only").arg(def.name)};
        statement = engine::Statement();
        returnReader(std::move(ownReader));
        engine::Connection& writer = writeDbFor(def);
        const auto gate = database::lockForWriting(writer.path());
        engine::Statement write = writer.prepare(sql);
        write.bindAll(params);
        QCborArray rows;
        providers::readRows(write, -1, &rows);
        QCborMap result;
        result.insert(QStringLiteral("cursor"), 0);
        result.insert(QStringLiteral("fields"), providers::describeFields(write));
        result.insert(QStringLiteral("rows"), rows);
        result.insert(QStringLiteral("eof"), true);
        return result;
    }
    statement.bindAll(params);
    auto cursor = std::make_unique<providers::Cursor>(def.name, std::move(statement));
    QCborMap result;
    result.insert(QStringLiteral("fields"), cursor->fields());
    result.insert(QStringLiteral("rows"), cursor->fetch(packetRecords));
    result.insert(QStringLiteral("eof"), cursor->eof());
    qint64 id = 0;
    if (cursor->eof()) {
        cursor.reset();
        returnReader(std::move(ownReader));
    } else {
        // A client that never closes its cursors loses the oldest.
        if (m_cursors.size() >= kMaxOpenCursors)
            closeCursor(m_cursors.begin());
        id = m_nextCursor++;
        m_cursors.emplace(id, OpenCursor{std::move(ownReader), std::move(cursor)});
    }
    result.insert(QStringLiteral("cursor"), id);
    return result;
}

QCborMap TDatas::fetch(const QCborMap& args)
{
    const qint64 id = args.value(QStringLiteral("cursor")).toInteger();
    const auto it = m_cursors.find(id);
    if (it == m_cursors.end())
        throw OpFailure{error::NotFound, QStringLiteral("no open cursor %1").arg(id)};
    providers::Cursor& cursor = *it->second.cursor;
    if (!m_user && !allowedBeforeSignIn(cursor.provider()))
        requireSignedIn(op::Fetch);
    const QCborValue count = args.value(QStringLiteral("count"));
    QCborMap result;
    result.insert(QStringLiteral("rows"), cursor.fetch(count.isInteger() ? count.toInteger() : -1));
    result.insert(QStringLiteral("eof"), cursor.eof());
    if (cursor.eof())
        closeCursor(it);
    return result;
}

QCborMap TDatas::close(const QCborMap& args)
{
    const auto it = m_cursors.find(args.value(QStringLiteral("cursor")).toInteger());
    if (it != m_cursors.end())
        closeCursor(it);
    return {};
}

QCborMap TDatas::apply(const QCborMap& args)
{
    const providers::ProviderDef& def = provider(argText(args, QStringLiteral("provider")));
    if (def.readOnly)
        throw OpFailure{error::BadRequest, QStringLiteral("provider %1 is read only").arg(def.name)};
    const QCborValue maxErrorsValue = args.value(QStringLiteral("maxErrors"));
    const int maxErrors = maxErrorsValue.isInteger() ? static_cast<int>(maxErrorsValue.toInteger()) : -1;
    const QString sql = queryOf(def, args);
    engine::Connection& db = writeDbFor(def);
    const auto gate = database::lockForWriting(db.path());
    const providers::ApplyResult applied =
        providers::applyChanges(db, sql, def.updateMode, args.value(QStringLiteral("changes")).toArray(), maxErrors);
    QCborMap result;
    result.insert(QStringLiteral("errorCount"), applied.errorCount);
    result.insert(QStringLiteral("errors"), applied.errors);
    result.insert(QStringLiteral("refreshed"), applied.refreshed);
    return result;
}

QCborMap TDatas::execute(const QCborMap& args)
{
    engine::Connection& db = accountDb();
    const auto gate = database::lockForWriting(db.path());
    const qint64 changed = db.execute(argText(args, QStringLiteral("sql")), paramsOf(args));
    QCborMap result;
    result.insert(QStringLiteral("rowsAffected"), changed);
    return result;
}

QCborMap TDatas::executeBatch(const QCborMap& args)
{
    engine::Connection& db = accountDb();
    const QCborArray statements = args.value(QStringLiteral("statements")).toArray();
    QCborArray results;
    const auto gate = database::lockForWriting(db.path());
    engine::Transaction transaction(db);
    for (const QCborValue& item : statements) {
        const QCborMap entry = item.toMap();
        engine::Statement statement = db.prepareCached(argText(entry, QStringLiteral("sql")));
        statement.bindAll(paramsOf(entry));
        QCborArray rows;
        providers::readRows(statement, -1, &rows);
        QCborMap result;
        result.insert(QStringLiteral("rowsAffected"), statement.isReadOnly() ? 0 : db.changes());
        if (statement.columnCount() > 0) {
            const QCborArray first = rows.isEmpty() ? QCborArray() : rows.at(0).toArray();
            result.insert(QStringLiteral("fields"), providers::describeFields(statement, &first));
            result.insert(QStringLiteral("rows"), rows);
        }
        results.append(result);
    }
    transaction.commit();
    QCborMap result;
    result.insert(QStringLiteral("results"), results);
    return result;
}

QCborMap TDatas::setUserPassword(const QCborMap& args)
{
    requireRight(QStringLiteral("mnuUser"));
    const qint64 userId = args.value(QStringLiteral("userId")).toInteger();
    engine::Connection& db = accountDb();
    const TrustedScope trusted(m_trusted);
    const qint64 changed = db.execute(QStringLiteral("update AppUser set uPassword = ? where ID = ?"),
                                      {database::hashPassword(argText(args, QStringLiteral("password"))), userId});
    if (changed != 1)
        throw OpFailure{error::NotFound, QStringLiteral("没有这个用户")};
    return {};
}

QCborMap TDatas::createAccountSet(const QCborMap& args)
{
    requireRight(QStringLiteral("mnuAcount"));
    database::createAccountSet(m_folder, systemDb(), argText(args, QStringLiteral("accountNo")),
                               argText(args, QStringLiteral("accountName")),
                               argText(args, QStringLiteral("companyName")));
    return {};
}

QCborMap TDatas::renameAccountSet(const QCborMap& args)
{
    requireRight(QStringLiteral("mnuAcount"));
    database::renameAccountSet(systemDb(), argText(args, QStringLiteral("accountNo")),
                               argText(args, QStringLiteral("accountName")));
    return {};
}

QCborMap TDatas::removeAccountSet(const QCborMap& args)
{
    requireRight(QStringLiteral("mnuAcount"));
    const QString accountNo = argText(args, QStringLiteral("accountNo"));
    if (database::isSafeAccountCode(accountNo) && m_folder.accountDatabase(accountNo) == m_databaseFile)
        throw OpFailure{error::Forbidden, QStringLiteral("删除帐套出错，帐套正在使用！")};
    database::removeAccountSet(m_folder, systemDb(), accountNo);
    return {};
}

} // namespace lumo::server::session
