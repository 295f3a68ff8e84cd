/*
 * Creates, renames and removes account sets, each of which is a folder holding a database plus a
 * row in the system database's Act_LUMOSys table. Creation copies the template database and
 * inserts the row; if anything throws, it undoes only the file and folder it made itself. Removal
 * takes an exclusive lease on the database, moves the folder aside in a single rename and deletes
 * the row, putting the folder back if the delete fails.
 */
#include "server/database/account_sets.h"

#include "server/database/file_usage.h"
#include "server/engine/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace lumo::server::database {

void requireSafeAccountCode(const QString& accountNo)
{
    if (!isSafeAccountCode(accountNo))
        throw engine::Error(QStringLiteral("帐套代码只能由字母、数字、下划线或减号组成：%1").arg(accountNo));
}

void createAccountSet(const DataFolder& folder, engine::Connection& system, const QString& accountNo,
                      const QString& accountName, const QString& companyName)
{
    requireSafeAccountCode(accountNo);
    if (accountName.trimmed().isEmpty())
        throw engine::Error(QStringLiteral("帐套名称不能为空"));
    const QString target = folder.accountDatabase(accountNo);
    // Recorded before mkpath so that the rollback can tell which parts this call created.
    const bool folderExisted = QFileInfo::exists(folder.accountFolder(accountNo));
    const bool databaseExisted = QFileInfo::exists(target);
    if (!QDir().mkpath(folder.accountFolder(accountNo)))
        throw engine::Error(QStringLiteral("新建帐套出错！"));
    try {
        // An existing database is kept as it is and is only listed again.
        if (!databaseExisted) {
            // VACUUM INTO gives a consistent copy even while another session has the template open.
            engine::Connection source(folder.templateDatabase());
            engine::Statement vacuum = source.prepare(QStringLiteral("VACUUM INTO ?"));
            vacuum.bind(1, target);
            vacuum.step();
            makePrivate(target);
        }
        system.execute(QStringLiteral("insert into Act_LUMOSys (CompanyCode, AccountNo, AccountName, CompanyName) "
                                      "values (?, ?, ?, ?)"),
                       {AccountCompanyCode, accountNo, accountName, companyName});
    } catch (...) {
        // Undo only what this call made.
        if (!databaseExisted)
            QFile::remove(target);
        if (!folderExisted)
            QDir(folder.accountFolder(accountNo)).removeRecursively();
        throw;
    }
}

void renameAccountSet(engine::Connection& system, const QString& accountNo, const QString& accountName)
{
    if (accountName.trimmed().isEmpty())
        throw engine::Error(QStringLiteral("帐套名称不能为空"));
    // Any result other than 1 is reported as a missing account set.
    if (system.execute(QStringLiteral("update Act_LUMOSys set AccountName = ? where AccountNo = ?"),
                       {accountName, accountNo}) != 1)
        throw engine::Error(QStringLiteral("没有帐套 %1").arg(accountNo));
}

void removeAccountSet(const DataFolder& folder, engine::Connection& system, const QString& accountNo)
{
    requireSafeAccountCode(accountNo);
    const QString database = folder.accountDatabase(accountNo);
    // The lease is not granted while a session holds the database, which is how removal of a set
    // in use is refused.
    FileLease lease = FileLease::exclusive(database);
    if (!lease.isValid())
        throw engine::Error(QStringLiteral("删除帐套出错，帐套正在使用！"));

    // Move the folder aside first (one rename), so that a failure later can put it back whole.
    const QString live = folder.accountFolder(accountNo);
    // The UUID keeps two removals of the same code from colliding on the aside name.
    const QString aside = folder.root() + QStringLiteral("/.removing-") + accountNo + QLatin1Char('-') +
                          QUuid::createUuid().toString(QUuid::Id128);
    const bool hadFolder = QFileInfo::exists(live);
    if (hadFolder && !QDir().rename(live, aside))
        throw engine::Error(QStringLiteral("删除帐套出错！"));
    try {
        system.execute(QStringLiteral("delete from Act_LUMOSys where AccountNo = ?"), {accountNo});
    } catch (...) {
        if (hadFolder)
            QDir().rename(aside, live);
        throw;
    }
    // The folder is deleted for good only after the row is gone; a failure here leaves a
    // .removing- folder behind, but the set is already unlisted.
    if (hadFolder)
        QDir(aside).removeRecursively();
}

} // namespace lumo::server::database
