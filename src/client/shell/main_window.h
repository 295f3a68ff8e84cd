#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QMenu;
class QToolBar;

namespace lumo::client {

class TData;

// The one main window: menus, toolbar, pop-up menus and status bar around the table board,
// and the dispatch of every command to its window. Closing it ends the program.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TData& dataModule, QWidget* parent = nullptr);

    QMenu* popFrm() const { return m_popFrm; }
    QMenu* popTJ() const { return m_popTJ; }
    // The centre, where the table board goes.
    QWidget* panelClient() const { return m_panelClient; }
    void setTableBoard(QWidget* board);

    // Refreshes the enabled state of the table actions; the table board installs it.
    void setActionStateUpdater(std::function<void()> updater) { m_updateActionStates = std::move(updater); }

    // Opens the window or runs the handler registered under `command`.
    bool dispatch(const QString& command, const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* createAction(const char* name, const QString& caption, const QString& command);
    QAction* addCommandItem(QMenu* menu, const char* name, const QString& caption, const QString& command);
    QAction* addActionItem(QMenu* menu, const char* name, QAction* action);
    void buildMenus();
    void buildToolBar();
    void buildPopups();
    void buildCentre();
    void buildStatusBar();
    void rebuildPopTJ();
    void updateActionStates();

    TData& m_data;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_popFrm = nullptr;
    QMenu* m_popTJ = nullptr;
    QMenu* m_reportMenu = nullptr;
    QWidget* m_panelClient = nullptr;
    QWidget* m_tableBoard = nullptr;
    QList<QAction*> m_tableActions;
    std::function<void()> m_updateActionStates;
};

} // namespace lumo::client
