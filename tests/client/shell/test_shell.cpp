/*
 * Drives the client's main window, account-set manager and rights window against a TestServer.
 * Each test declares TData before TestServer, so the connection is destroyed first. becomeUser
 * then signs in and fills the settings and global rights that windows built afterwards read. init
 * resets the record of message boxes and makes them answer on their own, so nothing blocks; tests
 * then inspect what was shown. Dialogs the windows open are answered by DialogScript handlers
 * keyed by object name, or by a hook set directly on ModalRunner.
 */
#include "client/frontdesk/tables/ui/frame_item.h"
#include "client/frontdesk/tables/ui/table_board.h"
#include "client/rights/global.h"
#include "client/rights/popedom_window.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/shell/main_window.h"
#include "client/startup/account_sets_window.h"
#include "client/ui/command_registry.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "dialog_script.h"
#include "test_server.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace lumo::client;
using lumo::test::DialogScript;
using lumo::test::TestServer;

namespace {

// The actions whose enabled state comes from rights; menuRights reads and compares them in this
// order.
const QStringList kRightMenus = {
    QStringLiteral("mnuUser"),    QStringLiteral("mnuSystemSet"), QStringLiteral("mnuAcount"),
    QStringLiteral("mnuPopedom"), QStringLiteral("mnuJournal"),   QStringLiteral("mnuCgsh"),
    QStringLiteral("mnuCgth"),    QStringLiteral("mnuCgfk"),      QStringLiteral("mnuDjlb"),
    QStringLiteral("mnuGys"),     QStringLiteral("mnuKh")};

// A missing button fails the test with its name as the message. QVERIFY2 returns only from this
// helper, so the caller carries on.
void click(QWidget* dialog, const char* button)
{
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

// setText emits no edit or key events, so handlers tied to typing do not run; type is for that.
void fill(QWidget* dialog, const char* edit, const QString& text)
{
    auto* e = dialog->findChild<QLineEdit*>(QString::fromLatin1(edit));
    QVERIFY2(e, edit);
    e->setText(text);
}

// Typed, so that the handlers of key presses and edits run as at the counter.
void type(QWidget* dialog, const char* edit, const QString& text)
{
    auto* e = dialog->findChild<QLineEdit*>(QString::fromLatin1(edit));
    QVERIFY2(e, edit);
    // Selecting first makes the typed text replace the current content instead of being added to
    // it.
    e->selectAll();
    QTest::keyClicks(e, text);
}

QVariant serverValue(TData& data, const QString& sql, const QCborArray& params = {})
{
    const QCborArray rows = lumo::test::queryRows(data.cn(), sql, params);
    // Gives the first column of the first row, or a null QVariant when the query returns no rows.
    return rows.isEmpty() ? QVariant() : rows.at(0).toArray().at(0).toVariant();
}

// Signs in the way start-up does, leaving the identity where the main window reads it.
void becomeUser(TData& data, const TestServer& server, const QString& code)
{
    // Always account set 001, which accountSets relies on when it tries to delete the set in use.
    data.setConnection(server.signIn(QStringLiteral("001"), code));
    // Starts from defaults so that values set by an earlier test in the same process do not leak
    // in.
    settings() = ClientSettings();
    settings().CurrentAccountNo = QStringLiteral("001");
    settings().CurrentAccountName = QStringLiteral("演示帐套");
    settings().CurrentUserCode = code;
    settings().CurrentUserName = code;
    // Resetting the globals and setting the rights user makes the next window read this user's
    // rights.
    TGlobal::instance().reset();
    SystemFunctionRight().UserCode = code;
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::clearShown();
        // Any box that is not given a specific answer is answered on its own, so tests never wait
        // on one.
        MessageBox::setAutoAnswer(true);
    }

    void menuRights_data()
    {
        QTest::addColumn<QString>("signedInAs");
        QTest::addColumn<QString>("rightsCode");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("SYS") << "SYS"
                             << "SYS" << kRightMenus;
        QTest::newRow("sys in lower case") << "SYS"
                                           << "sys" << kRightMenus;
        // CASH belongs only to group 7, whose single rights row is for mnuUser.
        QTest::newRow("cashier with user rights") << "CASH"
                                                  << "CASH" << QStringList{QStringLiteral("mnuUser")};
    }

    // "SYS" in any case gets every "mnu" item; anyone else only the objects of their groups.
    void menuRights()
    {
        QFETCH(QString, signedInAs);
        QFETCH(QString, rightsCode);
        QFETCH(QStringList, enabled);
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        {
            // The admin session lives only in this block and ends before the test signs in as the
            // user.
            auto admin = server.signIn();
            for (const char* sql : {"insert into AppUserGroup (ID, gName, bmid) values (7, '收银', 1)",
                                    "insert into AppUser (ID, uCode, uName, gID, gName) values (50, 'CASH', '收银员', "
                                    "'(7)', '收银')",
                                    "insert into Sys_GroupFuncRight values ('LUMO', 7, '9001', 'mnuUser', '', "
                                    "'2024-01-01')"})
                admin->call(QStringLiteral("Execute"),
                            lumo::test::args({{QStringLiteral("sql"), QString::fromUtf8(sql)}}));
        }
        becomeUser(data, server, signedInAs);
        // The session stays SYS while rights are looked up under the code from the row, for
        // example lower-case "sys".
        settings().CurrentUserCode = rightsCode;
        SystemFunctionRight().UserCode = rightsCode;
        // The menus are read right after construction, so the rights must already be applied by
        // then.
        TfrmMain main(data);
        QStringList actual;
        for (const QString& name : kRightMenus) {
            auto* item = main.findChild<QAction*>(name);
            QVERIFY2(item, qPrintable(name));
            if (item->isEnabled())
                actual.append(name);
        }
        QCOMPARE(actual, enabled);
        // The rights object keeps the same list, in the same order, as the enabled actions.
        QCOMPARE(SystemFunctionRight().EnabledMenus, enabled);
        // Items outside the rights stay as they are.
        QVERIFY(main.findChild<QAction*>(QStringLiteral("Password_mnu"))->isEnabled());
    }

    void closePrompt()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        TfrmMain main(data);
        main.show();
        // Overrides the automatic answer for the next box only: No must keep the window open and
        // the session connected.
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(data.cn().isConnected());
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("确实要退出系统吗？"));
        QCOMPARE(MessageBox::lastShown().title, QStringLiteral("退出系统"));
        QCOMPARE(MessageBox::lastShown().icon, QMessageBox::Question);

        // Yes lets the close go through, and the connection is dropped as part of it.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QVERIFY(main.close());
        QVERIFY(!data.cn().isConnected());
        QTest::qWait(200); // let the server retire the session before it shuts down
    }

    // Commands without a window say so; a registered window opens; the report pop-up copies
    // the report menu.
    void commandDispatch()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        TfrmMain main(data);

        // A command with no registered window returns false and shows a box that names its
        // caption.
        QVERIFY(!main.dispatch(QStringLiteral("TNotInThisBuild"), QStringLiteral("未做的窗口")));
        QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("未做的窗口")));
        QStringList shownWindows;
        // Records each modal window's object name and rejects it at once, so both menu commands
        // return without blocking.
        ModalRunner::set([&](QDialog& dialog) {
            shownWindows.append(dialog.objectName());
            return int(QDialog::Rejected);
        });
        main.findChild<QAction*>(QStringLiteral("menuTJ_day"))->trigger();
        main.findChild<QAction*>(QStringLiteral("mnuJournal"))->trigger();
        // An empty function takes the recording hook off again before other windows open.
        ModalRunner::set({});
        QCOMPARE(shownWindows, (QStringList{QStringLiteral("TFrmRptXS_Day"), QStringLiteral("TfrmJournal")}));

        int opened = 0;
        // The factory's window accepts itself from the event loop once it runs, so opening it
        // returns. The counter proves the factory ran.
        registerCommand(QStringLiteral("TFrmRptXS_JZD"), [&](QWidget* owner, TData&) {
            ++opened;
            auto dialog = std::make_unique<QDialog>(owner);
            QTimer::singleShot(0, dialog.get(), &QDialog::accept);
            return dialog;
        });
        QMenu* popTJ = main.popTJ();
        QStringList names;
        for (QAction* item : popTJ->actions())
            names.append(item->objectName());
        // The pop-up copies the report menu; its items carry the same names with a "1" suffix.
        QCOMPARE(names, (QStringList{QStringLiteral("menuTJ_day1"), QStringLiteral("menuTJ_JZD1"),
                                     QStringLiteral("menuTJ_JCPH1")}));
        // The second item, the settlement report, must reach the factory registered just above.
        popTJ->actions().at(1)->trigger();
        QCOMPARE(opened, 1);
        QVERIFY(main.dispatch(QStringLiteral("TFrmRptXS_JZD"), QStringLiteral("结账单查询")));

        // Table commands on the toolbar are never greyed; their menu items follow the actions.
        main.findChild<QAction*>(QStringLiteral("Action_Cust_JZ"))->setEnabled(false);
        // Disabling the action greys both menu items tied to it, while the toolbar button stays
        // enabled.
        QVERIFY(!main.findChild<QAction*>(QStringLiteral("menuCust_JZ"))->isEnabled());
        QVERIFY(!main.findChild<QAction*>(QStringLiteral("menuCust_JZ_1"))->isEnabled());
        QVERIFY(main.findChild<QWidget*>(QStringLiteral("btnJZ"))->isEnabled());
    }

    // A table's evening, all from the main window: a double click opens the free table and
    // the ordering follows; the pop-up menu checks out. The board shows what the database holds.
    void eveningFromTheBoard()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        TfrmMain main(data);
        main.show();
        TableBoard* board = TableBoard::find(&main);
        QVERIFY(board && board->isBuilt());
        const QString table = QStringLiteral("D01");
        QCOMPARE(board->FindTileByBH(table)->Status(), QStringLiteral("空闲"));
        // The legend counts taken here are checked again after opening and after checking out.
        const qint64 free = board->legendCounts().count(QStringLiteral("空闲"));
        const qint64 occupied = board->legendCounts().count(QStringLiteral("占用"));

        // Handlers run when a window with that object name opens. finished() is checked after each
        // action, so every scripted window must have appeared.
        DialogScript script;
        // The check box is expected ticked by default; 4 guests are entered, then the table is
        // saved.
        script.on(QStringLiteral("TFrmCustKD"), [](QWidget* d) {
            QVERIFY(d->findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->isChecked());
            fill(d, "DBEdit_BKSL", QStringLiteral("4"));
            click(d, "RzBitBtnSave");
        });
        // Two dishes: 0001 at the default quantity and 0002 at quantity 2, which is why the price
        // check counts 0002 twice.
        script.on(QStringLiteral("TFrmCustXF"), [](QWidget* d) {
            type(d, "RzEditSearch", QStringLiteral("0001"));
            click(d, "RzButtonAdd");
            type(d, "RzEditSearch", QStringLiteral("0002"));
            type(d, "RzSpinEditSL", QStringLiteral("2"));
            click(d, "RzButtonAdd");
            click(d, "RzBitBtnSave");
        });
        QLabel* face = board->FindTileByBH(table)->Label1();
        // A single click selects the tile; the double click then opens the free table and, in
        // turn, the ordering window.
        QTest::mouseClick(face, Qt::LeftButton);
        QTest::mouseDClick(face, Qt::LeftButton);
        QVERIFY(script.finished());

        TFrameItem* tile = board->FindTileByBH(table);
        QCOMPARE(tile->Status(), QStringLiteral("占用"));
        const QString bill = tile->DJBH();
        QVERIFY(bill.startsWith(QStringLiteral("CY")));
        QVERIFY(tile->isSelected());
        QCOMPARE(board->legendCounts().count(QStringLiteral("空闲")), free - 1);
        QCOMPARE(board->legendCounts().count(QStringLiteral("占用")), occupied + 1);
        // Two order lines, one per dish.
        QCOMPARE(data.dataSet(QStringLiteral("CY_KD")).RecordCount(), 2); // the list under the board
        QVERIFY(main.findChild<QAction*>(QStringLiteral("Action_Cust_JZ"))->isEnabled());

        script.on(QStringLiteral("TFrmCustJZ"), [](QWidget* d) { click(d, "RzBitBtnSave"); });
        main.findChild<QAction*>(QStringLiteral("menuCust_JZ_1"))->trigger();
        QVERIFY(script.finished());

        tile = board->FindTileByBH(table);
        QCOMPARE(tile->Status(), QStringLiteral("空闲"));
        QVERIFY(tile->DJBH().isEmpty());
        QCOMPARE(board->legendCounts().count(QStringLiteral("空闲")), free);
        QCOMPARE(board->legendCounts().count(QStringLiteral("占用")), occupied);
        // The bill total must equal the list prices, 0001 once plus 0002 twice, so the lines were
        // priced from HP.JJJ.
        const double lines =
            serverValue(data, QStringLiteral("select sum(K.DJ * K.SL * K.NSL) from CY_KD K where K.DJBH = ?"), {bill})
                .toDouble();
        const double menu =
            serverValue(data, QStringLiteral("select sum(JJJ * (case BH when '0002' then 2 else 1 end)) "
                                             "from HP where BH in ('0001', '0002')"))
                .toDouble();
        QCOMPARE(lines, menu);
        // In the database the bill is settled, its amount equals the lines' total, and the table
        // is free again.
        QCOMPARE(serverValue(data, QStringLiteral("select Status from CY_KDZB where DJBH = ?"), {bill}).toString(),
                 QStringLiteral("已结账单"));
        QCOMPARE(serverValue(data, QStringLiteral("select JE from CY_KDZB where DJBH = ?"), {bill}).toDouble(), lines);
        QCOMPARE(serverValue(data, QStringLiteral("select Status from CY_HouseTable where BH = ?"), {table}).toString(),
                 QStringLiteral("空闲"));
        // No message box appeared during the whole evening.
        QCOMPARE(MessageBox::shown().size(), 0);

        // The members list is a window of the main window too.
        script.on(QStringLiteral("frmVip"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
        main.findChild<QAction*>(QStringLiteral("menuCust_HY"))->trigger();
        QVERIFY(script.finished());
        QCOMPARE(MessageBox::shown().size(), 0);

        // So are the users list and the code lists.
        script.on(QStringLiteral("frmSysUser"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
        main.findChild<QAction*>(QStringLiteral("mnuUser"))->trigger();
        script.on(QStringLiteral("Pub_ProjectFrm"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
        main.findChild<QAction*>(QStringLiteral("menuYysz_XX"))->trigger();
        QVERIFY(script.finished());
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    void accountSets()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        TfrmZTManager window(data);
        window.show();
        ClientDataSet& list = window.accounts();
        // The account list is open as soon as the window is shown.
        QVERIFY(list.Active());
        const int before = list.RecordCount();

        DialogScript script;
        script.on(QStringLiteral("NewZTFrm"), [](QWidget* d) {
            click(d, "btnCreate"); // empty code: refused, dialog stays
            QCOMPARE(MessageBox::lastShown().text, QStringLiteral("帐套代码不能为空"));
            fill(d, "edtAccountNo", QStringLiteral("002"));
            fill(d, "edtAccountName", QStringLiteral("分店"));
            fill(d, "edtCompanyName", QStringLiteral("二号店"));
            click(d, "btnCreate");
        });
        // A created set adds one row, its own folder holding LumoData.db, and a non-empty company
        // code.
        window.NewAccountSet();
        QCOMPARE(list.RecordCount(), before + 1);
        QVERIFY(list.Locate(QStringLiteral("AccountNo"), QStringLiteral("002")));
        QVERIFY(QFile::exists(server.dataFolder() + QStringLiteral("/002/LumoData.db")));
        QCOMPARE(list.FieldByName(QStringLiteral("CompanyCode")).AsString().isEmpty(), false);

        script.on(QStringLiteral("EditZTFrm"), [](QWidget* d) {
            fill(d, "edtAccountName", QStringLiteral("二号分店"));
            click(d, "btnOK");
        });
        window.EditAccountSet(); // the new row is current
        QVERIFY(list.Locate(QStringLiteral("AccountNo"), QStringLiteral("002")));
        QCOMPARE(list.FieldByName(QStringLiteral("AccountName")).AsString(), QStringLiteral("二号分店"));
        // Renaming the set leaves its data folder where it was.
        QVERIFY(QFile::exists(server.dataFolder() + QStringLiteral("/002/LumoData.db")));

        // Ok confirms the delete. The question names the set by its new name, and the folder goes
        // with the row.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        window.DeleteAccountSet();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("真的要删除<二号分店>帐套吗？"));
        QCOMPARE(list.RecordCount(), before);
        QVERIFY(!QFile::exists(server.dataFolder() + QStringLiteral("/002")));

        // The set in use is refused before anything is asked.
        QVERIFY(list.Locate(QStringLiteral("AccountNo"), QStringLiteral("001")));
        // Set 001 is the one becomeUser signed in to.
        window.DeleteAccountSet();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("删除帐套出错，帐套正在使用！"));
        QCOMPARE(list.RecordCount(), before);
    }

    void unsafeAccountCodeRefused()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        TfrmZTManager window(data);
        window.show();
        const int before = window.accounts().RecordCount();
        DialogScript script;
        script.on(QStringLiteral("NewZTFrm"), [](QWidget* d) {
            // A code that reaches outside the data folder is refused with a critical box, and
            // neither a row nor a folder is created.
            fill(d, "edtAccountNo", QStringLiteral("../x"));
            fill(d, "edtAccountName", QStringLiteral("坏"));
            click(d, "btnCreate");
        });
        window.NewAccountSet();
        QCOMPARE(MessageBox::lastShown().icon, QMessageBox::Critical);
        QVERIFY(!MessageBox::lastShown().text.isEmpty());
        QCOMPARE(window.accounts().RecordCount(), before);
        QVERIFY(!QFile::exists(server.dataFolder() + QStringLiteral("/x")));
        // 立即备份 says what the server answered (this test server takes no backups).
        window.BackupNow();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("这台服务器没有设置备份"));
    }

    // Checking a parent grants it and all its descendants every operation; apply saves one
    // row per checked node with an object.
    void rightsWindow()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        becomeUser(data, server, QStringLiteral("SYS"));
        {
            auto admin = server.signIn();
            admin->call(QStringLiteral("Execute"),
                        lumo::test::args(
                            {{QStringLiteral("sql"),
                              QStringLiteral("insert into AppUserGroup (ID, gName, bmid) values (7, '收银', 1)")}}));
        }
        TfrmPopedom window(data);
        window.show();
        QTreeWidget* tree = window.functionTree();
        QVERIFY(tree->topLevelItemCount() > 0);
        QTreeWidgetItem* parent = nullptr;
        // Takes the first top-level node that has children, so that the cascade to descendants can
        // be checked.
        for (int i = 0; i < tree->topLevelItemCount() && !parent; ++i) {
            if (tree->topLevelItem(i)->childCount() > 0)
                parent = tree->topLevelItem(i);
        }
        QVERIFY(parent);
        // Checking the parent is meant to check every node below it; walk verifies this and counts
        // the nodes that carry an object name.
        parent->setCheckState(0, Qt::Checked);
        int checkedWithObject = 0;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
            QCOMPARE(node->checkState(0), Qt::Checked);
            if (!node->data(0, TfrmPopedom::ObjectName).toString().isEmpty())
                ++checkedWithObject;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(parent);
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("btnApply"))->isEnabled());
        // One saved row per checked node that has an object name; nodes without one save nothing.
        window.applyRights();
        const auto rows = lumo::test::queryRows(
            data.cn(), QStringLiteral("select ObjectName from Sys_GroupFuncRight where UserGroupNo = 7"));
        QCOMPARE(rows.size(), checkedWithObject);

        // Unchecking the only checked child unchecks the parent.
        if (parent->childCount() == 1) {
            parent->child(0)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(parent->checkState(0), Qt::Unchecked);
        }
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
