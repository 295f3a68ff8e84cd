/*
 * Builds the restaurant front desk's main window. The shared table actions are made first, and the
 * menus, toolbar and table popup then find them by object name, so the constructor's order of
 * steps matters. Every menu item and button sends a command name through dispatch to runCommand,
 * which turns exceptions into message boxes. Rights are applied once every item exists, and the
 * report popup then copies the report menu. The status bar follows the data module's connection
 * signals.
 */
#include "client/shell/main_window.h"

#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/shell/shell_commands.h"
#include "client/ui/command_registry.h"
#include "client/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

struct ActionSpec {
    const char* name;
    const char* caption;
};

// Each entry's name is used both as the action's object name and as the command it dispatches, so
// "Action_Cust_KD" runs the command registered as "Action_Cust_KD".
const ActionSpec kTableActions[] = {
    {"Action_Cust_JZ", "顾客结账"},   {"Action_Cust_XF", "增加消费"},   {"Action_Cust_KD", "顾客开单"},
    {"Action_Cust_Ghct", "房台更换"}, {"Action_Cust_HB", "合并账单"},   {"Action_Cust_CF", "拆分账单"},
    {"Action_Cust_KC", "快餐外卖"},   {"Action_Cust_GZJS", "挂账结算"},
};

} // namespace

TfrmMain::TfrmMain(TData& dataModule, QWidget* parent)
    : QMainWindow(parent)
    , m_data(dataModule)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1231, 766);
    QFont face = font();
    face.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), face.family()});
    setFont(face);

    registerShellCommands();
    // These actions must exist before buildMenus, buildToolBar and buildPopups, which look them up
    // with findChild and use the pointer at once.
    for (const ActionSpec& spec : kTableActions)
        m_tableActions.append(createAction(spec.name, QString::fromUtf8(spec.caption), QString::fromLatin1(spec.name)));
    buildMenus();
    buildToolBar();
    buildPopups();
    buildCentre();
    // Only when a centre factory is registered. Otherwise the placeholder label from buildCentre
    // stays. m_popFrm is passed in, so buildPopups has to run before this.
    if (const CentreFactory& centre = CommandRegistry::instance().centre()) {
        const CentreView view = centre(this, m_popFrm, m_data);
        setTableBoard(view.widget);
        setActionStateUpdater(view.updateActionStates);
    }

    // Rights come only after every menu, popup and button has been built.
    TSystemFunctionRight& rights = SystemFunctionRight();
    rights.LoadUserScope(settings().CurrentUserCode);
    rights.ApplyMenuRights(this);

    // Derived from the window size in effect at this point.
    settings().WorkAreaHeight = height() - 50;
    settings().WorkAreaWidth = width() - 20;
    // Runs after the rights step, so the copies take whatever visibility the report items have by
    // then.
    rebuildPopTJ();
    buildStatusBar();

    // The two parts are joined with no separator between them.
    setWindowTitle(ProductName + ProductVersion);
}

QAction* TfrmMain::createAction(const char* name, const QString& caption, const QString& command)
{
    // Parented to the main window, so the findChild lookups in the build steps can reach it.
    // Command and caption are captured by value for the later dispatch.
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, command, caption] { dispatch(command, caption); });
    return action;
}

QAction* TfrmMain::addCommandItem(QMenu* menu, const char* name, const QString& caption, const QString& command)
{
    QAction* item = createAction(name, caption, command);
    menu->addAction(item);
    return item;
}

// A menu item bound to an action: its own name, the action's caption and enabled state.
QAction* TfrmMain::addActionItem(QMenu* menu, const char* name, QAction* action)
{
    // The item is a separate QAction, so the menu item has a name of its own. Triggering it
    // triggers the shared action, and the command is dispatched once, through that action's own
    // connection. The initial setEnabled covers the state before any change; the changed
    // connection keeps text and enabled state in step after that, and it goes away with the item.
    auto* item = new QAction(action->text(), menu);
    item->setObjectName(QString::fromLatin1(name));
    item->setEnabled(action->isEnabled());
    connect(item, &QAction::triggered, action, &QAction::trigger);
    connect(action, &QAction::changed, item, [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    menu->addAction(item);
    return item;
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Returns null for a name that createAction never made, and addActionItem reads the pointer at
    // once, so every name used here must be one of kTableActions.
    const auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };

    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("menuFile"));
    addCommandItem(file, "mnuUser", QStringLiteral("用户管理"), QStringLiteral("TfrmSysUser"));
    addCommandItem(file, "Password_mnu", QStringLiteral("更换密码"), QStringLiteral("TfrmSysPassword"));
    file->addSeparator();
    addCommandItem(file, "mnuSystemSet", QStringLiteral("系统设置"), QStringLiteral("TSystemSetFrm"));
    addCommandItem(file, "mnuAcount", QStringLiteral("帐套管理"), QStringLiteral("TfrmZTManager"));
    addCommandItem(file, "mnuPopedom", QStringLiteral("权限设置"), QStringLiteral("TfrmPopedom"));
    addCommandItem(file, "mnuJournal", QStringLiteral("操作日志"), QStringLiteral("TfrmJournal"));
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("menuExit"));
    // Goes through closeEvent, so the exit confirmation still applies.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* cust = bar->addMenu(QStringLiteral("宾客管理"));
    cust->setObjectName(QStringLiteral("menuCust"));
    addActionItem(cust, "menuCust_JZ", action("Action_Cust_JZ"));
    addActionItem(cust, "menuCust_XF", action("Action_Cust_XF"));
    addActionItem(cust, "menuCust_KD", action("Action_Cust_KD"));
    cust->addSeparator();
    addActionItem(cust, "menuCust_Ghct", action("Action_Cust_Ghct"));
    addActionItem(cust, "menuCust_HB", action("Action_Cust_HB"));
    addActionItem(cust, "menuCust_CF", action("Action_Cust_CF"));
    cust->addSeparator();
    addActionItem(cust, "menuCust_Ck", action("Action_Cust_KC"));
    addActionItem(cust, "menuCust_GZJS", action("Action_Cust_GZJS"));
    addCommandItem(cust, "menuCust_YD", QStringLiteral("预定管理"), QStringLiteral("TfrmYD"));
    cust->addSeparator();
    addCommandItem(cust, "menuCust_HY", QStringLiteral("会员管理"), QStringLiteral("TfrmVip"));
    // Action states are refreshed just before the menu opens, so its items show the current
    // enabled state.
    connect(cust, &QMenu::aboutToShow, this, &TfrmMain::updateActionStates);

    QMenu* setup = bar->addMenu(QStringLiteral("营业设置"));
    setup->setObjectName(QStringLiteral("menuYysz"));
    QAction* shift = setup->addAction(QStringLiteral("交班管理"));
    shift->setObjectName(QStringLiteral("menuYysz_Jbgl"));
    // The shift item and the separator after it are built but hidden, and the shift item has no
    // handler connected.
    shift->setVisible(false);
    setup->addSeparator()->setVisible(false);
    addCommandItem(setup, "menuYysz_House", QStringLiteral("房台设置"), QStringLiteral("TFrmFangTaiSet"));
    addCommandItem(setup, "menuYysz_JC", QStringLiteral("酒菜设置"), QStringLiteral("TfrmHp"));
    addCommandItem(setup, "menuYysz_XX", QStringLiteral("选项..."), QStringLiteral("TPub_ProjectFrm"));

    // The back office: documents for entry, then the business partners.
    QMenu* backOffice = bar->addMenu(QStringLiteral("后台业务"));
    backOffice->setObjectName(QStringLiteral("menuHtyw"));
    addCommandItem(backOffice, "mnuCgsh", QStringLiteral("采购入库单"), QStringLiteral("TfrmPurIn"));
    addCommandItem(backOffice, "mnuCgth", QStringLiteral("采购退货单"), QStringLiteral("TfrmPurOut"));
    addCommandItem(backOffice, "mnuCgfk", QStringLiteral("采购付款单"), QStringLiteral("TfrmCgfk"));
    addCommandItem(backOffice, "mnuDjlb", QStringLiteral("单据列表"), QStringLiteral("TfrmDjList"));
    backOffice->addSeparator();
    addCommandItem(backOffice, "mnuGys", QStringLiteral("供应商资料"), QStringLiteral("TfrmVendCust"));
    addCommandItem(backOffice, "mnuKh", QStringLiteral("客户资料"), QStringLiteral("TfrmCust"));

    // Kept in a member because rebuildPopTJ copies its items into the toolbar popup.
    m_reportMenu = bar->addMenu(QStringLiteral("营业查询"));
    m_reportMenu->setObjectName(QStringLiteral("menuTJ"));
    addCommandItem(m_reportMenu, "menuTJ_day", QStringLiteral("日营业查询"), QStringLiteral("TFrmRptXS_Day"));
    addCommandItem(m_reportMenu, "menuTJ_JZD", QStringLiteral("结账单查询"), QStringLiteral("TFrmRptXS_JZD"));
    addCommandItem(m_reportMenu, "menuTJ_JCPH", QStringLiteral("菜品消费排行"), QStringLiteral("TFrmRptXS_CPPH"));
}

void TfrmMain::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("ControlBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle* s = style();

    // Buttons without an action call the command directly, so they are never greyed.
    const auto button = [this](const char* name, const QString& caption, QStyle::StandardPixmap icon,
                               const QString& command) {
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(55, 51);
        b->setAutoRaise(true);
        if (!command.isEmpty())
            connect(b, &QToolButton::clicked, this, [this, command, caption] { dispatch(command, caption); });
        m_toolBar->addWidget(b);
        return b;
    };
    // setDefaultAction makes the button follow the action's text, icon and enabled state, so these
    // two buttons grey out with their action. The icon is set on the shared action itself.
    const auto actionButton = [this, s](const char* name, const char* actionName, QStyle::StandardPixmap icon) {
        QAction* action = findChild<QAction*>(QString::fromLatin1(actionName));
        action->setIcon(s->standardIcon(icon));
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(55, 51);
        b->setAutoRaise(true);
        m_toolBar->addWidget(b);
    };

    button("btnKD", QStringLiteral("顾客开单"), QStyle::SP_FileDialogNewFolder, QStringLiteral("Action_Cust_KD"));
    button("btnXF", QStringLiteral("增加消费"), QStyle::SP_FileDialogContentsView, QStringLiteral("Action_Cust_XF"));
    button("btnJZ", QStringLiteral("顾客结账"), QStyle::SP_DialogApplyButton, QStringLiteral("Action_Cust_JZ"));
    m_toolBar->addSeparator();
    actionButton("btnKC", "Action_Cust_KC", QStyle::SP_MediaPlay); // a picture that comes at 32 pixels
    actionButton("btnGZJS", "Action_Cust_GZJS", QStyle::SP_FileDialogDetailedView);
    button("btnYD", QStringLiteral("预定管理"), QStyle::SP_FileDialogInfoView, QStringLiteral("TfrmYD"));
    button("btnZT", QStringLiteral("转台处理"), QStyle::SP_BrowserReload, QStringLiteral("Action_Cust_Ghct"));
    button("btnHB", QStringLiteral("合并账单"), QStyle::SP_ArrowDown, QStringLiteral("Action_Cust_HB"));
    button("btnCF", QStringLiteral("拆分账单"), QStyle::SP_ArrowUp, QStringLiteral("Action_Cust_CF"));
    // Has no command of its own: InstantPopup opens m_popTJ on click.
    QToolButton* reports = button("btnYycx", QStringLiteral("营业查询"), QStyle::SP_FileDialogListView, QString());
    // Left empty here; rebuildPopTJ fills it later in the constructor.
    m_popTJ = new QMenu(this);
    m_popTJ->setObjectName(QStringLiteral("PopTJ"));
    reports->setMenu(m_popTJ);
    reports->setPopupMode(QToolButton::InstantPopup);
    button("btnYysz_Jbgl", QStringLiteral("会员管理"), QStyle::SP_DirHomeIcon, QStringLiteral("TfrmVip"));
    m_toolBar->addSeparator();
    QToolButton* exit = button("btnExit", QStringLiteral("退出系统"), QStyle::SP_DialogCloseButton, QString());
    connect(exit, &QToolButton::clicked, this, &QWidget::close);
}

void TfrmMain::buildPopups()
{
    // The table popup, handed to the centre factory in the constructor.
    m_popFrm = new QMenu(this);
    m_popFrm->setObjectName(QStringLiteral("PopFrm"));
    const auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    addActionItem(m_popFrm, "menuCust_JZ_1", action("Action_Cust_JZ"));
    addActionItem(m_popFrm, "menuCust_XF_1", action("Action_Cust_XF"));
    addActionItem(m_popFrm, "menuCust_KD_1", action("Action_Cust_KD"));
    m_popFrm->addSeparator();
    // Hidden, and no handler is connected to it.
    QAction* edit = m_popFrm->addAction(QStringLiteral("修改登记"));
    edit->setObjectName(QStringLiteral("menuCust_Xgdj"));
    edit->setVisible(false);
    addActionItem(m_popFrm, "menuCust_Ghct_1", action("Action_Cust_Ghct"));
    addActionItem(m_popFrm, "menuCust_HB_1", action("Action_Cust_HB"));
    addActionItem(m_popFrm, "menuCust_CF_1", action("Action_Cust_CF"));
    connect(m_popFrm, &QMenu::aboutToShow, this, &TfrmMain::updateActionStates);
}

void TfrmMain::buildCentre()
{
    m_panelClient = new QWidget(this);
    m_panelClient->setObjectName(QStringLiteral("PanelClient"));
    auto* layout = new QVBoxLayout(m_panelClient);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table board takes this place.
    m_tableBoard = new QLabel(QStringLiteral("房台"), m_panelClient);
    m_tableBoard->setObjectName(QStringLiteral("TableBoardPlaceholder"));
    // m_tableBoard is held as a plain widget pointer, so the cast is what reaches the label's
    // alignment.
    static_cast<QLabel*>(m_tableBoard)->setAlignment(Qt::AlignCenter);
    m_tableBoard->setAutoFillBackground(true);
    QPalette white = m_tableBoard->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_tableBoard->setPalette(white);
    layout->addWidget(m_tableBoard);
    setCentralWidget(m_panelClient);
}

void TfrmMain::setTableBoard(QWidget* board)
{
    // replaceWidget hands back the old widget's layout item, which the caller must delete. The old
    // widget is then deleted separately, and board takes over its slot in the layout.
    delete m_panelClient->layout()->replaceWidget(m_tableBoard, board); // the old widget's layout item
    delete m_tableBoard;
    m_tableBoard = board;
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // An explicit pattern fixes the shape of the date, for example 2-digit month and day.
    const QString today = QLocale().toString(QDate::currentDate(), QStringLiteral("yyyy-MM-dd"));
    const struct {
        QString text;
        int width;
    } panels[] = {
        {QStringLiteral("帐套：") + settings().CurrentAccountName, 180},
        {QStringLiteral("操作员：") + settings().CurrentUserName, 120},
        {QStringLiteral("时间：") + today, 110},
        {ProductName + QStringLiteral(" ") + ProductVersion + QStringLiteral("  餐饮前台管理"), 400},
        {QStringLiteral("Lumo"), 100},
    };
    int index = 0;
    for (const auto& panel : panels) {
        auto* label = new QLabel(panel.text, bar);
        // Panels are named StatusPanel0 to StatusPanel4 in the order of the array.
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(index++));
        label->setMinimumWidth(panel.width);
        bar->addWidget(label);
    }
    // A dropped connection is made again by itself; the cashier sees that it happened.
    auto* connection = new QLabel(bar);
    connection->setObjectName(QStringLiteral("StatusConnection"));
    bar->addPermanentWidget(connection);
    connection->setContentsMargins(0, 0, 8, 0);
    // Red text marks trouble and an empty style sheet clears it. processEvents lets the label
    // repaint even while the calling window is blocked waiting on the server.
    const auto show = [connection](const QString& text, bool trouble) {
        connection->setStyleSheet(trouble ? QStringLiteral("color: red") : QString());
        connection->setText(text);
        QCoreApplication::processEvents(); // shown while the calling window waits
    };
    // With the label as context, the connection ends when the label is destroyed.
    connect(&m_data, &TData::connectionChanged, connection, [connection, show](bool connected) {
        if (!connected) {
            show(QStringLiteral("与服务器的连接已断开，正在重新连接…"), true);
            return;
        }
        show(QStringLiteral("已重新连接到服务器"), false);
        // Good news need not stay: it goes after a while unless something newer replaced it.
        QTimer::singleShot(10000, connection, [connection] {
            if (connection->text() == QStringLiteral("已重新连接到服务器"))
                connection->clear();
        });
    });
    connect(&m_data, &TData::connectionUnreachable, connection,
            [show] { show(QStringLiteral("连接不上服务器，请检查服务器和网络；下次操作时会再连接"), true); });
}

void TfrmMain::rebuildPopTJ()
{
    // QMenu::clear deletes the actions the menu owns, and the copies are parented to m_popTJ, so
    // repeated rebuilds do not pile up items.
    m_popTJ->clear();
    for (QAction* item : m_reportMenu->actions()) {
        if (item->isSeparator()) {
            m_popTJ->addSeparator()->setVisible(item->isVisible());
            continue;
        }
        auto* copy = new QAction(item->text(), m_popTJ);
        // The copy's name is the original's plus "1", so "menuTJ_day" becomes "menuTJ_day1".
        copy->setObjectName(item->objectName() + QStringLiteral("1"));
        copy->setIcon(item->icon());
        copy->setVisible(item->isVisible());
        // The copy triggers the original, whose own connection does the dispatch, so a command
        // runs once either way.
        connect(copy, &QAction::triggered, item, &QAction::trigger);
        m_popTJ->addAction(copy);
    }
}

void TfrmMain::updateActionStates()
{
    // Stays empty when no centre factory set an updater, and then nothing is refreshed.
    if (m_updateActionStates)
        m_updateActionStates();
}

bool TfrmMain::dispatch(const QString& command, const QString& caption)
{
    // A ServerError shows its message and any other std::exception shows what(); both return
    // false. Any other exception goes on to the caller.
    try {
        return runCommand(command, caption, this, m_data);
    } catch (const ServerError& e) {
        MessageBox::error(this, e.message());
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    return false;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Any answer but Yes, including dismissing the box, cancels the close.
    if (MessageBox::question(this, QStringLiteral("退出系统"), QStringLiteral("确实要退出系统吗？"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // A failing disconnect is swallowed, so the window still closes.
    try {
        m_data.cn().disconnect();
    } catch (const std::exception&) {
        // Already gone: nothing to close.
    }
    event->accept();
    // The application quits explicitly rather than relying on the last window closing.
    QApplication::quit();
}

} // namespace lumo::client
