#pragma once

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QVariant>

// Names and forms of the wire protocol shared by LumoServer and LumoClient.
// One TCP connection is one session; every frame is a 4-byte big-endian length and one CBOR map.
namespace lumo::protocol {

inline constexpr int Version = 1;
inline constexpr quint16 DefaultPort = 211;
inline constexpr quint32 MaxFrameSize = 64u * 1024u * 1024u;

namespace op {
inline const QString Hello = QStringLiteral("Hello");
inline const QString GetAccounts = QStringLiteral("GetAccounts");
inline const QString ConnectAct = QStringLiteral("ConnectAct");
inline const QString SignIn = QStringLiteral("SignIn");
inline const QString ChangePassword = QStringLiteral("ChangePassword");
inline const QString GetServerDate = QStringLiteral("GetServerDate");
inline const QString GetServerDateTime = QStringLiteral("GetServerDateTime");
inline const QString GetTableNames = QStringLiteral("GetTableNames");
inline const QString SetFilter = QStringLiteral("SetFilter");
inline const QString CompactDatabase = QStringLiteral("CompactDatabase");
inline const QString Open = QStringLiteral("Open");
inline const QString Fetch = QStringLiteral("Fetch");
inline const QString Close = QStringLiteral("Close");
inline const QString Apply = QStringLiteral("Apply");
inline const QString Execute = QStringLiteral("Execute");
inline const QString ExecuteBatch = QStringLiteral("ExecuteBatch");
// Administration, for holders of the matching right.
inline const QString SetUserPassword = QStringLiteral("SetUserPassword");
inline const QString CreateAccountSet = QStringLiteral("CreateAccountSet");
inline const QString RenameAccountSet = QStringLiteral("RenameAccountSet");
inline const QString RemoveAccountSet = QStringLiteral("RemoveAccountSet");
} // namespace op

namespace error {
inline const QString NotSignedIn = QStringLiteral("not-signed-in");
inline const QString NoAccount = QStringLiteral("no-account");
inline const QString Sql = QStringLiteral("sql");
inline const QString Cancelled = QStringLiteral("cancelled");
inline const QString BadRequest = QStringLiteral("bad-request");
inline const QString NotFound = QStringLiteral("not-found");
inline const QString Forbidden = QStringLiteral("forbidden");
inline const QString Timeout = QStringLiteral("timeout");    // a statement stopped by its time limit
inline const QString TooLarge = QStringLiteral("too-large"); // a reply over the frame limit
inline const QString Busy = QStringLiteral("busy");          // a bound of the server reached; try later
} // namespace error

// Field types as they travel in a field list.
namespace fieldtype {
inline const QString Null = QStringLiteral("null");
inline const QString Integer = QStringLiteral("integer");
inline const QString Real = QStringLiteral("real");
inline const QString Text = QStringLiteral("text");
inline const QString Boolean = QStringLiteral("boolean");
inline const QString DateTime = QStringLiteral("datetime");
inline const QString Blob = QStringLiteral("blob");
} // namespace fieldtype

struct Request {
    qint64 id = 0;
    QString op;
    QCborMap args;
};

// A request frame that is not a map, or whose id or op is missing, is a protocol violation:
// the caller ends the session. Returns false and sets *problem in that case.
bool decodeRequest(const QCborValue& frame, Request* request, QString* problem);

QCborMap encodeRequest(qint64 id, const QString& op, const QCborMap& args);
QCborMap okReply(qint64 id, const QCborMap& result);
QCborMap errorReply(qint64 id, const QString& code, const QString& message);

// Values: CBOR null, integer, float, text, bool, byte string. Dates travel as ISO text.
QCborValue toCbor(const QVariant& value);
QVariant fromCbor(const QCborValue& value);

QCborArray toCborArray(const QVariantList& values);
QVariantList fromCborArray(const QCborArray& values);

} // namespace lumo::protocol
