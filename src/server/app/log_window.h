#pragma once

#include <QWidget>

#include <atomic>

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
    QSystemTrayIcon* m_tray = nullptr;
    std::atomic<bool> m_refreshPending{false};
    bool m_closing = false;
};

} // namespace lumo::server::app
