#pragma once

#include <QDialog>
#include <QString>
#include <QVariantList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lumo::client {

class ClientDataSet;
class TData;

// The base of the small modal pick lists: search edits over a list, 查找 reloads it, 选中退出
// takes the current row. A search edit names the column it searches ("%H.PM": anywhere in it,
// "H.BH": at its start); every typed text goes as a parameter, each condition in parentheses.
// The base lists the customers in use.
class TfrmComHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmComHelp(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmComHelp() override;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CbItem = nullptr; // "显示全部货品", hidden here
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnFind = nullptr;
    ClientDataSet& List() { return *m_list; }

    // The row chosen with 选中退出.
    bool Chosen = false;
    QString ResultID;
    QString ResultBH;
    QString ResultMC;

    void btnFindClick();
    virtual void btnOkClick();

protected:
    static void setSearchField(QLineEdit* edit, const QString& field);
    // The conditions of the search edits, " and (...)" each, their texts appended to params.
    QString SetFilter(QVariantList& params) const;
    // Conditions of the derived list besides its search edits.
    virtual QString GetFilter(QVariantList& params) const;
    // Reopens the list with the conditions.
    virtual void OpenData(const QString& filter, const QVariantList& params);
    virtual void dsAfterScroll();
    void openList(const QString& sql, const QVariantList& params);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    TData& m_data;
    QWidget* m_searchRow = nullptr;
    QWidget* m_buttonRow = nullptr;

private:
    std::unique_ptr<ClientDataSet> m_list;
    bool m_shown = false;
};

} // namespace lumo::client
