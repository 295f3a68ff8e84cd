#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Copies of the databases taken while the server runs, and putting one back.
namespace lumo::server::database {

class DataFolder;

struct BackupReport {
    bool ok = false;
    QString folder;    // the backup's folder under the backup root
    QStringList files; // the databases it holds, relative to it
    QString message;   // one line for the log
};

// Takes a consistent copy of the system database, the template and every account set (each
// from one read snapshot, never a copy of a file in use), checks each copy's integrity, and
// keeps the newest `keep` backups under `backupRoot`. A backup that fails is removed whole.
BackupReport takeBackup(const DataFolder& data, const QString& backupRoot, int keep,
                        const QDateTime& now = QDateTime::currentDateTime());

// The complete backups under `backupRoot`, newest first.
QStringList listBackups(const QString& backupRoot);

// Puts a backup in place of the data folder's databases. The server must be stopped. The
// folder as it was is kept beside it ("<folder>.before-restore-<time>"), so nothing is lost
// even when the wrong backup was chosen. Throws std::runtime_error when the backup is not
// complete or not sound.
QString restoreBackup(const QString& backupFolder, const DataFolder& data,
                      const QDateTime& now = QDateTime::currentDateTime());

} // namespace lumo::server::database
