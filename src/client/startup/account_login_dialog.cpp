/*
 * Runs the program's first window. TfrmZTLogin connects to the server named in the system config
 * and greets it with the protocol version. It then hands the connection to TData and lists the
 * account sets for the user to pick. Picking one asks the server whether a newer program exists;
 * if so, TfrmDownLoad offers it, downloads it, checks its signature and saves it, and a swap
 * script is launched that updateStarted then reports. The chosen account's code and name go into
 * settings for the rest of the session.
 */
#include "client/startup/account_login_dialog.h"

#include "client/ui/modal_runner.h"

#include "client/startup/account_set_dialogs.h"

#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/startup/program_update.h"
#include "client/ui/button_row.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo::client {

namespace key = protocol::key;

namespace {

// Number of bytes written per step of the download's progress bar.
constexpr qsizetype kChunk = 61440;
// Fixed value that every newly inserted account row gets in its CompanyCode field, through the
// OnNewRecord hook set in the constructor.
const QString kNewRowCompanyCode = QStringLiteral("BC50A50F-C431-43F1-8E11-23AAE640437E");

} // namespace

// ---------------------------------------------------------------- TfrmDownLoad

TfrmDownLoad::TfrmDownLoad(ServerConnection& connection, QWidget* parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmDownLoad"));
    setWindowTitle(QStringLiteral("版本升级"));
    auto* text = new QLabel(QStringLiteral("服务器上有新版本，您需要升级版本吗？"), this);
    text->setObjectName(QStringLiteral("Label1"));
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    auto* update = new QPushButton(QStringLiteral("升级"), this);
    update->setObjectName(QStringLiteral("btnUpdate"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(update, &QPushButton::clicked, this, &TfrmDownLoad::btnUpdateClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = rightAlignedButtons({update, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    installEnterMovesFocus(this);
}

void TfrmDownLoad::btnUpdateClick()
{
    // Fetches the whole program and its signature in one call, before anything touches the disk.
    const update::Package package = update::download(m_connection);
    // An unsigned or tampered program never reaches the disk.
    if (package.program.isEmpty() || !update::verify(package.program, package.signature, update::publicKey())) {
        MessageBox::critical(this, windowTitle(), QStringLiteral("升级文件的签名校验失败，不能升级！"));
        reject();
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves whatever was at the download path untouched.
    QSaveFile file(update::downloadPath());
    if (!file.open(QIODevice::WriteOnly)) {
        MessageBox::critical(this, windowTitle(), QStringLiteral("不能写入升级文件：") + file.errorString());
        reject();
        return;
    }
    // The program is non-empty here, so chunk is never zero; a program smaller than kChunk is
    // written as one chunk. For 1000 bytes: chunk is 1000, the maximum is 1000 / 1000 = 1, and one
    // write of 1000 bytes fills the bar.
    const qsizetype chunk = std::min(kChunk, package.program.size());
    m_progress->setMaximum(static_cast<int>(package.program.size() / chunk));
    for (qsizetype offset = 0; offset < package.program.size(); offset += chunk) {
        // The last write takes only the bytes that remain, so a size that is not a multiple of
        // chunk is still written in full.
        file.write(package.program.constData() + offset, std::min(chunk, package.program.size() - offset));
        m_progress->setValue(m_progress->value() + 1);
    }
    if (!file.commit()) {
        MessageBox::critical(this, windowTitle(), QStringLiteral("不能写入升级文件：") + file.errorString());
        reject();
        return;
    }
    // Owner-only read, write and execute, so the saved file can be run as a program.
    QFile::setPermissions(update::downloadPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set only after a full, committed write; checkForUpdate reads it through accepted() once the
    // modal run ends.
    m_accepted = true;
    accept();
}

// ---------------------------------------------------------------- TfrmZTLogin

TfrmZTLogin::TfrmZTLogin(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_accounts(std::make_unique<ClientDataSet>(QStringLiteral("dspAccounts")))
    , m_grid(new QTableView(this))
    , m_ok(new QPushButton(QStringLiteral("确定(&O)"), this))
{
    setObjectName(QStringLiteral("frmZTLogin"));
    setWindowTitle(ProductName + ProductVersion);

    m_accounts->SetProviderName(QStringLiteral("dspAccounts"));
    // Each row added to the account list starts with kNewRowCompanyCode in its CompanyCode field.
    m_accounts->Events().OnNewRecord = [](ClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("CompanyCode")).SetAsString(kNewRowCompanyCode);
    };

    auto* prompt = new QLabel(QStringLiteral("请选择帐套"), this);
    prompt->setObjectName(QStringLiteral("Label1"));

    setUpAccountGrid(m_grid);
    // With ActionsContextMenu, right-clicking the grid shows the grid's own actions, which here is
    // just the rename entry.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* rename = new QAction(QStringLiteral("修改帐套名称...."), m_grid);
    rename->setObjectName(QStringLiteral("N3"));
    m_grid->addAction(rename);
    connect(rename, &QAction::triggered, this, &TfrmZTLogin::editAccountName);
    // Double-clicking a row does the same as pressing OK.
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmZTLogin::btnOKClick);

    m_ok->setObjectName(QStringLiteral("btnOK"));
    // With autoDefault off, the button never becomes the default button that Enter would press.
    m_ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TfrmZTLogin::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = rightAlignedButtons({m_ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(420, 300);

    // Runs inside the constructor, so the caller can check usable() before showing the dialog; OK
    // stays disabled if the connection failed.
    connectToServer();
    m_ok->setEnabled(m_usable);
    installEnterMovesFocus(this);
}

TfrmZTLogin::~TfrmZTLogin()
{
    // The dataset, a member, is destroyed before the base class deletes the child grid, so the
    // grid is detached from its model here first.
    m_grid->setModel(nullptr);
}

void TfrmZTLogin::connectToServer()
{
    // With no config file yet, the server is taken to be this computer, and its name is written to
    // the file.
    if (!QFileInfo::exists(sysConfigPath()))
        writeHostName(computerName());
    settings().ServerHost = readHostName();
    // The connection stays local until the Hello exchange succeeds; any early return drops it and
    // leaves m_usable false.
    auto connection = std::make_unique<ServerConnection>();
    try {
        connection->connectTo(settings().ServerHost);
    } catch (const ServerError&) {
        MessageBox::error(this, QStringLiteral("找不到服务器，请检查本软件包安装目录下面的SysConfig.ini配置文件！"));
        return;
    }
    try {
        QCborMap hello;
        hello.insert(key::Version, protocol::Version);
        hello.insert(key::Client, QStringLiteral("LumoClient"));
        connection->call(protocol::op::Hello, hello);
    } catch (const ServerError&) {
        // The socket did connect, so it is closed before the connection object is dropped.
        connection->disconnect();
        MessageBox::error(this, QStringLiteral("连接服务器错误！"));
        return;
    }
    // From here on m_data.cn() is this connection, and both the account list and the update check
    // use it.
    m_data.setConnection(std::move(connection));

    declareAccountListFields(*m_accounts);
    m_accounts->SetRemoteServer(&m_data.cn());
    if (!openAccountList(this, *m_accounts, m_grid))
        return;
    // FieldIndex matches the grid column because openAccountList shows the fields in the order
    // they are defined.
    m_grid->setColumnWidth(m_accounts->FieldIndex(QStringLiteral("AccountNo")), 100);
    m_usable = true;
}

void TfrmZTLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // When the list has rows, the first account is preselected and the grid focused, so OK picks
    // it at once.
    if (m_usable && !m_accounts->IsEmpty()) {
        m_grid->selectRow(0);
        m_grid->setFocus();
    }
}

// True only when an update was found, the user took it, it was saved in full, and the swap script,
// which is given this process's id, was written and launched.
bool TfrmZTLogin::checkForUpdate()
{
    if (!update::available(m_data.cn()))
        return false;
    TfrmDownLoad offer(m_data.cn(), this);
    ModalRunner::exec(offer);
    if (!offer.accepted())
        return false;
    const QString script = update::writeSwapScript(QCoreApplication::applicationPid());
    return !script.isEmpty() && update::launch(script);
}

void TfrmZTLogin::btnOKClick()
{
    // Does nothing while the server is unreachable or when no account exists.
    if (!m_usable || m_accounts->IsEmpty())
        return;
    const QModelIndex current = m_grid->currentIndex();
    // The dataset counts records from 1 and the grid counts rows from 0, so row 2 selects record
    // 3; with no current index, record 1 is used.
    m_accounts->SetRecNo(current.isValid() ? current.row() + 1 : 1);
    // An error while checking or downloading is shown, but the account is still taken and the
    // dialog is accepted.
    try {
        m_updateStarted = checkForUpdate();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    // The current record is the one set above, and these values stay in settings after the dialog
    // is gone.
    settings().CurrentAccountNo = m_accounts->FieldByName(QStringLiteral("AccountNo")).AsString();
    settings().CurrentAccountName = m_accounts->FieldByName(QStringLiteral("AccountName")).AsString();
    accept();
}

void TfrmZTLogin::editAccountName()
{
    // Renaming needs the account-set right, which only a signed-in session can prove.
    MessageBox::information(this, QStringLiteral("修改帐套"),
                            QStringLiteral("修改帐套名称需要帐套管理权限，请登录后在“帐套管理”中修改。"));
}

} // namespace lumo::client
