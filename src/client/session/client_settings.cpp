/*
 * Places the client's configuration files under clientHome and reads and writes the values kept in
 * them: the server host in SysConfig.ini and the last user code in System/Login.ini, kept per
 * computer name. The host line is handled as raw text so a hand-edited file keeps its layout,
 * while Login.ini goes through QSettings. settings() hands out one shared ClientSettings, created
 * on first use.
 */
#include "client/session/client_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>

namespace lumo::client {

namespace {

// Empty means no override, and computerName then asks the system.
QString g_computerName;

// Accepts a line only if text before "=" trims to HostName in any case. Section headers and lines
// starting with "=" are rejected, and the value is trimmed and may be empty.
bool isHostNameLine(const QString& line, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.trimmed().startsWith(QLatin1Char('[')))
        return false;
    if (line.left(eq).trimmed().compare(QLatin1String("HostName"), Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

ClientSettings& settings()
{
    static ClientSettings instance;
    return instance;
}

QString clientHome()
{
    QString home = qEnvironmentVariable("LUMO_CLIENT_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    // cleanPath removes any trailing "/", so one is added back for callers that append file names
    // directly.
    home = QDir::cleanPath(home);
    return home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
}

QString sysConfigPath()
{
    return clientHome() + QStringLiteral("SysConfig.ini");
}

QString systemFolder()
{
    return clientHome() + QStringLiteral("System");
}

QString loginIniPath()
{
    return systemFolder() + QStringLiteral("/Login.ini");
}

QString computerName()
{
    if (!g_computerName.isEmpty())
        return g_computerName;
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

void setComputerNameOverride(const QString& name)
{
    g_computerName = name;
}

QString readHostName()
{
    QFile file(sysConfigPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QString value;
    for (const QString& line : lines) {
        if (isHostNameLine(line, &value))
            return value;
    }
    return QString();
}

void writeHostName(const QString& host)
{
    QStringList lines;
    QFile in(sysConfigPath());
    if (in.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    // Blank lines at the end are dropped, so repeated writes do not grow the file and an appended
    // section follows the last real line.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // A hand-edited file keeps its layout: the line that is read is the line that is written.
    bool replaced = false;
    for (QString& line : lines) {
        if (isHostNameLine(line, nullptr)) {
            // Everything up to and including "=" is kept, so the key's spelling and spacing
            // survive and only the value changes.
            line = line.left(line.indexOf(QLatin1Char('=')) + 1) + host;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        lines << QStringLiteral("[hostname]") << QStringLiteral("hostname=") + host;
    // A first start may point the client at a settings folder that does not exist yet.
    QDir().mkpath(QFileInfo(sysConfigPath()).absolutePath());
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file whole. A
    // failed open is silent.
    QSaveFile out(sysConfigPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    out.commit();
}

QString defaultServerAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("LUMO_SERVER").trimmed();
    return fromEnvironment.isEmpty() ? QStringLiteral("127.0.0.1") : fromEnvironment;
}

QString lastUserCode()
{
    QSettings ini(loginIniPath(), QSettings::IniFormat);
    // A key "<computer>/uCode" is section = computer name, so machines sharing one client folder
    // each keep their own code.
    return ini.value(computerName() + QStringLiteral("/uCode")).toString();
}

void setLastUserCode(const QString& code)
{
    QDir().mkpath(systemFolder());
    QSettings ini(loginIniPath(), QSettings::IniFormat);
    ini.setValue(computerName() + QStringLiteral("/uCode"), code);
    ini.sync();
}

} // namespace lumo::client
