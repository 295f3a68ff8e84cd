/*
 * Declares the user list window and the user and group edit dialogs built on TfrmComJbzl and
 * TfrmComEdit. The list window creates a user dialog for each record it opens. The dialogs expose
 * their added widgets as public members, and the base classes call the overridden record,
 * duplicate-check and button handlers.
 */
#pragma once

#include "client/masterdata/users/user_accounts.h"

#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumo::client {

class ServerConnection;

// "用户管理": users of the account set; SYS can be neither opened nor deleted.
class TfrmSysUser : public TfrmComJbzl {
    Q_OBJECT
public:
    explicit TfrmSysUser(QWidget* parent = nullptr);
    void LoadEditForm(const QString& mode) override;
    void aModifyExecute() override;
    void aDelExecute() override;

protected:
    void FormShow() override;

private:
    // Shows the message and returns true when the current row belongs to the administrator.
    bool isAdministratorRow(const QString& message);
};

class TfrmSysUserEdit : public TfrmComEdit {
    Q_OBJECT
public:
    explicit TfrmSysUserEdit(QWidget* parent = nullptr);
    QLineEdit* RzDBEdit1 = nullptr;
    QLineEdit* RzDBButtonEdit_Group = nullptr;
    QPushButton* groupButton = nullptr;
    QPushButton* btnPassword = nullptr;
    QPushButton* RzBitBtn1 = nullptr;

    // Opens the shared group picker aimed at this dialog's dataset.
    void RzDBButtonEdit_GroupButtonClick();
    void btnPrior_NewClick() override;
    void btnNext_NewClick() override;
    void btnInsert_NewClick() override;
    void dsOnNewRecord(ClientDataSet& dataSet) override;
    void SetDuplicateValue() override;

protected:
    void FormShow() override;
};

// "用户组别": a group's name and department.
class TfrmUserGroupEdit : public TfrmComEdit {
    Q_OBJECT
public:
    explicit TfrmUserGroupEdit(QWidget* parent = nullptr);
    QComboBox* RzDBLookupComboBox1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    // Saves, then refreshes the shared group list so that it picks up server-side columns.
    void btnOk_NewClick() override;
    void dsOnNewRecord(ClientDataSet& dataSet) override;
    void SetDuplicateValue() override;

protected:
    void FormShow() override;
};

} // namespace lumo::client
