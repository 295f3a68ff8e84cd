#pragma once

#include <QCborMap>
#include <QDialog>

#include <memory>

class QTableView;

namespace lumo::client {

class ClientDataSet;
class TData;

// "帐套管理": creates, renames and removes account sets through the server, which owns the
// data folder; the list is Act_LUMOSys through dspAccounts.
class TfrmZTManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZTManager(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmZTManager() override;

    ClientDataSet& accounts() const { return *m_accounts; }

    void NewAccountSet();
    void EditAccountSet();
    void DeleteAccountSet();
    void BackupNow(); // the server copies every database now and says where

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload(const QString& selectAccountNo);
    bool selectCurrent();
    bool callServer(const QString& op, const QCborMap& args);

    TData& m_data;
    std::unique_ptr<ClientDataSet> m_accounts;
    QTableView* m_grid;
};

} // namespace lumo::client
