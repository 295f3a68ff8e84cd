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
// Signs in again on a new connection with the token the last sign-in handed out.
inline const QString Resume = QStringLiteral("Resume");
inline const QString SignOut = QStringLiteral("SignOut");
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
inline const QString BackupNow = QStringLiteral("BackupNow");
// What carries money and stock runs as the server's own operations, never as client statements.
inline const QString Checkout = QStringLiteral("Checkout");               // settle an open bill
inline const QString SettleOnAccount = QStringLiteral("SettleOnAccount"); // settle a bill charged to account
inline const QString AuditDocument = QStringLiteral("AuditDocument");     // one audit step
inline const QString UnauditDocument = QStringLiteral("UnauditDocument"); // back to draft
} // namespace op

// Keys of request arguments and results. A key names the same thing in every op that uses it.
namespace key {
// The frame around every call.
inline const QString Id = QStringLiteral("id");
inline const QString Op = QStringLiteral("op");
inline const QString Args = QStringLiteral("args");
inline const QString Ok = QStringLiteral("ok");
inline const QString Result = QStringLiteral("result");
inline const QString Error = QStringLiteral("error");
inline const QString Code = QStringLiteral("code");
inline const QString Message = QStringLiteral("message");
// The single answer of the small ops (GetAccounts, ConnectAct, SignIn ...).
inline const QString Value = QStringLiteral("value");
// Hello.
inline const QString Version = QStringLiteral("version");
inline const QString Client = QStringLiteral("client");
inline const QString Server = QStringLiteral("server");
// ConnectAct, SignIn, ChangePassword, SetUserPassword.
inline const QString ServerName = QStringLiteral("serverName");
inline const QString DataBaseName = QStringLiteral("dataBaseName");
inline const QString User = QStringLiteral("user");
inline const QString UserCode = QStringLiteral("userCode");
inline const QString UserId = QStringLiteral("userId");
inline const QString Password = QStringLiteral("password");
inline const QString OldPassword = QStringLiteral("oldPassword");
inline const QString NewPassword = QStringLiteral("newPassword");
// SignIn's reply, Resume's and SignOut's argument: secret, kept in memory only, never logged.
inline const QString ResumeToken = QStringLiteral("resumeToken");
// SetFilter.
inline const QString Dataset = QStringLiteral("dataset");
inline const QString Filter = QStringLiteral("filter");
// Open, Fetch, Close.
inline const QString Provider = QStringLiteral("provider");
inline const QString CommandText = QStringLiteral("commandText");
inline const QString Params = QStringLiteral("params");
inline const QString PacketRecords = QStringLiteral("packetRecords");
inline const QString Cursor = QStringLiteral("cursor");
inline const QString Count = QStringLiteral("count");
inline const QString Fields = QStringLiteral("fields");
inline const QString Rows = QStringLiteral("rows");
inline const QString Eof = QStringLiteral("eof");
// Apply: the changes sent, and per row the errors and the values the server assigned.
inline const QString MaxErrors = QStringLiteral("maxErrors");
inline const QString Changes = QStringLiteral("changes");
inline const QString Kind = QStringLiteral("kind");
inline const QString Old = QStringLiteral("old");
inline const QString New = QStringLiteral("new");
inline const QString ErrorCount = QStringLiteral("errorCount");
inline const QString Errors = QStringLiteral("errors");
inline const QString Refreshed = QStringLiteral("refreshed");
inline const QString Index = QStringLiteral("index");
inline const QString Values = QStringLiteral("values");
// Execute, ExecuteBatch.
inline const QString Sql = QStringLiteral("sql");
inline const QString Statements = QStringLiteral("statements");
inline const QString Results = QStringLiteral("results");
inline const QString RowsAffected = QStringLiteral("rowsAffected");
// ExecuteBatch, Apply: a key the client chose for the action; a retry with the same key is
// answered with the first reply instead of running again.
inline const QString RequestKey = QStringLiteral("requestKey");
// Checkout, SettleOnAccount: the bill, how it is settled (a SettleAs word), the member chosen
// ("普通宾客" for none), what the guest handed over, the note, and the amounts the dialog showed
// (due: the lines' sum; received: after the discount); the result names the freed tables.
inline const QString BillNo = QStringLiteral("billNo");
inline const QString SettleAs = QStringLiteral("settleAs");
inline const QString Member = QStringLiteral("member");
inline const QString Payment = QStringLiteral("payment");
inline const QString Note = QStringLiteral("note");
inline const QString Due = QStringLiteral("due");
inline const QString Received = QStringLiteral("received");
inline const QString Tables = QStringLiteral("tables");
// AuditDocument, UnauditDocument: the document's master table, its ID and the level the window
// showed; the result's level is the document's new one.
inline const QString Document = QStringLiteral("document");
inline const QString DocumentId = QStringLiteral("documentId");
inline const QString FromLevel = QStringLiteral("fromLevel");
inline const QString Level = QStringLiteral("level");
// Account sets.
inline const QString AccountNo = QStringLiteral("accountNo");
inline const QString AccountName = QStringLiteral("accountName");
inline const QString CompanyName = QStringLiteral("companyName");
} // namespace key

// How a bill is settled (key::SettleAs).
namespace settleas {
inline const QString Paid = QStringLiteral("paid");
inline const QString Free = QStringLiteral("free");
inline const QString OnAccount = QStringLiteral("onAccount");
} // namespace settleas

// Keys of one entry of a field list.
namespace fieldkey {
inline const QString Name = QStringLiteral("name");
inline const QString Type = QStringLiteral("type");
inline const QString Size = QStringLiteral("size");
inline const QString Table = QStringLiteral("table");
inline const QString Column = QStringLiteral("column");
inline const QString Key = QStringLiteral("key");
inline const QString Required = QStringLiteral("required");
} // namespace fieldkey

// Keys of the user a successful SignIn returns: the AppUser columns they come from.
namespace userkey {
inline const QString Id = QStringLiteral("ID");
inline const QString Code = QStringLiteral("uCode");
inline const QString Name = QStringLiteral("uName");
inline const QString Groups = QStringLiteral("gID");
} // namespace userkey

// The kinds of change an Apply carries.
namespace changekind {
inline const QString Insert = QStringLiteral("insert");
inline const QString Update = QStringLiteral("update");
inline const QString Delete = QStringLiteral("delete");
} // namespace changekind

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
// An operation refused because the state it was asked for has changed (another workstation got
// there first, or the amounts differ); the message is the Chinese reason.
inline const QString Refused = QStringLiteral("refused");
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
