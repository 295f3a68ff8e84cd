/*
 * Makes random resume tokens, along with the SHA-256 hex digest the server stores in their place.
 */
#include "server/session/resume_token.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace lumo::server::session {

ResumeToken ResumeToken::issue()
{
    std::array<quint32, 8> random{};
    // Takes 32 bytes from the system generator and encodes them as base64url without padding,
    // giving 43 characters.
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char*>(random.data()), static_cast<qsizetype>(sizeof random));
    ResumeToken token;
    token.text = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    token.hash = hashOf(token.text);
    return token;
}

// Hashes the UTF-8 bytes to 64 lowercase hex characters.
QString ResumeToken::hashOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace lumo::server::session
