/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string format, at its interactive
 * limits. initialiseSodium runs before any libsodium call. An empty stored hash is treated as a
 * password never set. The decoy hash is made once and lets a lookup of an unknown user cost as
 * much as a real check.
 */
#include "server/database/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace lumo::server::database {

namespace {
void initialiseSodium()
{
    // A static local initialises once even when threads race. A failure is remembered, so every
    // later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString hashPassword(const QString& password)
{
    initialiseSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // crypto_pwhash_str writes a NUL-terminated ASCII string, so Latin-1 reads it back exactly.
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString& storedHash, const QString& password)
{
    // No argon2 work is done here, so this case returns faster than a real check.
    if (storedHash.isEmpty())
        return password.isEmpty();
    initialiseSodium();
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) ==
           0;
}

const QString& decoyPasswordHash()
{
    static const QString decoy = [] {
        initialiseSodium();
        unsigned char secret[32];
        // The 32 random bytes are hex-encoded, making a 64-character password nobody holds. It is
        // hashed once for the whole process.
        randombytes_buf(secret, sizeof secret);
        return hashPassword(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toHex()));
    }();
    return decoy;
}

} // namespace lumo::server::database
