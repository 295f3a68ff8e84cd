#pragma once

#include "server/database/backups.h"
#include "server/database/data_folder.h"

#include <QDateTime>
#include <QObject>
#include <QTime>
#include <QTimer>

#include <mutex>
#include <thread>

namespace lumo::server::session {
class SessionLog;
}

namespace lumo::server::app {

// The daily backup at its quiet hour, and one whenever an administrator asks; one at a time,
// each reported in the server's log. The scheduled one runs off the event loop, so sessions
// are served while it copies.
class BackupScheduler : public QObject {
    Q_OBJECT
public:
    // `at` invalid: no scheduled backup, only those asked for.
    BackupScheduler(const database::DataFolder& data, QString backupRoot, int keep, QTime at, session::SessionLog& log,
                    QObject* parent = nullptr);
    ~BackupScheduler() override;

    // Takes a backup on the calling thread (after one already running); safe from any thread.
    database::BackupReport takeNow();
    // Starts one off the event loop (the log window's 立即备份); its report goes to the log.
    void takeSoon();

private:
    void scheduleNext();

    database::DataFolder m_data;
    QString m_root;
    int m_keep;
    QTime m_at;
    QDateTime m_next; // when the next scheduled backup is due
    session::SessionLog& m_log;
    QTimer m_timer;
    std::mutex m_running;
    std::thread m_scheduled;
};

} // namespace lumo::server::app
