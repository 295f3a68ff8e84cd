#pragma once

#include "common/protocol.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace lumo::server::session {

class SignInGate;

// How much one session may take. Before sign-in anyone on the network is a session, so the
// bounds are tighter.
struct SessionLimits {
    std::chrono::milliseconds statementTimeBeforeSignIn{2000};
    std::chrono::milliseconds statementTime{120000};
    // What one reply may carry, leaving room in the frame for its field list and envelope.
    qint64 replyBytes = qint64(protocol::MaxFrameSize) - 1024 * 1024;
    std::size_t cursors = 64; // each holds a connection, its files and a read snapshot
    std::size_t cursorsBeforeSignIn = 4;
};

// What a session learns from the connection that carries it and from the server around it.
struct SessionContext {
    QString peerAddress;              // where wrong passwords are counted besides the user
    std::function<bool()> clientGone; // true once the client has hung up
    const std::atomic<bool>* serverStopping = nullptr;
    SignInGate* signInGate = nullptr; // shared by the server's sessions; null: the process's own
    SessionLimits limits;
    // Takes a backup of the data folder now and answers its one-line report; false when it
    // failed. Empty when the server takes none.
    std::function<bool(QString* report)> takeBackup;
};

} // namespace lumo::server::session
