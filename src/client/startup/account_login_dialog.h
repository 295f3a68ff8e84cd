#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace lumo::client {

class ClientDataSet;
class ServerConnection;
class TData;

// Offers the newer program found on the server; "升级" downloads it and checks its signature.
class TfrmDownLoad : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownLoad(ServerConnection& connection, QWidget* parent = nullptr);
    bool accepted() const { return m_accepted; }

private:
    void btnUpdateClick();

    ServerConnection& m_connection;
    QProgressBar* m_progress;
    bool m_accepted = false;
};

// Connects to the server named in SysConfig.ini and lets the user choose the account set.
class TfrmZTLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZTLogin(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmZTLogin() override;

    // False when the server could not be reached: the dialog is not shown.
    bool usable() const { return m_usable; }
    // The user accepted a program update; the caller ends the program.
    bool updateStarted() const { return m_updateStarted; }
    ClientDataSet& accounts() const { return *m_accounts; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectToServer();
    void btnOKClick();
    void editAccountName();
    bool checkForUpdate();

    TData& m_data;
    std::unique_ptr<ClientDataSet> m_accounts;
    QTableView* m_grid;
    QPushButton* m_ok;
    bool m_usable = false;
    bool m_updateStarted = false;
};

} // namespace lumo::client
