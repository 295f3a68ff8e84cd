#include "server/database/backups.h"

#include "server/database/data_folder.h"
#include "server/engine/connection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace lumo::server::database {

namespace {

constexpr char kStamp[] = "yyyyMMdd-HHmmss";
const QString kPartial = QStringLiteral(".partial");

// The databases of a data folder, relative to it: the system database, the template and one
// per account set listed in the system database.
QStringList databasesOf(const DataFolder& data)
{
    const QDir root(data.root());
    QStringList files{root.relativeFilePath(data.systemDatabase())};
    if (QFileInfo::exists(data.templateDatabase()))
        files.append(root.relativeFilePath(data.templateDatabase()));
    engine::Connection system(data.systemDatabase(), engine::Connection::Mode::ReadOnly);
    engine::Statement accounts = system.prepare(QStringLiteral("SELECT AccountNo FROM Act_LUMOSys ORDER BY AccountNo"));
    while (accounts.step()) {
        const QString accountNo = accounts.value(0).toString();
        // Listed codes that isSafeAccountCode rejects, and sets whose database file is missing,
        // are left out of the backup.
        if (isSafeAccountCode(accountNo) && QFileInfo::exists(data.accountDatabase(accountNo)))
            files.append(root.relativeFilePath(data.accountDatabase(accountNo)));
    }
    return files;
}

QString integrityOf(const QString& path)
{
    engine::Connection copy(path, engine::Connection::Mode::ReadOnly);
    return copy.queryValue(QStringLiteral("PRAGMA integrity_check")).toString();
}

void prune(const QString& backupRoot, int keep)
{
    const QStringList complete = listBackups(backupRoot);
    // The list is newest first, so indices from keep onward are the oldest backups; keep is raised
    // to at least 1 so the newest always survives. For example, keep 14 with 16 complete backups
    // deletes the two oldest.
    for (qsizetype i = std::max(keep, 1); i < complete.size(); ++i)
        QDir(complete.at(i)).removeRecursively();
    // Left over from a backup the server did not live to finish.
    for (const QFileInfo& partial : QDir(backupRoot).entryInfoList({QLatin1Char('*') + kPartial}, QDir::Dirs))
        QDir(partial.absoluteFilePath()).removeRecursively();
}

} // namespace

BackupReport takeBackup(const DataFolder& data, const QString& backupRoot, int keep, const QDateTime& now)
{
    BackupReport report;
    QString name = now.toString(QLatin1String(kStamp));
    // A second backup within the same second is named stamp-2, then stamp-3, and so on.
    for (int n = 2; QFileInfo::exists(backupRoot + QLatin1Char('/') + name); ++n)
        name = now.toString(QLatin1String(kStamp)) + QLatin1Char('-') + QString::number(n);
    const QString building = backupRoot + QLatin1Char('/') + name + kPartial;
    report.folder = backupRoot + QLatin1Char('/') + name;
    try {
        if (!QDir().mkpath(building))
            throw std::runtime_error("cannot create " + building.toStdString());
        makePrivate(backupRoot);
        for (const QString& file : databasesOf(data)) {
            const QString target = building + QLatin1Char('/') + file;
            QDir().mkpath(QFileInfo(target).absolutePath());
            {
                // One read transaction: the copy is the database as one moment saw it, whatever
                // the sessions write meanwhile.
                engine::Connection source(data.root() + QLatin1Char('/') + file, engine::Connection::Mode::ReadOnly);
                source.execute(QStringLiteral("VACUUM INTO ?"), {target});
            }
            const QString verdict = integrityOf(target);
            if (verdict != QLatin1String("ok"))
                throw std::runtime_error(file.toStdString() + ": " + verdict.toStdString());
            makePrivate(target);
            report.files.append(file);
        }
        // This rename is what marks the backup complete, since listBackups skips .partial folders.
        if (!QDir().rename(building, report.folder))
            throw std::runtime_error("cannot complete " + report.folder.toStdString());
        report.ok = true;
        report.message =
            QStringLiteral("备份完成：%1（%2 个数据库，已检查）").arg(report.folder).arg(report.files.size());
    } catch (const std::exception& e) {
        // On a std::exception, the partial folder is removed and the failure comes back in the
        // report rather than as an exception.
        QDir(building).removeRecursively();
        report.ok = false;
        report.message = QStringLiteral("备份失败：%1").arg(QString::fromUtf8(e.what()));
    }
    // Pruning runs after a failure too, which also clears .partial folders left by interrupted
    // runs.
    prune(backupRoot, keep);
    return report;
}

QStringList listBackups(const QString& backupRoot)
{
    QStringList folders;
    for (const QFileInfo& entry : QDir(backupRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // A folder counts only if it is not .partial and holds LumoSys.db; sorting by name and
        // reversing gives newest first, because the stamp sorts in time order.
        if (!entry.fileName().endsWith(kPartial) && QFileInfo::exists(entry.absoluteFilePath() + "/LumoSys.db"))
            folders.append(entry.absoluteFilePath());
    }
    std::reverse(folders.begin(), folders.end());
    return folders;
}

QString restoreBackup(const QString& backupFolder, const DataFolder& data, const QDateTime& now)
{
    const QDir backup(backupFolder);
    if (!QFileInfo::exists(backup.filePath(QStringLiteral("LumoSys.db"))))
        throw std::runtime_error("not a backup (no LumoSys.db): " + backupFolder.toStdString());
    QStringList files;
    // Every .db file in the backup, at any depth, is restored, not only those that databasesOf
    // would list.
    QDirIterator it(backupFolder, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(backup.relativeFilePath(it.next()));
    // All copies are checked before anything is moved, so a damaged backup leaves the live folder
    // untouched.
    for (const QString& file : files) {
        const QString verdict = integrityOf(backup.filePath(file));
        if (verdict != QLatin1String("ok"))
            throw std::runtime_error(file.toStdString() + " in the backup is damaged: " + verdict.toStdString());
    }
    const QString root = QDir::cleanPath(QFileInfo(data.root()).absoluteFilePath());
    QString aside;
    if (QFileInfo::exists(root)) {
        // The old data folder stays beside the new one under a stamped name, which is returned; an
        // empty result means there was no data folder to move.
        aside = root + QStringLiteral(".before-restore-") + now.toString(QLatin1String(kStamp));
        if (!QDir().rename(root, aside))
            throw std::runtime_error("cannot move the data folder aside to " + aside.toStdString());
    }
    data.ensurePrivate();
    for (const QString& file : files) {
        const QString target = root + QLatin1Char('/') + file;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(backup.filePath(file), target))
            throw std::runtime_error("cannot copy " + file.toStdString());
        makePrivate(target);
    }
    return aside;
}

} // namespace lumo::server::database
