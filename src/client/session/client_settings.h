#pragma once

#include <QByteArray>
#include <QString>

// The process-wide values that start-up establishes and every window reads: where the
// client lives, which server and account set it uses and who signed in. The password is not
// among them: the server checks it and the client never holds it.
namespace lumo::client {

struct ClientSettings {
    QString ServerHost;
    QString CurrentAccountNo;
    QString CurrentAccountName;
    qint64 CurrentUserID = 0;
    QString CurrentUserCode;
    QString CurrentUserName;
    QString CurrentUserGroups;
    int WorkAreaHeight = 0;
    int WorkAreaWidth = 0;
};

ClientSettings& settings();

inline const QString ProductName = QStringLiteral("Lumo餐饮管理系统");
inline const QString ProductVersion = QStringLiteral("V1.6");
// Key of this build's rows in VersionInfor.
inline const QString ProductKey = QStringLiteral("lumocyV1.6");

// The client's home: the program folder, or LUMO_CLIENT_HOME when set. With a trailing "/".
QString clientHome();
QString sysConfigPath();
QString systemFolder();
QString loginIniPath();

// This computer's network name; tests pretend to be other computers.
QString computerName();
void setComputerNameOverride(const QString& name);

// SysConfig.ini is read as plain lines: the first "HostName=value" (any case, any section).
QString readHostName();
// Replaces the value of that line, or adds section "hostname" key "hostname" when there is none.
void writeHostName(const QString& host);
// The address the address box starts with: LUMO_SERVER, else "127.0.0.1".
QString defaultServerAddress();

// The last user code entered on this computer (System/Login.ini, section = computer name).
QString lastUserCode();
void setLastUserCode(const QString& code);

} // namespace lumo::client
