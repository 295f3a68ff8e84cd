// Feeds arbitrary requests to a session, as a client on the network could send them: one that
// never signed in and one signed in as SYS on a fresh account set. No request may crash the server
// or hang it; refusals are answers like any other. SQL text is fed too: the sessions stop every
// statement after a fifth of a second, as a server stops a runaway one. Left out are the
// operations that create or remove account-set files, and the ones that hash passwords slowly on
// purpose.
#include "common/protocol.h"
#include "server/app/data_folder_init.h"
#include "server/database/data_folder.h"
#include "server/session/session_log.h"
#include "server/session/tdatas.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace lumo;

struct Sessions {
    QTemporaryDir dir;
    std::unique_ptr<server::database::DataFolder> folder;
    server::session::SessionLog log;
    std::unique_ptr<server::session::TDatas> guest;
    std::unique_ptr<server::session::TDatas> signedIn;
};

Sessions* g_sessions = nullptr;

QCborMap request(qint64 id, const QString& op, const QCborMap& args)
{
    QCborMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("op"), op);
    map.insert(QStringLiteral("args"), args);
    return map;
}

void send(server::session::TDatas& session, const QCborMap& map)
{
    protocol::Request parsed;
    QString problem;
    if (protocol::decodeRequest(QCborValue(map), &parsed, &problem))
        (void)session.handle(parsed);
}

bool leftOut(const QString& op)
{
    using namespace protocol::op;
    static const QStringList ops = {ChangePassword,   SetUserPassword,  CompactDatabase,
                                    CreateAccountSet, RenameAccountSet, RemoveAccountSet};
    return ops.contains(op);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_sessions = new Sessions;
    const QString root = g_sessions->dir.path();
    server::app::initDataFolder(root, true);
    g_sessions->folder = std::make_unique<server::database::DataFolder>(root);
    server::session::SessionContext context;
    context.limits.statementTime = std::chrono::milliseconds(200);
    context.limits.statementTimeBeforeSignIn = std::chrono::milliseconds(100);
    context.limits.replyBytes = 4 * 1024 * 1024;
    g_sessions->guest = std::make_unique<server::session::TDatas>(*g_sessions->folder, g_sessions->log, context);
    g_sessions->signedIn = std::make_unique<server::session::TDatas>(*g_sessions->folder, g_sessions->log, context);
    QCborMap connect;
    connect.insert(QStringLiteral("dataBaseName"), QStringLiteral("001"));
    send(*g_sessions->guest, request(1, protocol::op::ConnectAct, connect));
    send(*g_sessions->signedIn, request(1, protocol::op::ConnectAct, connect));
    QCborMap user;
    user.insert(QStringLiteral("userCode"), QStringLiteral("SYS"));
    user.insert(QStringLiteral("password"), QString());
    send(*g_sessions->signedIn, request(2, protocol::op::SignIn, user));
    if (!g_sessions->signedIn->isSignedIn())
        qFatal("the fuzz session could not sign in");
    return 0;
}

// The input: one byte choosing the session, then CBOR: a request map, or an array of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    server::session::TDatas& session = data[0] & 1 ? *g_sessions->signedIn : *g_sessions->guest;
    // Malformed CBOR never reaches a session: the frame reader refuses it (see fuzz_frame).
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), &error);
    if (error.error != QCborError::NoError)
        return 0;
    QCborArray requests = value.isArray() ? value.toArray() : QCborArray{value};
    const bool keepSignedIn = &session == g_sessions->signedIn.get();
    for (const QCborValue& item : requests) {
        QCborMap map = item.toMap();
        const QString op = map.value(QStringLiteral("op")).toString();
        // Signing in as someone else would change the signed-in session for every later input.
        if (leftOut(op) || (keepSignedIn && op == protocol::op::SignIn))
            continue;
        send(session, map);
    }
    return 0;
}
