/*
 * Lets a signed-in user manage account sets. The list comes from the same provider the login
 * window uses. A context menu, also opened by the tool button, creates, renames or deletes a set,
 * or asks the server for an immediate backup. Each change goes to the server as one protocol call
 * through callServer, and on success reload reopens the list, reselecting the changed set or
 * falling back to the first row. selectCurrent must run before any field is read, so that the
 * dataset's current record matches the grid's selection.
 */
#include "client/startup/account_sets_window.h"

#include "client/ui/modal_runner.h"

#include "client/session/client_dataset.h"
#include "client/session/client_settings.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/startup/account_set_dialogs.h"
#include "client/ui/busy_cursor.h"
#include "client/ui/enter_moves_focus.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo::client {

namespace key = protocol::key;

TfrmZTManager::TfrmZTManager(TData& dataModule, QWidget* parent)
    : QDialog(parent)
    , m_data(dataModule)
    , m_accounts(std::make_unique<ClientDataSet>(QStringLiteral("dspAccounts")))
    , m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("frmZTManager"));
    setWindowTitle(QStringLiteral("帐套管理"));

    m_accounts->SetProviderName(QStringLiteral("dspAccounts"));
    // Needs the connection TData holds after login; the list itself is opened on first show.
    m_accounts->SetRemoteServer(&m_data.cn());
    declareAccountListFields(*m_accounts);

    setUpAccountGrid(m_grid);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* create = menu->addAction(QStringLiteral("新建帐套..."));
    create->setObjectName(QStringLiteral("N1"));
    QAction* remove = menu->addAction(QStringLiteral("删除帐套...."));
    remove->setObjectName(QStringLiteral("N2"));
    QAction* rename = menu->addAction(QStringLiteral("修改帐套名称...."));
    rename->setObjectName(QStringLiteral("N3"));
    connect(create, &QAction::triggered, this, &TfrmZTManager::NewAccountSet);
    connect(remove, &QAction::triggered, this, &TfrmZTManager::DeleteAccountSet);
    connect(rename, &QAction::triggered, this, &TfrmZTManager::EditAccountSet);
    // Beside the account sets: a copy of every one of them, taken by the server now.
    menu->addSeparator();
    QAction* backup = menu->addAction(QStringLiteral("立即备份"));
    backup->setObjectName(QStringLiteral("N4"));
    connect(backup, &QAction::triggered, this, &TfrmZTManager::BackupNow);
    // With CustomContextMenu, the same menu the tool button opens also pops up at the click point
    // in the grid.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(m_grid->viewport()->mapToGlobal(pos)); });

    auto* tool = new QToolButton(this);
    tool->setObjectName(QStringLiteral("RzToolButton1"));
    tool->setText(QStringLiteral("帐套管理"));
    tool->setMenu(menu);
    tool->setPopupMode(QToolButton::InstantPopup);
    tool->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* close = new QPushButton(QStringLiteral("关闭(&O)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    // Close simply accepts the dialog, because every change has already been sent to the server.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bar = new QHBoxLayout;
    bar->addWidget(tool);
    bar->addStretch();
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(bar);
    resize(440, 320);
    installEnterMovesFocus(this);
}

TfrmZTManager::~TfrmZTManager()
{
    // The dataset member outlives this body but not the child grid's deletion by the base class,
    // so the grid is detached first.
    m_grid->setModel(nullptr);
}

void TfrmZTManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loads the list once; later shows keep it as it is.
    if (!m_accounts->Active())
        reload(QString());
}

void TfrmZTManager::reload(const QString& selectAccountNo)
{
    // The grid lets go of the dataset before Close, since the dataset is its model.
    m_grid->setModel(nullptr);
    m_accounts->Close();
    if (!openAccountList(this, *m_accounts, m_grid))
        return;
    if (m_accounts->IsEmpty())
        return;
    int row = 0;
    // Reselects the given set if it is still listed and otherwise uses row 0; an empty code skips
    // the search.
    if (!selectAccountNo.isEmpty() && m_accounts->Locate(QStringLiteral("AccountNo"), selectAccountNo))
        row = m_accounts->CurrentRow();
    m_grid->selectRow(row);
    m_grid->setFocus();
}

bool TfrmZTManager::selectCurrent()
{
    if (!m_accounts->Active() || m_accounts->IsEmpty())
        return false;
    const QModelIndex current = m_grid->currentIndex();
    // Grid rows start at 0 and records at 1, so row 0 is record 1; with no current index, record 1
    // is used.
    m_accounts->SetRecNo(current.isValid() ? current.row() + 1 : 1);
    return true;
}

// Server errors arrive as ServerError and are shown here, so callers only see true or false.
bool TfrmZTManager::callServer(const QString& op, const QCborMap& args)
{
    try {
        m_data.cn().call(op, args);
        return true;
    } catch (const ServerError& e) {
        MessageBox::error(this, e.message());
        return false;
    }
}

void TfrmZTManager::BackupNow()
{
    try {
        const BusyCursor busy;
        // The server's answer is a text report, shown as it is.
        const QString report = m_data.cn().callValue(protocol::op::BackupNow, {}).toString();
        MessageBox::information(this, QStringLiteral("立即备份"), report);
    } catch (const ServerError& e) {
        MessageBox::error(this, e.message());
    }
}

void TfrmZTManager::NewAccountSet()
{
    TNewZTFrm dialog(this);
    if (ModalRunner::exec(dialog) != QDialog::Accepted)
        return;
    QCborMap args;
    args.insert(key::AccountNo, dialog.accountNo());
    args.insert(key::AccountName, dialog.accountName());
    args.insert(key::CompanyName, dialog.companyName());
    // Reloads with the new code, so the created set ends up selected.
    if (callServer(protocol::op::CreateAccountSet, args))
        reload(dialog.accountNo());
}

void TfrmZTManager::EditAccountSet()
{
    if (!selectCurrent())
        return;
    // Read before the dialog runs, because the rename call identifies the set by this code.
    const QString accountNo = m_accounts->FieldByName(QStringLiteral("AccountNo")).AsString();
    TEditZTFrm dialog(m_accounts->FieldByName(QStringLiteral("AccountName")).AsString(), this);
    if (ModalRunner::exec(dialog) != QDialog::Accepted)
        return;
    QCborMap args;
    args.insert(key::AccountNo, accountNo);
    args.insert(key::AccountName, dialog.accountName());
    if (callServer(protocol::op::RenameAccountSet, args)) {
        // Keeps the session's own account name in step when the renamed set is the one in use.
        if (accountNo == settings().CurrentAccountNo)
            settings().CurrentAccountName = dialog.accountName();
        reload(accountNo);
    }
}

void TfrmZTManager::DeleteAccountSet()
{
    if (!selectCurrent())
        return;
    const QString accountNo = m_accounts->FieldByName(QStringLiteral("AccountNo")).AsString();
    const QString accountName = m_accounts->FieldByName(QStringLiteral("AccountName")).AsString();
    // The set in use cannot be deleted, and the refusal comes before any confirmation.
    if (accountNo == settings().CurrentAccountNo) {
        MessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("删除帐套出错，帐套正在使用！"));
        return;
    }
    // Cancel is the default button, so only an explicit OK deletes the set.
    if (MessageBox::question(this, QStringLiteral("提醒"),
                             QStringLiteral("真的要删除<") + accountName + QStringLiteral(">帐套吗？"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    QCborMap args;
    args.insert(key::AccountNo, accountNo);
    // After a delete, the selection goes back to the first row.
    if (callServer(protocol::op::RemoveAccountSet, args))
        reload(QString());
}

} // namespace lumo::client
