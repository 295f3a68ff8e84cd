#pragma once

#include <QDialog>

class QLineEdit;
class QTableView;

namespace lumo::client {

class ClientDataSet;

// The account list as both account windows show it: code and name, the other columns hidden.
void declareAccountListFields(ClientDataSet& accounts);
// The account grid of both windows: DBGrid1, whole read-only rows, one at a time.
void setUpAccountGrid(QTableView* grid);
// Opens the list into the grid; false, with the server's message shown, when it cannot be read.
bool openAccountList(QWidget* parent, ClientDataSet& accounts, QTableView* grid);

// "新建帐套": code, name and company of a new account set.
class TNewZTFrm : public QDialog {
    Q_OBJECT
public:
    explicit TNewZTFrm(QWidget* parent = nullptr);
    QString accountNo() const;
    QString accountName() const;
    QString companyName() const;

private:
    void btnCreateClick();

    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_company;
};

// "修改帐套": the new name of an account set.
class TEditZTFrm : public QDialog {
    Q_OBJECT
public:
    explicit TEditZTFrm(const QString& accountName, QWidget* parent = nullptr);
    QString accountName() const;

private:
    void btnOKClick();

    QLineEdit* m_name;
};

} // namespace lumo::client
