#pragma once

#include "common/protocol.h"
#include "server/database/data_folder.h"
#include "server/database/file_usage.h"
#include "server/engine/connection.h"
#include "server/providers/cursor.h"
#include "server/providers/provider.h"
#include "server/session/session_log.h"

#include <QCborMap>
#include <QHash>
#include <QSet>

#include <map>
#include <memory>
#include <optional>

namespace lumo::server::session {

// The signed-in user of a session.
struct SignedInUser {
    qint64 id = 0;
    QString code;
    QString name;
    QString groups; // AppUser.gID, e.g. "(1,3)"
    bool isAdministrator = false;
    QSet<QString> rights; // ObjectNames granted to the user's groups
};

// The server object one client connection talks to. It owns the session's connections to the
// system database and to its account set's database, the open cursors, and the operations that
// the client calls by name. Every statement it runs passes the command guard and is logged.
class TDatas {
public:
    TDatas(const database::DataFolder& folder, SessionLog& log);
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

    QCborMap dispatch(const protocol::Request& request);
    void requireSignedIn(const QString& op) const;
    bool allowedBeforeSignIn(const QString& provider) const;

    // Operations.
    QCborMap hello(const QCborMap& args);
    QCborMap getAccounts();
    QCborMap connectAct(const QCborMap& args);
    QCborMap signIn(const QCborMap& args);
    QCborMap changePassword(const QCborMap& args);
    QCborMap getTableNames();
    QCborMap setFilter(const QCborMap& args);
    QCborMap compactDatabase();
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
    void requireRight(const QString& right) const;

    // Connections, opened on first use.
    engine::Connection& systemDb();
    engine::Connection& accountDb();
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

    int authorize(int action, const char* a, const char* b);
    bool guard(const QString& sql);

    database::DataFolder m_folder;
    SessionLog& m_log;
    QString m_databaseFile;
    std::optional<engine::Connection> m_system;
    std::optional<engine::Connection> m_account;
    std::vector<std::unique_ptr<engine::Connection>> m_idleReaders;
    database::FileLease m_accountLease;
    std::optional<SignedInUser> m_user;
    bool m_trusted = false; // the server's own password statements are running
    std::map<qint64, OpenCursor> m_cursors;
    qint64 m_nextCursor = 1;
    QHash<QString, QString> m_filters; // provider name (lower case) -> filter expression
};

} // namespace lumo::server::session
