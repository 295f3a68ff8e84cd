/*
 * Runs the sign-in and password-change dialogs against the server connection held by TData.
 * TfrmLogin binds the session to the current account set as soon as it is built. On OK it
 * reconnects if needed, sends the user code and password, and on success copies the user into the
 * settings and the rights object, loads the demonstration data on a first start and keeps the
 * resume token. Failures are counted per kind. TfrmSysPassword compares the two new entries
 * locally before it asks the server to change the password.
 */
#include "client/startup/login_dialog.h"

#include "client/rights/global.h"
#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/startup/demo_script.h"
#include "client/ui/button_row.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo::client {

namespace key = protocol::key;
namespace userkey = protocol::userkey;

namespace {

// The test is a greater-than, so a count must reach 5: four wrong passwords leave the dialog open
// and the fifth rejects it. Code failures and password failures are counted apart, so four of each
// do not end it.
constexpr int kMaxFailures = 4; // the fifth failure of one kind ends the sign-in

// Builds a masked entry that can be found by its object name; the owner widget becomes its Qt
// parent and owns it.
QLineEdit* passwordEdit(QWidget* owner, const char* name)
{
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(180);
    return edit;
}

// The button is not auto-default, so gaining focus does not make it the button Enter presses
// unless setDefault is called on it.
QPushButton* button(QWidget* owner, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- TfrmLogin

TfrmLogin::TfrmLogin(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_code(new QLineEdit(this))
    , m_password(passwordEdit(this, "edtPassword"))
    , m_ok(button(this, QStringLiteral("确定(&O)"), "btnOK"))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    m_code->setObjectName(QStringLiteral("edtUserCode"));
    m_code->setMinimumWidth(180);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户代码:"), m_code);
    form->addRow(QStringLiteral("登录密码:"), m_password);
    auto* note1 = new QLabel(QStringLiteral("初始密码为空"), this);
    note1->setObjectName(QStringLiteral("Label3"));
    auto* note2 = new QLabel(QStringLiteral("直接确定即可"), this);
    note2->setObjectName(QStringLiteral("Label4"));
    auto* notes = new QHBoxLayout;
    notes->addWidget(note1);
    notes->addWidget(note2);
    notes->addStretch();

    auto* cancel = button(this, QStringLiteral("取消(&C)"), "btnCancel");
    connect(m_ok, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK follows the code field: it is enabled only while the field holds something besides
    // spaces.
    connect(m_code, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!m_code->text().trimmed().isEmpty()); });
    auto* buttons = rightAlignedButtons({m_ok, cancel});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(notes);
    layout->addLayout(buttons);

    // The account set is bound here, before the dialog is shown, so usable() can be asked right
    // after construction; when binding fails, all three inputs stay disabled.
    m_usable = bindAccountSet();
    m_code->setEnabled(m_usable);
    m_password->setEnabled(m_usable);
    m_ok->setEnabled(m_usable);
    installEnterMovesFocus(this);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    // The folder is made once the first sign-in has loaded the demonstration data, so a first
    // start left before anyone signed in is still a first start next time.
    m_firstStart = !QDir(systemFolder()).exists();
    // An empty remembered code falls back to SYS, and focus goes to the password because the code
    // is already filled in.
    QString code = lastUserCode();
    if (code.trimmed().isEmpty())
        code = QStringLiteral("SYS");
    m_code->setText(code);
    // Both conditions apply here: the account set must be bound and the code must not be blank.
    m_ok->setEnabled(m_usable && !code.trimmed().isEmpty());
    m_password->setFocus();
    QDialog::showEvent(event);
}

void TfrmLogin::done(int result)
{
    // done() sees every way the dialog closes, whether OK, Cancel or Escape; the typed code is
    // remembered unless a first start ends without acceptance.
    if (result == QDialog::Accepted || !m_firstStart)
        setLastUserCode(m_code->text());
    QDialog::done(result);
}

// Points the session at the chosen account set.
bool TfrmLogin::bindAccountSet()
{
    try {
        QCborMap args;
        // Only the account number is filled; server name, user and password go empty, and only a
        // reply of 0 counts as bound. A missing or non-numeric reply reads as -1, and a thrown
        // error also gives false.
        args.insert(key::ServerName, QString());
        args.insert(key::DataBaseName, settings().CurrentAccountNo);
        args.insert(key::User, QString());
        args.insert(key::Password, QString());
        return m_data.cn().callValue(protocol::op::ConnectAct, args).toInteger(-1) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmLogin::btnOKClick()
{
    // A blank code sends nothing and counts as no failure.
    if (m_code->text().trimmed().isEmpty())
        return;
    QCborMap answer;
    try {
        // The server closes a connection nobody signs in on for long; the dialog may have waited
        // longer than that.
        if (!m_data.cn().isConnected()) {
            // A new connection is bound to the account set again before SignIn, as the constructor
            // did for the first one.
            m_data.cn().connectTo(settings().ServerHost);
            if (!bindAccountSet())
                throw std::runtime_error("无法打开所选的帐套");
        }
        QCborMap args;
        args.insert(key::UserCode, m_code->text().trimmed());
        args.insert(key::Password, m_password->text());
        answer = m_data.cn().call(protocol::op::SignIn, args);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    // The replies are 0 for signed in, 1 for an unknown code and 2 for a wrong password. Any other
    // value, or none (read as -1), shows no message and counts no failure, but still passes
    // through the limit check below.
    const qint64 value = answer.value(key::Value).toInteger(-1);
    if (value == 1) {
        MessageBox::critical(this, QStringLiteral("系统登录"), QStringLiteral("无效的用户代码,请重新输入!"));
        ++m_codeFailures;
        m_code->setFocus();
    } else if (value == 2) {
        MessageBox::critical(this, QStringLiteral("系统登录"), QStringLiteral("无效的密码, 请重新输入!"));
        ++m_passwordFailures;
        m_password->setFocus();
    } else if (value == 0) {
        // A false from signedIn, which comes when the demonstration data fails, closes the dialog
        // as cancelled. Only a full success stores the resume token with the host and account
        // number, and accepts.
        if (!signedIn(answer.value(key::User).toMap())) {
            reject();
        } else {
            m_data.keepSignedIn(answer.value(key::ResumeToken).toString(), settings().ServerHost,
                                settings().CurrentAccountNo);
            accept();
        }
        return;
    }
    if (m_codeFailures > kMaxFailures || m_passwordFailures > kMaxFailures)
        reject();
}

bool TfrmLogin::signedIn(const QCborMap& user)
{
    ClientSettings& s = settings();
    // The signed-in user goes into the settings first; the rights object then copies it from
    // there, with the id turned into text.
    s.CurrentUserID = user.value(userkey::Id).toInteger();
    s.CurrentUserCode = user.value(userkey::Code).toString();
    s.CurrentUserName = user.value(userkey::Name).toString();
    s.CurrentUserGroups = user.value(userkey::Groups).toString();

    TGlobal::instance().reset();
    TSystemFunctionRight& rights = SystemFunctionRight();
    rights.UserID = QString::number(s.CurrentUserID);
    rights.UserCode = s.CurrentUserCode;
    rights.UserName = s.CurrentUserName;
    rights.UserGroups = s.CurrentUserGroups;
    try {
        // A failure to load the company settings is shown but does not stop the sign-in.
        rights.LoadCompanySettings();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    // The server refuses statements until someone has signed in, so the demonstration data
    // of a first start waits until now.
    if (m_firstStart) {
        if (!loadDemonstrationData()) {
            MessageBox::error(this, QStringLiteral("加载演示数据失败！"));
            return false;
        }
        // The folder is created only after the script has succeeded, and m_firstStart is cleared
        // so that done() now remembers the code.
        QDir().mkpath(systemFolder());
        m_firstStart = false;
    }
    return true;
}

bool TfrmLogin::loadDemonstrationData()
{
    // The script lies in the client's home folder; a missing file counts as loaded.
    return runDemonstrationScript(clientHome() + QStringLiteral("demo.txt"));
}

// ---------------------------------------------------------------- TfrmSysPassword

TfrmSysPassword::TfrmSysPassword(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_old(passwordEdit(this, "edtOldPassword"))
    , m_new(passwordEdit(this, "edtNewPassword"))
    , m_check(passwordEdit(this, "edtCheckPassword"))
{
    setObjectName(QStringLiteral("frmSysPassword"));
    setWindowTitle(QStringLiteral("更改密码"));
    // The dialog is not deleted when it closes, so whoever created it still holds the object after
    // exec returns.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("原 密 码:"), m_old);
    form->addRow(QStringLiteral("新 密 码:"), m_new);
    form->addRow(QStringLiteral("核对密码:"), m_check);
    auto* ok = button(this, QStringLiteral("确定(&O)"), "btnOK");
    // OK is the default button here, unlike in the sign-in dialog, where no button is.
    ok->setDefault(true);
    auto* cancel = button(this, QStringLiteral("取消(&C)"), "btnCancel");
    connect(ok, &QPushButton::clicked, this, &TfrmSysPassword::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = rightAlignedButtons({ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    installEnterMovesFocus(this);
}

void TfrmSysPassword::btnOKClick()
{
    const QString title = QStringLiteral("更改密码");
    // The server checks the old password as it changes it, so the check of the new one
    // comes first: nothing must change when the two new entries differ.
    if (m_new->text() != m_check->text()) {
        MessageBox::warning(this, title, QStringLiteral("口令核对错误，不能成功修改！"));
        return;
    }
    qint64 value = -1;
    try {
        QCborMap args;
        args.insert(key::OldPassword, m_old->text());
        args.insert(key::NewPassword, m_new->text());
        // Any non-zero or missing reply (read as -1) is reported as a wrong old password.
        value = m_data.cn().callValue(protocol::op::ChangePassword, args).toInteger(-1);
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        return;
    }
    if (value != 0) {
        MessageBox::warning(this, title, QStringLiteral("原口令输入错误，不能成功修改！"));
        return;
    }
    MessageBox::information(this, title, QStringLiteral("口令已成功修改，请紧记！"));
    accept();
}

} // namespace lumo::client
