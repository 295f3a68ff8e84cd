#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumo::client {

class ServerConnection;

// Program update: the server's VersionInfor may hold a newer LumoClient with its Ed25519
// signature. The download runs only when the signature checks against the public key built
// into this client; a shell script swaps it in after the client has exited.
namespace update {

// True when VersionInfor has a row of this product with a higher version (compared as text).
bool available(ServerConnection& connection);

struct Package {
    QByteArray program;
    QByteArray signature;
};
// The newest LumoClient row of this product.
Package download(ServerConnection& connection);

// The key the client trusts: LUMO_UPDATE_PUBLIC_KEY at build time (hex), unless overridden.
QByteArray publicKey();
void setPublicKey(const QByteArray& key);
bool verify(const QByteArray& program, const QByteArray& signature, const QByteArray& key);

// Where the download is written (next to the running program) and what it replaces.
QString downloadPath();
QString programPath();
// Writes the swap script and returns its path.
QString writeSwapScript(qint64 processId);

// Starts the script detached; tests replace it to see what would run.
using Launcher = std::function<bool(const QString& scriptPath)>;
void setLauncher(Launcher launcher);
bool launch(const QString& scriptPath);

} // namespace update
} // namespace lumo::client
