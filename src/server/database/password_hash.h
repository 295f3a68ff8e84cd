#pragma once

#include <QString>

// Passwords are kept as argon2id hashes; an empty password is hashed too.
namespace lumo::server::database {

QString hashPassword(const QString& password);
// A NULL or empty stored value means the password was never set: only the empty password matches.
bool verifyPassword(const QString& storedHash, const QString& password);
// The hash of a random password nobody knows: checking against it takes as long as a real check,
// for user codes that do not exist.
const QString& decoyPasswordHash();

} // namespace lumo::server::database
