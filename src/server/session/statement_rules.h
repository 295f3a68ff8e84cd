#pragma once

#include <QSet>
#include <QString>

struct sqlite3_stmt;

// What a statement may do, judged by the engine's authorizer while it compiles. A client's
// statements (and those an apply builds from its rows) read and write rows within the rights
// of the session's user, and nothing else: no schema changes, files, pragmas that change how a
// file is kept, transaction control, or engine functions beyond those the program uses. The
// server's own statements run on connections of their own under a narrower rule.
namespace lumo::server::session {

// The session's user, as far as the rules care.
struct ClientStanding {
    bool signedIn = false;
    bool administrator = false;
    const QSet<QString>* rights = nullptr; // ObjectNames granted to the user's groups
};

enum class DatabaseRole { Account, System };

// What one compilation has shown so far; the compiled check ends it.
struct CompileState {
    bool readsSecret = false; // it mentions the password column
    QString refusal;          // the first thing the authorizer refused, in words for the user
};

// The authorizer of a connection that client statements use.
int authorizeClient(const ClientStanding& who, DatabaseRole role, CompileState* state, int action, const char* a,
                    const char* b, const char* trigger);

// Refuses a compiled statement that writes and mentions the password column: RETURNING hands
// back the stored value whatever the authorizer answered. Resets `state`.
void checkClientCompiled(sqlite3_stmt* compiled, CompileState* state);

// The authorizer of the server's own connections: their statements are fixed texts, so
// anything beyond reading and writing rows, or a write that a trigger adds, is refused.
int authorizeServer(int action, const char* a, const char* b, const char* trigger);

// Engine functions a client statement may call: what the program and its reports use. Before
// sign-in only a handful that cannot allocate much.
bool functionAllowed(const char* name, bool signedIn);

} // namespace lumo::server::session
