/*
 * Provides the user list window, the user edit dialog and the user group edit dialog. The list
 * window shows the AppUser dataset that TData holds under that name, reduced to three labelled
 * columns. It refuses modify and delete on the administrator's row before handing either action to
 * TfrmComJbzl. Opening a record builds a TfrmSysUserEdit on the list's dataset. That dialog binds
 * its editors in FormShow, keeps the group editor's tooltip in step with the row's gID while the
 * user steps through records, and sets passwords through the server only for rows already saved.
 * The group dialog fills its department combo from the Bm dataset, takes new IDs from nextGroupId
 * and refreshes the shared group list after a save.
 */
#include "client/masterdata/users/sys_user.h"

#include "client/masterdata/field_binder.h"
#include "client/masterdata/proc_all_button.h"
#include "client/rights/system_function_right.h"
#include "client/session/batch.h"
#include "client/session/client_dataset.h"
#include "client/session/data_helpers.h"
#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

namespace lumo::client {

// --- user list

TfrmSysUser::TfrmSysUser(QWidget* parent)
    : TfrmComJbzl(parent)
{
    setObjectName(QStringLiteral("frmSysUser"));
    setWindowTitle(QStringLiteral("用户管理"));
    TableName = QStringLiteral("AppUser");
    // The grid works on the dataset TData keeps under the name AppUser, not on a copy made for
    // this window.
    setGridDataSet(&TData::current()->dataSet(QStringLiteral("AppUser")));
}

void TfrmSysUser::FormShow()
{
    // The base show runs first, and the panel and action visibility it leaves is then overridden
    // here.
    TfrmComJbzl::FormShow();
    TabStatus->hide();
    Panel1->hide();
    pmnText->setVisible(true);
    aDel->setVisible(true);
    // Without a list dataset there are no columns to arrange, so the grid is left as the base set
    // it up.
    if (!ListDataSet)
        return;
    const char* const shown[][2] = {{"uCode", "用户代码"}, {"uName", "用户名称"}, {"gName", "用户组"}};
    // Every column is hidden first, then only these three are unhidden and relabelled. A listed
    // field the dataset lacks (FieldIndex below 0) is skipped, so the grid simply shows fewer
    // columns.
    for (int i = 0; i < ListDataSet->FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, true);
    for (const auto& column : shown) {
        const int index = ListDataSet->FieldIndex(QLatin1String(column[0]));
        if (index >= 0) {
            ListDataSet->FieldDefAt(index).displayLabel = QString::fromUtf8(column[1]);
            DBGrid1->setColumnHidden(index, false);
        }
    }
    DBGrid1->resizeColumnsToContents();
}

// Returns true, after showing the given warning, only when the current list row's uCode is the
// administrator code. With no dataset or no rows it returns false, so the caller's base action
// runs and deals with the empty case itself.
bool TfrmSysUser::isAdministratorRow(const QString& message)
{
    if (!ListDataSet || ListDataSet->IsEmpty())
        return false;
    if (!TSystemFunctionRight::isAdministrator(ListDataSet->FieldByName(QStringLiteral("uCode")).AsString()))
        return false;
    MessageBox::warning(this, QStringLiteral("用户管理"), message);
    return true;
}

void TfrmSysUser::aModifyExecute()
{
    // The same check guards modify here and delete below, each with its own message.
    if (!isAdministratorRow(QStringLiteral("不能修改 'SYS - 管理员' 的资料!")))
        TfrmComJbzl::aModifyExecute();
}

void TfrmSysUser::aDelExecute()
{
    if (!isAdministratorRow(QStringLiteral("不能删除 'SYS - 管理员' 的资料!")))
        TfrmComJbzl::aDelExecute();
}

// A new dialog is created on every call, parented to this window and bound to the list dataset. It
// is stored in EditForm before the base LoadEditForm runs, so the base works with this dialog.
void TfrmSysUser::LoadEditForm(const QString& mode)
{
    auto* dialog = new TfrmSysUserEdit(this);
    dialog->setDataSet(ListDataSet);
    EditForm = dialog;
    TfrmComJbzl::LoadEditForm(mode);
}

// --- user dialog

TfrmSysUserEdit::TfrmSysUserEdit(QWidget* parent)
    : TfrmComEdit(parent)
{
    setObjectName(QStringLiteral("frmSysUserEdit"));
    setWindowTitle(QStringLiteral("用户"));
    RzDBEdit_ID->show();
    addRow(QStringLiteral("用户代码"), RzDBEdit_ID);
    RzDBEdit1 = new QLineEdit(TabSheet_JBXX);
    RzDBEdit1->setObjectName(QStringLiteral("RzDBEdit1"));
    addRow(QStringLiteral("用户名称"), RzDBEdit1);
    auto* groupBox = new QWidget(TabSheet_JBXX);
    auto* groupRow = new QHBoxLayout(groupBox);
    groupRow->setContentsMargins(0, 0, 0, 0);
    // The group editor is read-only, so its value changes only through the picker button beside
    // it.
    RzDBButtonEdit_Group = new QLineEdit(groupBox);
    RzDBButtonEdit_Group->setObjectName(QStringLiteral("RzDBButtonEdit_Group"));
    RzDBButtonEdit_Group->setReadOnly(true);
    groupButton = new QPushButton(QStringLiteral("..."), groupBox);
    groupButton->setObjectName(QStringLiteral("RzDBButtonEdit_GroupButton"));
    // The button is as wide as its "..." text plus 16 pixels of padding.
    groupButton->setFixedWidth(groupButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    groupRow->addWidget(RzDBButtonEdit_Group, 1);
    groupRow->addWidget(groupButton);
    addRow(QStringLiteral("用户组"), groupBox);
    btnPassword = new QPushButton(QStringLiteral("设置密码"), RzPanelLeft);
    btnPassword->setObjectName(QStringLiteral("btnPassword"));
    RzPanelLeft->layout()->addWidget(btnPassword);
    RzBitBtn1 = new QPushButton(QStringLiteral("取消(&C)"), RzPanelLeft);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzPanelLeft->layout()->addWidget(RzBitBtn1);
    // RzBitBtn1 takes the place of the hidden base cancel button and calls the same handler.
    btnCancel_New->hide();
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { btnCancel_NewClick(); });
    connect(groupButton, &QPushButton::clicked, this, [this] { RzDBButtonEdit_GroupButtonClick(); });
    connect(btnPassword, &QPushButton::clicked, this, [this] {
        // A password can only be set for a saved row, since the server call needs the row's ID.
        // Rows still in Insert state, or a missing dataset, get a reminder instead.
        if (!EditDataSet || EditDataSet->State() == DataSetState::Insert) {
            MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请先保存用户资料！"));
            return;
        }
        bool ok = false;
        const QString password = QInputDialog::getText(this, QStringLiteral("设置密码"), QStringLiteral("新密码："),
                                                       QLineEdit::Password, QString(), &ok);
        // Cancelling the input dialog changes nothing.
        if (!ok)
            return;
        try {
            setUserPassword(TData::current()->cn(), EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger(),
                            password);
            MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("密码已设置！"));
        } catch (const std::exception& error) {
            MessageBox::error(this, QString::fromUtf8(error.what()));
        }
    });
}

void TfrmSysUserEdit::FormShow()
{
    // Required fields and bindings are set before the base FormShow, so they are already in place
    // when it runs.
    RequiredFields = QStringLiteral("gName");
    IDTable = QStringLiteral("AppUser");
    bind(RzDBEdit_ID, QStringLiteral("uCode"));
    bind(RzDBEdit1, QStringLiteral("uName"));
    bind(RzDBButtonEdit_Group, QStringLiteral("gName"));
    TfrmComEdit::FormShow();
    // The tooltip carries the row's gID. It is skipped on an empty dataset, where there is no row
    // to read.
    if (EditDataSet && !EditDataSet->IsEmpty())
        RzDBButtonEdit_Group->setToolTip(EditDataSet->FieldByName(QStringLiteral("gID")).AsString());
}

void TfrmSysUserEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    // No user-specific defaults are added; new rows get only what the base sets.
    TfrmComEdit::dsOnNewRecord(dataSet);
}

void TfrmSysUserEdit::SetDuplicateValue()
{
    // User codes are unique (any letter case, as sign-in matches them).
    DuplicateCheck.label = QStringLiteral("【用户代码】");
    // The row's own ID is excluded so that saving an unchanged code does not match itself. The two
    // params follow the order of the two placeholders: code first, then ID.
    DuplicateCheck.sql = QStringLiteral("select uCode from AppUser where uCode = ? and ID <> ?");
    DuplicateCheck.params = {EditDataSet->FieldByName(QStringLiteral("uCode")).AsString(),
                             EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()};
}

void TfrmSysUserEdit::RzDBButtonEdit_GroupButtonClick()
{
    // The chooser is shared, so it is pointed at this dialog's dataset only for this click. The
    // scope guard clears GroupTarget even if ButtonEditClick throws, so a later use of the chooser
    // cannot write into this dataset.
    TProcAllButtonObj& chooser = TProcAllButtonObj::instance();
    chooser.GroupTarget = EditDataSet;
    const auto reset = qScopeGuard([&chooser] { chooser.GroupTarget = nullptr; });
    chooser.ButtonEditClick(RzDBButtonEdit_Group);
}

void TfrmSysUserEdit::btnPrior_NewClick()
{
    // The base moves to another record, and the tooltip is then refreshed from that record's gID;
    // the next-record handler below does the same.
    TfrmComEdit::btnPrior_NewClick();
    RzDBButtonEdit_Group->setToolTip(EditDataSet->FieldByName(QStringLiteral("gID")).AsString());
}

void TfrmSysUserEdit::btnNext_NewClick()
{
    TfrmComEdit::btnNext_NewClick();
    RzDBButtonEdit_Group->setToolTip(EditDataSet->FieldByName(QStringLiteral("gID")).AsString());
}

void TfrmSysUserEdit::btnInsert_NewClick()
{
    TfrmComEdit::btnInsert_NewClick();
    // A new row has no group yet, so the tooltip is cleared rather than left showing the previous
    // row's gID.
    RzDBButtonEdit_Group->setToolTip(QString());
}

// --- group dialog

TfrmUserGroupEdit::TfrmUserGroupEdit(QWidget* parent)
    : TfrmComEdit(parent)
{
    setObjectName(QStringLiteral("frmUserGroupEdit"));
    setWindowTitle(QStringLiteral("用户组别"));
    RzDBEdit_ID->show();
    // In this dialog RzDBEdit_ID holds the group name; it is bound to gName in FormShow.
    addRow(QStringLiteral("用户组别"), RzDBEdit_ID);
    RzDBLookupComboBox1 = new QComboBox(TabSheet_JBXX);
    RzDBLookupComboBox1->setObjectName(QStringLiteral("RzDBLookupComboBox1"));
    addRow(QStringLiteral("所属部门"), RzDBLookupComboBox1);
    RzBitBtn1 = new QPushButton(QStringLiteral("取消(&C)"), RzPanelLeft);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzPanelLeft->layout()->addWidget(RzBitBtn1);
    btnCancel_New->hide();
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { btnCancel_NewClick(); });
}

void TfrmUserGroupEdit::FormShow()
{
    // Required field names are separated by semicolons.
    RequiredFields = QStringLiteral("gName;bmid");
    IDTable = QStringLiteral("AppUserGroup");
    // The department list is opened if needed and then fully fetched, so rowCount below covers
    // every department and not just the rows fetched so far.
    ClientDataSet& bm = TData::current()->dataSet(QStringLiteral("Bm"));
    if (!bm.Active())
        bm.Open();
    bm.FetchAll();
    QList<QVariant> keys;
    QStringList names;
    // Keys (ID, edit role) and names (MC, display role) are appended in the same row order, so
    // position i in one list matches position i in the other.
    for (int row = 0; row < bm.rowCount(); ++row) {
        keys.append(bm.data(bm.index(row, bm.FieldIndex(QStringLiteral("ID"))), Qt::EditRole));
        names.append(bm.data(bm.index(row, bm.FieldIndex(QStringLiteral("MC"))), Qt::DisplayRole).toString());
    }
    bind(RzDBEdit_ID, QStringLiteral("gName"));
    // The combo shows the department names and stores the matching key in bmid.
    binder()->bindLookup(RzDBLookupComboBox1, QStringLiteral("bmid"), keys, names);
    TfrmComEdit::FormShow();
}

void TfrmUserGroupEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    // An ID is drawn only in Insert state. A failure in nextGroupId throws DataSetError out of
    // this handler.
    if (dataSet.State() == DataSetState::Insert)
        dataSet.FieldByName(QStringLiteral("ID")).SetAsInteger(nextGroupId(TData::current()->cn()));
}

void TfrmUserGroupEdit::SetDuplicateValue()
{
    DuplicateCheck.label = QStringLiteral("【用户组别】");
    // As for users: the name must be unique, with the row's own ID excluded.
    DuplicateCheck.sql = QStringLiteral("select gName from AppUserGroup where gName = ? and ID <> ?");
    DuplicateCheck.params = {EditDataSet->FieldByName(QStringLiteral("gName")).AsString(),
                             EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()};
}

void TfrmUserGroupEdit::btnOk_NewClick()
{
    // Nothing more happens when the save fails.
    if (!Save(QStringLiteral("0")))
        return;
    // The rights window shows the department name that only the server's query adds.
    ClientDataSet& groups = TData::current()->dataSet(QStringLiteral("AppUserGroup"));
    // The refresh is skipped when the list is closed, when it is the dataset this dialog edits, or
    // when it holds unsent changes that a refresh would discard.
    if (groups.Active() && &groups != EditDataSet && groups.ChangeCount() == 0)
        groups.Refresh();
}

} // namespace lumo::client
