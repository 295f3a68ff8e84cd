#pragma once

#include "common/protocol.h"
#include "server/database/data_folder.h"
#include "server/database/file_usage.h"
#include "server/database/wal_flush.h"
#include "server/engine/connection.h"
#include "server/providers/cursor.h"
#include "server/providers/provider.h"
#include "server/providers/result_set.h"
#include "server/session/journal.h"
#include "server/session/session_context.h"
#include "server/session/session_log.h"
#include "server/session/sign_in_gate.h"
#include "server/session/statement_rules.h"

#include <QCborMap>
#include <QHash>
#include <QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumo::server::session {

class RequestJournal;

// The signed-in user of a session.
struct SignedInUser {
    qint64 id = 0;
    QString code;
    QString name;
    QString groups; // AppUser.gID, e.g. "(1,3)"
    bool isAdministrator = false;
    QSet<QString> rights;                // ObjectNames granted to the user's groups
    QHash<QString, QSet<QString>> items; // per ObjectName, the operations granted ("Auditing1", "UnAudit")
};

// The server object one client connection talks to. It owns the session's connections to the
// system database and to its account set's database, the open cursors, and the operations that
// the client calls by name. Every statement it runs passes the command guard and is logged.
// Client statements and the server's own (sign-in, rights, passwords, account sets) never share
// a connection, so nothing a client does on its connections can reach the server's statements.
class TDatas {
public:
    TDatas(const database::DataFolder& folder, SessionLog& log, SessionContext context = {});
    ~TDatas();
    TDatas(const TDatas&) = delete;
    TDatas& operator=(const TDatas&) = delete;

    // Answers one request with a reply map carrying the request's id.
    QCborMap handle(const protocol::Request& request);

    bool isSignedIn() const { return m_user.has_value(); }
    QString databaseFile() const { return m_databaseFile; }

private:
    struct OpenCursor {
        std::unique_ptr<engine::Connection> connection; // its own reader; null on the system database
        std::unique_ptr<providers::Cursor> cursor;      // destroyed first
    };

    // One entry of the operation table: the handler an op name runs and who may run it.
    enum class Access { Anyone, SignedIn };
    struct Operation {
        QCborMap (TDatas::*run)(const QCborMap& args);
        Access access;
    };
    static const QHash<QString, Operation>& operations();

    QCborMap answer(const protocol::Request& request);
    QCborMap dispatch(const protocol::Request& request);
    void requireSignedIn(const QString& op) const;
    bool allowedBeforeSignIn(const QString& provider) const;

    // Operations.
    QCborMap hello(const QCborMap& args);
    QCborMap getAccounts(const QCborMap& args);
    QCborMap connectAct(const QCborMap& args);
    QCborMap getServerDate(const QCborMap& args);
    QCborMap getServerDateTime(const QCborMap& args);
    QCborMap signIn(const QCborMap& args);
    QCborMap changePassword(const QCborMap& args);
    QCborMap getTableNames(const QCborMap& args);
    QCborMap setFilter(const QCborMap& args);
    QCborMap compactDatabase(const QCborMap& args);
    QCborMap open(const QCborMap& args);
    QCborMap fetch(const QCborMap& args);
    QCborMap close(const QCborMap& args);
    QCborMap apply(const QCborMap& args);
    QCborMap execute(const QCborMap& args);
    QCborMap executeBatch(const QCborMap& args);
    QCborMap setUserPassword(const QCborMap& args);
    QCborMap createAccountSet(const QCborMap& args);
    QCborMap renameAccountSet(const QCborMap& args);
    QCborMap removeAccountSet(const QCborMap& args);
    QCborMap backupNow(const QCborMap& args);
    QCborMap resume(const QCborMap& args);
    QCborMap signOut(const QCborMap& args);
    // Operations that keep the books (book_operations.cpp).
    QCborMap checkout(const QCborMap& args);
    QCborMap settleOnAccount(const QCborMap& args);
    QCborMap settleBill(const QCborMap& args, const QString& fromStatus, const QString& action);
    QCborMap auditDocument(const QCborMap& args);
    QCborMap unauditDocument(const QCborMap& args);
    // A write on `db` as one transaction: answered from its record when its request key was seen
    // before; otherwise `body` runs, and the journal entry it describes (none when its action
    // stays empty) and the reply are written in the same transaction.
    QCborMap keyedWrite(engine::Connection& db, const std::optional<QString>& requestKey,
                        const std::function<QCborMap(JournalEntry* entry)>& body);
    // An operation's writes, keyed and journaled, by the server's own statements.
    QCborMap runOperation(const QCborMap& args, const QString& action,
                          const std::function<QCborMap(engine::Connection& db)>& body);

    // The journal entry of the write in progress on `db`, written in its transaction.
    void journal(engine::Connection& db, const QString& action, const QString& statement, const QStringList& tables);
    // The request's rights and the user behind it, re-read when users, groups or rights changed.
    void refreshStanding();
    // Around every write transaction on `db`: nothing noted before it counts; after its commit,
    // a change of users, groups or rights makes every session re-read its standing.
    void beginWrite(engine::Connection& db);
    void committed(engine::Connection& db);
    QCborMap completeSignIn(SignedInUser user);
    QString standingOf(qint64 userId);
    QString issueResumeToken();
    void requireRight(const QString& right) const;
    // The operation `item` of the rights object `object` (a document kind's audit steps).
    void requireItem(const QString& object, const QString& item, const QString& refusal) const;

    // Connections, opened on first use.
    engine::Connection& systemDb();
    engine::Connection& accountDb();
    std::optional<QString> requestKeyOf(const QCborMap& args);
    // A keyed write done before is answered from its record, not run again.
    std::optional<QCborMap> recordedReply(RequestJournal& journal, const std::optional<QString>& requestKey);
    // Connections for cursors on the account set, kept for reuse.
    std::unique_ptr<engine::Connection> takeReader();
    void returnReader(std::unique_ptr<engine::Connection> reader);
    void forgetCompiledStatements();
    engine::Connection openGuarded(const QString& path, bool readOnly);
    void closeAccount();
    void closeCursor(std::map<qint64, OpenCursor>::iterator it);
    void loadRights(SignedInUser* user);

    const providers::ProviderDef& provider(const QString& name) const;
    QString queryOf(const providers::ProviderDef& def, const QCborMap& args) const;
    engine::Connection& writeDbFor(const providers::ProviderDef& def);

    // The server's own connections, opened on first use.
    engine::Connection& ownSystemDb();
    engine::Connection& ownAccountDb();
    engine::Connection openOwn(const QString& path);
    void upgradeSystemDatabase();

    ClientStanding standing() const;
    bool guard(const QString& sql);
    bool shouldInterrupt();
    std::size_t cursorLimit() const;
    // Password checks and hashes wait for a slot of the server's sign-in gate.
    SignInGate::Slot passwordSlot();
    bool passwordMatches(const QString& stored, const QString& password);
    void refuseWhileAttemptsWait(const QString& attempts) const;
    QString hashPassword(const QString& password);

    enum class Interruption { None, Timeout, ClientGone, ServerStopping };

    database::DataFolder m_folder;
    SessionLog& m_log;
    SessionContext m_context;
    QString m_databaseFile;
    bool m_systemUpgraded = false;
    database::UnflushedCommits m_unflushed; // of the request being answered
    std::optional<engine::Connection> m_system;
    std::optional<engine::Connection> m_account;
    std::optional<engine::Connection> m_ownSystem;
    std::optional<engine::Connection> m_ownAccount;
    std::vector<std::unique_ptr<engine::Connection>> m_idleReaders;
    database::FileLease m_accountLease;
    std::optional<SignedInUser> m_user;
    std::atomic<quint64>* m_standingEpoch = nullptr; // the account set's count of rights changes
    quint64 m_standingSeen = 0;                      // the count when the user's rights were read
    CompileState m_compile;
    std::chrono::steady_clock::time_point m_deadline;      // of the request being answered
    std::chrono::steady_clock::time_point m_nextPeerCheck; // asking the socket costs a call
    Interruption m_interruption = Interruption::None;
    std::map<qint64, OpenCursor> m_cursors;
    providers::FieldListCache m_fieldLists;
    qint64 m_nextCursor = 1;
    QHash<QString, QString> m_filters; // provider name (lower case) -> filter expression
};

} // namespace lumo::server::session
