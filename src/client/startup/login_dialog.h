#pragma once

#include <QCborMap>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lumo::client {

class TData;

// "用户登录": binds the session to the chosen account set and signs the user in on the server.
// Five failures of one kind (unknown code, wrong password) end the sign-in.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(TData& dataModule, QWidget* parent = nullptr);

    // False when the server refused the account set: the dialog is not shown.
    bool usable() const { return m_usable; }
    int codeFailures() const { return m_codeFailures; }
    int passwordFailures() const { return m_passwordFailures; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btnOKClick();
    bool bindAccountSet();
    bool signedIn(const QCborMap& user);
    bool loadDemonstrationData();

    TData& m_data;
    QLineEdit* m_code;
    QLineEdit* m_password;
    QPushButton* m_ok;
    bool m_usable = false;
    bool m_firstStart = false;
    int m_codeFailures = 0;
    int m_passwordFailures = 0;
};

// "更改密码": the signed-in user's own password, changed by the server.
class TfrmSysPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSysPassword(TData& dataModule, QWidget* parent = nullptr);

private:
    void btnOKClick();

    TData& m_data;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_check;
};

} // namespace lumo::client
