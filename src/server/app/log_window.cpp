/*
 * Builds the server's window: a read-only memo with the session log's text, a hidden panel holding
 * a second, editable memo, a bar of buttons, and a tray icon whose menu ends the server. Sessions
 * call logChanged from their own threads. It queues at most one refreshLog onto the window's
 * thread, and refreshLog reloads the whole log text. Closing goes through askToClose, which asks
 * first while sessions remain and then emits closeRequested. closeEvent only hides the window
 * while the tray icon is visible.
 */
#include "server/app/log_window.h"

#include "server/app/server.h"
#include "server/session/session_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo::server::app {

TfrmMains::TfrmMains(session::SessionLog& log, Server& server)
    : m_log(log)
    , m_server(server)
{
    setObjectName(QStringLiteral("frmMains"));
    setWindowTitle(QStringLiteral("Main"));
    // Only minimize and close buttons; no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(600, 369);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    m_memo1 = new QPlainTextEdit(splitter);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setReadOnly(true);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_panel2 = new QWidget(splitter);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto* memo2 = new QPlainTextEdit(m_panel2);
    memo2->setObjectName(QStringLiteral("Memo2"));
    auto* panel2Layout = new QVBoxLayout(m_panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->addWidget(memo2);
    m_panel2->setMinimumHeight(94);
    m_panel2->hide();

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    m_checkBox1 = new QCheckBox(QStringLiteral("置顶"), panel1);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* speedButton1 = new QToolButton(panel1);
    speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    speedButton1->setText(QStringLiteral("删除"));
    speedButton1->setAutoRaise(true);
    auto* speedButton2 = new QToolButton(panel1);
    speedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    speedButton2->setText(QStringLiteral("其他消息"));
    speedButton2->setAutoRaise(true);
    m_backup = new QToolButton(panel1);
    m_backup->setObjectName(QStringLiteral("BackupButton"));
    m_backup->setText(QStringLiteral("立即备份"));
    m_backup->setAutoRaise(true);
    // Stays hidden until setBackup supplies a function to start.
    m_backup->hide();
    auto* panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(4, 0, 4, 0);
    panel1Layout->addWidget(m_checkBox1);
    panel1Layout->addWidget(speedButton1);
    panel1Layout->addWidget(speedButton2);
    panel1Layout->addWidget(m_backup);
    panel1Layout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(panel1);

    connect(m_checkBox1, &QCheckBox::toggled, this, [this](bool onTop) {
        // Changing a window flag hides the window in Qt, so show brings it back with the new flag.
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        show();
    });
    connect(speedButton1, &QToolButton::clicked, this, [this] {
        // Clears the shared log as well as the memo, so the next refresh does not bring the old
        // lines back.
        m_log.clear();
        m_memo1->clear();
    });
    connect(speedButton2, &QToolButton::clicked, this, [this] { m_panel2->setVisible(!m_panel2->isVisible()); });
    // The function may be empty when setBackup was never called or was given an empty one.
    connect(m_backup, &QToolButton::clicked, this, [this] {
        if (m_startBackup)
            m_startBackup(); // its report arrives in the log
    });

    m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    m_tray->setObjectName(QStringLiteral("tbiTest"));
    m_tray->setToolTip(QStringLiteral("Lumo服务器"));
    auto* popIcon = new QMenu(this);
    popIcon->setObjectName(QStringLiteral("PopIcon"));
    QAction* closeServer = popIcon->addAction(QStringLiteral("关闭服务器"));
    closeServer->setObjectName(QStringLiteral("N2"));
    connect(closeServer, &QAction::triggered, this, &TfrmMains::askToClose);
    m_tray->setContextMenu(popIcon);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a single click; a single click and a double click both restore and raise the
        // window.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    // Without a tray, the window is shown minimized, and closeEvent then asks before closing
    // because m_tray is not visible.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    else
        showMinimized(); // without a tray the window is the only way to reach the server
    // Fills the memo with whatever the log already held before the window existed.
    refreshLog();
}

TfrmMains::~TfrmMains() = default;

void TfrmMains::setBackup(std::function<void()> startBackup)
{
    m_startBackup = std::move(startBackup);
    // A std::function converts to true only when it holds a target, so passing an empty one hides
    // the button again.
    m_backup->setVisible(static_cast<bool>(m_startBackup));
}

void TfrmMains::logChanged()
{
    // exchange returns the previous flag. The first change after a refresh sets it and queues
    // refreshLog. Changes that follow, from any thread, see true and queue nothing, so a burst of
    // log lines costs one refresh.
    if (!m_refreshPending.exchange(true))
        QMetaObject::invokeMethod(this, &TfrmMains::refreshLog, Qt::QueuedConnection);
}

void TfrmMains::refreshLog()
{
    // Cleared before the text is read, so a line logged during the read queues another refresh and
    // is not missed.
    m_refreshPending = false;
    m_memo1->setPlainText(m_log.text());
}

void TfrmMains::askToClose()
{
    // With no sessions connected the server closes without asking.
    if (m_server.sessionCount() > 0) {
        const auto answer = QMessageBox::warning(
            this, QStringLiteral("Lumo服务器"),
            QStringLiteral("仍有 %1 个客户端连接在本服务器上，关闭后它们将失去连接。\n\n确定要关闭服务器吗？")
                .arg(m_server.sessionCount()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Set before the signal, so a close event that follows is accepted instead of asking again.
    m_closing = true;
    emit closeRequested();
}

void TfrmMains::closeEvent(QCloseEvent* event)
{
    // Closing the window only hides it; the tray menu ends the server.
    if (!m_closing && m_tray->isVisible()) {
        hide();
        event->ignore();
        return;
    }
    if (!m_closing) {
        event->ignore();
        askToClose();
        return;
    }
    event->accept();
}

} // namespace lumo::server::app
