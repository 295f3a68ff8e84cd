#pragma once

#include <QString>

namespace lumo::server::session {

// What lets a client that lost its connection sign in again without the password: random text
// handed out at sign-in, of which the server keeps only the hash (with the user, the account
// set, the client's address and what the user was allowed), so that a stolen copy of the system
// database signs nobody in.
struct ResumeToken {
    static constexpr qint64 LifetimeSeconds = 16 * 60 * 60; // a working day

    QString text; // for the client
    QString hash; // for the server

    static ResumeToken issue();
    static QString hashOf(const QString& text);
};

} // namespace lumo::server::session
