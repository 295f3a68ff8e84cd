#pragma once

#include <QWidget>

#include <atomic>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

namespace lumo::server::session {
class SessionLog;
}

namespace lumo::server::app {

class Server;

// The server's window: the log of every statement the sessions run, and the tray icon through
// which the operator closes the server.
class TfrmMains : public QWidget {
    Q_OBJECT
public:
    TfrmMains(session::SessionLog& log, Server& server);
    ~TfrmMains() override;

    // Called from any session's thread; the memo is refreshed on the window's thread.
    void logChanged();
    // What 立即备份 starts; without it the button is not shown.
    void setBackup(std::function<void()> startBackup);

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshLog();
    void askToClose();

    session::SessionLog& m_log;
    Server& m_server;
    QPlainTextEdit* m_memo1 = nullptr;
    QWidget* m_panel2 = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QToolButton* m_backup = nullptr;
    std::function<void()> m_startBackup;
    QSystemTrayIcon* m_tray = nullptr;
    std::atomic<bool> m_refreshPending{false};
    bool m_closing = false;
};

} // namespace lumo::server::app
