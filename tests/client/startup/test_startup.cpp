/*
 * Exercises the client's startup sequence against a live TestServer: the server-address dialog,
 * the account picker, the sign-in dialog and the main window, plus SysConfig.ini parsing, sign-in
 * failure counting, per-computer remembered codes, signed program updates, password changes and
 * translated standard buttons. Before each test, init gives the client a fresh home directory and
 * empty settings, and makes message boxes answer themselves and record what they showed. Modal
 * dialogs are answered by a DialogScript, which matches each dialog by object name and checks it.
 * Tests that start a server declare TData first; locals are destroyed in reverse order, so the
 * server is torn down before TData. The translation test must stay last because its translator
 * stays installed for the rest of the program.
 */
#include "client/rights/global.h"
#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/tdata.h"
#include "client/shell/main_window.h"
#include "client/startup/account_login_dialog.h"
#include "client/startup/login_dialog.h"
#include "client/startup/program_update.h"
#include "client/startup/startup.h"
#include "client/ui/chinese_translations.h"
#include "client/ui/message_box.h"
#include "dialog_script.h"
#include "server/engine/connection.h"
#include "test_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <sodium.h>

using namespace lumo::client;
using lumo::test::DialogScript;
using lumo::test::TestServer;

namespace {

// Finds the button by object name. If it is missing, QVERIFY2 records a failure naming the button
// and returns from this helper only.
void click(QWidget* dialog, const char* button)
{
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

// Returns an empty string when the file cannot be opened, so a later contains() check fails
// instead of throwing.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Truncate replaces any earlier content. A failed open fails the test through QVERIFY before
// anything is written.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. Replacing m_home deletes the previous temporary directory, so files
    // such as SysConfig.ini and demo.txt never carry over between tests.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("LUMO_CLIENT_HOME", m_home->path().toUtf8());
        qunsetenv("LUMO_SERVER");
        settings() = ClientSettings();
        setComputerNameOverride(QString());
        MessageBox::clearShown();
        // With auto-answer on, a box raised during a test does not block it, and shown() and
        // lastShown() report its title and text.
        MessageBox::setAutoAnswer(true);
    }

    // The whole path: address (from LUMO_SERVER, no SysConfig.ini yet), account set, sign-in
    // with the first start's demonstration data, then the main window.
    void startupReachesMainWindow()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        // The address dialog is expected to prefill edtHost from this variable, since no
        // SysConfig.ini exists yet.
        qputenv("LUMO_SERVER", server.address().toUtf8());
        // Two valid inserts around a blank line and a line that is not SQL. The test expects both
        // inserts applied, the bad line skipped and the file removed after sign-in.
        writeFile(home("demo.txt"), "insert into BM (ID, MC, ParentCode) values (901, '演示部门', '0')\n"
                                    "\n"
                                    "this is not sql\n"
                                    "insert into BM (ID, MC, ParentCode) values (902, '演示二部', '0')\n");
        // Each handler runs when a dialog with that object name appears. script.finished() later
        // confirms every handler was reached.
        DialogScript script;
        script.on(QStringLiteral("FrmSeverAdress"), [&](QWidget* d) {
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("edtHost"))->text(), server.address());
            click(d, "btnOK");
        });
        script.on(QStringLiteral("frmZTLogin"), [&](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Lumo餐饮管理系统V1.6"));
            auto* grid = d->findChild<QTableView*>(QStringLiteral("DBGrid1"));
            // The account grid must list at least one account, with the first row current, so that
            // OK picks account 001 (checked below).
            QVERIFY(grid->model()->rowCount() >= 1);
            QCOMPARE(grid->currentIndex().row(), 0);
            click(d, "btnOK");
        });
        script.on(QStringLiteral("frmLogin"), [&](QWidget* d) {
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("edtUserCode"))->text(), QStringLiteral("SYS"));
            click(d, "btnOK");
        });
        // SignedIn is returned only after all three dialogs have been accepted.
        QCOMPARE(runStartupDialogs(data), StartupResult::SignedIn);
        QVERIFY(script.finished());

        QCOMPARE(readHostName(), server.address());
        // The address is persisted under a [hostname] section because no file existed before.
        QVERIFY(readFile(sysConfigPath()).contains(QStringLiteral("[hostname]")));
        QCOMPARE(settings().CurrentAccountNo, QStringLiteral("001"));
        QCOMPARE(settings().CurrentUserCode, QStringLiteral("SYS"));
        QCOMPARE(lastUserCode(), QStringLiteral("SYS"));
        // The rights object must name the signed-in user as well.
        QCOMPARE(SystemFunctionRight().UserCode, QStringLiteral("SYS"));

        // Demo lines ran once, the bad one skipped, and the file is gone.
        QVERIFY(!QFile::exists(home("demo.txt")));
        // Both demo rows (901 and 902) are present on the server through the session the startup
        // dialogs left in data.
        auto rows =
            lumo::test::queryRows(data.cn(), QStringLiteral("select MC from BM where ID in (901, 902) order by ID"));
        QCOMPARE(rows.size(), 2);

        // The main window is built on the same TData session that signed in.
        TfrmMain main(data);
        QCOMPARE(main.windowTitle(), QStringLiteral("Lumo餐饮管理系统V1.6"));
        auto* account = main.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        QVERIFY(account->text().startsWith(QStringLiteral("帐套：")));
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(),
                 QStringLiteral("操作员：") + settings().CurrentUserName);
        QVERIFY(main.findChild<QWidget*>(QStringLiteral("TableBoard"))); // the restaurant fills the centre
    }

    // With LUMO_SERVER unset and no SysConfig.ini, the box shows 127.0.0.1. Cancel yields
    // Cancelled, yet the file is already written.
    void startupEndsWhenAddressCancelled()
    {
        TData data;
        DialogScript script;
        script.on(QStringLiteral("FrmSeverAdress"), [](QWidget* d) {
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("edtHost"))->text(), QStringLiteral("127.0.0.1"));
            click(d, "btnCancel");
        });
        QCOMPARE(runStartupDialogs(data), StartupResult::Cancelled);
        // Showing wrote the file with the box's text.
        QCOMPARE(readHostName(), QStringLiteral("127.0.0.1"));
    }

    // A HostName line under any section, in any case, is the address; saving keeps that line.
    void handEditedSysConfig()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        // The key uses mixed case and a space before '=', and it sits under an unrelated section
        // next to another key, so the reader must match the key wherever it appears.
        writeFile(sysConfigPath(), QStringLiteral("[network]\nport=9\nhostNAME = %1\n").arg(server.address()).toUtf8());
        {
            // A separate session in an inner scope is closed before the file is rewritten. A
            // usable account dialog and no message box mean the address was found.
            TData first;
            TfrmZTLogin accounts(first);
            QVERIFY(accounts.usable());
            QCOMPARE(settings().ServerHost, server.address());
            QVERIFY(MessageBox::shown().isEmpty());
        }
        // The existing line is rewritten in place: the key keeps its spelling, no [hostname]
        // section is added, and port=9 survives.
        writeHostName(QStringLiteral("127.0.0.1:1"));
        const QString text = readFile(sysConfigPath());
        QVERIFY(text.contains(QStringLiteral("hostNAME =127.0.0.1:1")));
        QVERIFY(!text.contains(QStringLiteral("[hostname]")));
        QVERIFY(text.contains(QStringLiteral("port=9")));

        // Nothing listens on port 1, so the dialog is unusable and reports the missing server.
        TfrmZTLogin unreachable(data);
        QVERIFY(!unreachable.usable());
        QCOMPARE(MessageBox::lastShown().text,
                 QStringLiteral("找不到服务器，请检查本软件包安装目录下面的SysConfig.ini配置文件！"));
    }

    // Code and password failures count separately; the fifth of one kind ends the sign-in.
    void signInFailureCounters()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        // Connecting directly and setting account 001 skips the address and account dialogs.
        data.setConnection(server.connect());
        settings().CurrentAccountNo = QStringLiteral("001");
        TfrmLogin login(data);
        QVERIFY(login.usable());
        login.show();
        auto* code = login.findChild<QLineEdit*>(QStringLiteral("edtUserCode"));
        auto* password = login.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = login.findChild<QPushButton*>(QStringLiteral("btnOK"));

        // With an empty code, OK is disabled.
        code->clear();
        QVERIFY(!ok->isEnabled());

        // Each round makes one unknown-code attempt and one wrong-password attempt. Four rounds
        // give 4 of each and 8 boxes, alternating code then password.
        for (int i = 0; i < 4; ++i) {
            code->setText(QStringLiteral("NOBODY"));
            ok->click();
            code->setText(QStringLiteral("SYS"));
            password->setText(QStringLiteral("wrong"));
            ok->click();
        }
        QVERIFY(login.isVisible());
        QCOMPARE(login.codeFailures(), 4);
        QCOMPARE(login.passwordFailures(), 4);
        const auto shown = MessageBox::shown();
        QCOMPARE(shown.size(), 8);
        QCOMPARE(shown.at(0).text, QStringLiteral("无效的用户代码,请重新输入!"));
        QCOMPARE(shown.at(0).title, QStringLiteral("系统登录"));
        QCOMPARE(shown.at(1).text, QStringLiteral("无效的密码, 请重新输入!"));

        // The fifth wrong password ends the sign-in while the code counter is still at 4. The
        // dialog rejects and no user code is stored.
        password->setText(QStringLiteral("wrong"));
        ok->click();
        QVERIFY(!login.isVisible());
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QVERIFY(settings().CurrentUserCode.isEmpty());
    }

    // A first start left at the sign-in (a wrong password, then 取消) is still a first start:
    // the demonstration data waits for the first sign-in that succeeds.
    void demonstrationDataWaitsForASuccessfulSignIn()
    {
        TData data;
        TestServer server;
        data.setConnection(server.connect());
        settings().CurrentAccountNo = QStringLiteral("001");
        // No system folder exists yet, so this counts as a first start.
        writeFile(home("demo.txt"), "insert into BM (ID, MC, ParentCode) values (903, '演示三部', '0')\n");
        {
            TfrmLogin login(data);
            login.show();
            login.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("wrong"));
            login.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            QVERIFY(login.isVisible());
            // Rejecting stands in for pressing 取消 after the failed attempt. Neither demo.txt nor
            // the system folder may change.
            login.reject();
        }
        QVERIFY(QFile::exists(home("demo.txt")));
        QVERIFY(!QDir(systemFolder()).exists());

        TfrmLogin login(data);
        login.show();
        // The prefilled code with an empty password signs in. Only this success runs demo.txt and
        // creates the system folder.
        login.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(!QFile::exists(home("demo.txt")));
        QVERIFY(QDir(systemFolder()).exists());
        QCOMPARE(lumo::test::queryRows(data.cn(), QStringLiteral("select MC from BM where ID = 903")).size(), 1);
    }

    void computersRememberTheirOwnCode()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        data.setConnection(server.connect());
        settings().CurrentAccountNo = QStringLiteral("001");
        QDir().mkpath(systemFolder()); // not a first start: that one remembers nothing until a sign-in
        // Sets the computer name, opens the sign-in, and returns the code shown on opening. It
        // then types a code and rejects; the typed code is remembered for that computer even
        // though the dialog is rejected.
        const auto signInAs = [&](const QString& computer, const QString& typed) {
            setComputerNameOverride(computer);
            TfrmLogin login(data);
            login.show();
            auto* code = login.findChild<QLineEdit*>(QStringLiteral("edtUserCode"));
            const QString shown = code->text();
            code->setText(typed);
            login.reject();
            return shown;
        };
        // Trace: POS-1 shows SYS and stores ZS, then POS-2 shows SYS and stores LS. POS-1 then
        // sees ZS. POS-2 sees LS and stores a blank code, which the next call reads back as SYS.
        QCOMPARE(signInAs(QStringLiteral("POS-1"), QStringLiteral("ZS")), QStringLiteral("SYS"));
        QCOMPARE(signInAs(QStringLiteral("POS-2"), QStringLiteral("LS")), QStringLiteral("SYS"));
        QCOMPARE(signInAs(QStringLiteral("POS-1"), QStringLiteral("ZS")), QStringLiteral("ZS"));
        QCOMPARE(signInAs(QStringLiteral("POS-2"), QStringLiteral("")), QStringLiteral("LS"));
        // A stored blank code falls back to SYS.
        QCOMPARE(signInAs(QStringLiteral("POS-2"), QStringLiteral("LS")), QStringLiteral("SYS"));
        // Codes are kept in the login ini, grouped by computer name, under the key uCode.
        QSettings ini(loginIniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("POS-1/uCode")).toString(), QStringLiteral("ZS"));
    }

    // Expected outcomes: a newer signed version is offered and started; the same version as the
    // client's V1.6 is not offered; a newer version with a bad signature is offered but not
    // started.
    void programUpdate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("goodSignature");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("started");
        QTest::newRow("newer, signed") << "V1.7" << true << true << true;
        QTest::newRow("same version") << "V1.6" << true << false << false;
        QTest::newRow("newer, bad signature") << "V1.7" << false << true << false;
    }

    void programUpdate()
    {
        QFETCH(QString, version);
        QFETCH(bool, goodSignature);
        QFETCH(bool, offered);
        QFETCH(bool, started);

        // Each data row gets a fresh key pair. Only its public key is given to the updater, so
        // only signatures made with this sk verify.
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        update::setPublicKey(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk));
        // 26 bytes repeated 5000 times gives 130,000 bytes, so the download is more than a trivial
        // blob.
        const QByteArray program = QByteArray("#!/bin/sh\necho new client\n").repeated(5000);
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(program.constData()),
                             static_cast<unsigned long long>(program.size()), sk);
        // Flipping the low bit of the first signature byte makes verification fail while the
        // program bytes stay intact.
        if (!goodSignature)
            signature[0] = static_cast<char>(signature[0] ^ 1);

        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        {
            // The version row is written straight into the server's database file. The scope
            // closes this connection before the client reads the row.
            lumo::server::engine::Connection db(server.dataFolder() + QStringLiteral("/LumoSys.db"));
            db.execute(QStringLiteral("insert into VersionInfor (sName, sFileName, sVersion, pict, Signature) "
                                      "values (?, ?, ?, ?, ?)"),
                       {QStringLiteral("lumocyV1.6"), QStringLiteral("LumoClient"), version, program, signature});
        }
        QStringList launched;
        // Replaces the real launcher, so no process starts. It records the path it was given and
        // reports success.
        update::setLauncher([&](const QString& path) {
            launched.append(path);
            return true;
        });
        // The account dialog needs a reachable address, written here in the section form that
        // writeHostName produces.
        writeFile(sysConfigPath(), QStringLiteral("[hostname]\nhostname=%1\n").arg(server.address()).toUtf8());

        TfrmZTLogin accounts(data);
        QVERIFY(accounts.usable());
        DialogScript script;
        bool sawOffer = false;
        script.on(QStringLiteral("frmDownLoad"), [&](QWidget* d) {
            sawOffer = true;
            click(d, "btnUpdate");
        });
        accounts.show();
        click(&accounts, "btnOK");
        // Resets the launcher so later code cannot call the lambda after launched goes out of
        // scope.
        update::setLauncher({});

        QCOMPARE(sawOffer, offered);
        QCOMPARE(accounts.updateStarted(), started);
        QCOMPARE(launched.size(), started ? 1 : 0);
        QCOMPARE(QFile::exists(update::downloadPath()), started);
        QCOMPARE(settings().CurrentAccountNo, QStringLiteral("001"));
        if (started) {
            QCOMPARE(readFile(update::downloadPath()).toUtf8(), program);
            // The launched file is a swap script: it waits on this process id with kill -0, then
            // moves the download over the program.
            const QString swap = readFile(launched.first());
            QVERIFY(swap.contains(QStringLiteral("kill -0 %1").arg(QCoreApplication::applicationPid())));
            QVERIFY(
                swap.contains(QStringLiteral("mv -f '%1' '%2'").arg(update::downloadPath(), update::programPath())));
        }
        // An offer that was not started can only come from the tampered signature here, which must
        // be reported.
        if (offered && !started)
            QCOMPARE(MessageBox::lastShown().text, QStringLiteral("升级文件的签名校验失败，不能升级！"));
    }

    void changePassword()
    {
        TData data; // declared first: the server stops while its sessions are live
        TestServer server;
        data.setConnection(server.signIn());
        // Fills the three fields and presses OK, then returns the text of the last message box.
        const auto change = [&](const QString& oldPassword, const QString& newPassword, const QString& check) {
            TfrmSysPassword dialog(data);
            dialog.show();
            dialog.findChild<QLineEdit*>(QStringLiteral("edtOldPassword"))->setText(oldPassword);
            dialog.findChild<QLineEdit*>(QStringLiteral("edtNewPassword"))->setText(newPassword);
            dialog.findChild<QLineEdit*>(QStringLiteral("edtCheckPassword"))->setText(check);
            click(&dialog, "btnOK");
            return MessageBox::lastShown().text;
        };
        // Order of checks: a mismatched confirmation fails first, then a wrong old password. The
        // initial password is empty, so QString() is the correct old one.
        QCOMPARE(change(QString(), QStringLiteral("abc"), QStringLiteral("abd")),
                 QStringLiteral("口令核对错误，不能成功修改！"));
        QCOMPARE(change(QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("abc")),
                 QStringLiteral("原口令输入错误，不能成功修改！"));
        QCOMPARE(change(QString(), QStringLiteral("abc"), QStringLiteral("abc")),
                 QStringLiteral("口令已成功修改，请紧记！"));
        // The same text again is a change too.
        QCOMPARE(change(QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc")),
                 QStringLiteral("口令已成功修改，请紧记！"));
        // A fresh sign-in with the new password proves it reached the server.
        QVERIFY(server.signIn(QStringLiteral("001"), QStringLiteral("SYS"), QStringLiteral("abc")));
        QTest::qWait(200); // let the server retire that session before it shuts down
    }

    // Last: from here on Qt's own texts are Chinese for the rest of this program.
    void standardButtonsSpeakChinese()
    {
        // Installs the Chinese translator application-wide; nothing removes it afterwards.
        QVERIFY(installChineseTranslations());
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QStringList texts;
        for (QAbstractButton* button : box.buttons())
            texts.append(button->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|&"))));
        // Both lists are sorted because the button order in a QMessageBox depends on the
        // platform's layout.
        texts.sort();
        QStringList expected = {QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("是"),
                                QStringLiteral("否")};
        expected.sort();
        QCOMPARE(texts, expected);
    }

private:
    // Appends the name directly to clientHome(), which points into the temporary directory set in
    // init.
    QString home(const QString& name) const { return clientHome() + name; }
    std::unique_ptr<QTemporaryDir> m_home;
};

// QTEST_MAIN creates a QApplication, which the widget dialogs under test require.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
