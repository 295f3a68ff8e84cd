/*
 * Builds every database path from one root, which is made absolute and cleaned once in the
 * constructor. The paths are plain concatenations, so the account-folder paths take the account
 * code unchanged. isSafeAccountCode is the check for such a code, and makePrivate restricts
 * permissions to the owner.
 */
#include "server/database/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumo::server::database {

DataFolder::DataFolder(const QString& root)
    : m_root(QDir::cleanPath(QFileInfo(root).absoluteFilePath()))
{
}

QString DataFolder::systemDatabase() const
{
    return m_root + QStringLiteral("/LumoSys.db");
}

QString DataFolder::templateDatabase() const
{
    return m_root + QStringLiteral("/LumoData.db");
}

QString DataFolder::accountFolder(const QString& accountNo) const
{
    // The code is used unchanged as one folder name.
    return m_root + QLatin1Char('/') + accountNo;
}

QString DataFolder::accountDatabase(const QString& accountNo) const
{
    return accountFolder(accountNo) + QStringLiteral("/LumoData.db");
}

void DataFolder::ensurePrivate() const
{
    // mkpath succeeds when the folder already exists, so the permission change runs in either
    // case.
    QDir().mkpath(m_root);
    QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool isSafeAccountCode(const QString& accountNo)
{
    // An empty code is refused, and so is any code longer than 50 UTF-16 units.
    if (accountNo.isEmpty() || accountNo.size() > 50)
        return false;
    for (QChar c : accountNo) {
        // Only ASCII values pass, so accented letters are refused. For example, "A-1_b" passes,
        // while "../x" fails at '.'.
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

void makePrivate(const QString& path)
{
    const QFileInfo info(path);
    // The folder gets owner read, write and search. The file gets only owner read and write, and
    // only when it exists.
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (info.exists())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace lumo::server::database
