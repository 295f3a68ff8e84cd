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
class TfrmComEdit;

// The base of the small modal pick lists: search edits over a list, 查找 reloads it, 选中退出
// takes the current row. A search edit names the column it searches ("%H.PM": anywhere in it,
// "H.BH": at its start); every typed text goes as a parameter, each condition in parentheses.
// The base lists the customers in use. 增加/修改/删除 work on the listed table through its own
// provider and edit dialog; the list is then read again and stands on the record saved.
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
    void btnNewClick();
    void btnModifyClick();
    void btnDelClick();

protected:
    // The table behind the list, for 增加/修改/删除.
    struct EditableRecords {
        QString provider;      // "pKh": its table takes the changes
        QString select;        // the provider's statement without condition and order
        QString key;           // the ID column in that statement, "K.ID"
        QString referenceKind; // what a delete must not break; empty: nothing refers to it
    };
    virtual EditableRecords Records() const;
    // A new edit dialog of the listed table, parented to this dialog.
    virtual TfrmComEdit* NewEditForm();
    // "A" a new record, "M" the current one.
    virtual void LoadEditForm(const QString& mode);
    // Reads the list again and stands on the record with this ID when it is listed.
    virtual void relistOn(const QString& id);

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
    // Opens the edited table's dataset on one record (or none) of the list.
    ClientDataSet& openRecords(const QVariant& id);

    std::unique_ptr<ClientDataSet> m_list;
    std::unique_ptr<ClientDataSet> m_records;
    bool m_shown = false;
};

} // namespace lumo::client
