#pragma once

#include "client/masterdata/dataset_tree.h"
#include "client/session/dataset_events.h"

#include <QDialog>

class QAction;
class QFormLayout;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;

namespace lumo::client {

class ClientDataSet;
class FieldBinder;

// A tree on the left and, on the right, a list page and a detail page over the same dataset;
// edits happen in place and every change goes to the server at once. A node can never be
// moved below itself.
class TTreeModelFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTreeModelFrm(QWidget* parent = nullptr);
    ~TTreeModelFrm() override;

    QString TableName;
    bool SelectMode = false;
    bool Selected = false;
    QString SelectedID;
    QString SelectedName;
    QString OldKey;
    TreeFields Tree;
    ClientDataSet* dsMast = nullptr;
    void SetSelectMode(bool on);
    void prepare();

    QTreeView* stDBTree1 = nullptr;
    QStandardItemModel* treeModel = nullptr;
    QTabWidget* RzPageTree = nullptr;
    QWidget* TabSheetLB = nullptr;
    QWidget* TabSheetZL = nullptr;
    QFormLayout* detailLayout = nullptr;
    QTableView* DBGrid1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *btnSelectExit = nullptr, *BtnExit = nullptr, *btnExcel = nullptr;
    QAction *acModify, *acInsert, *acSave, *asCancelDS, *acDelete, *acSearch, *acAll, *acPrint, *aSelectExit, *acReturn,
        *acPrior, *acNext, *pmnExcel, *pmnText;
    FieldBinder* binder = nullptr;

    // The key of the selected node; empty without one.
    QString selectedKey() const;
    QString selectedText() const;
    int selectedLevel() const; // 0 for a top node, -1 without a selection
    void selectNode(const QString& key);
    void rebuildTree();

    // Shows "字段 [%s] 不能为空！" and focuses the editor when the field is empty.
    bool CheckNotEmpty(const QString& field, QWidget* editor);

    virtual void GetSearchModalValue();
    virtual void LocateNode();
    virtual void acInsertExecute();
    virtual void acModifyExecute();
    virtual bool acSaveExecute();
    virtual void asCancelDSExecute();
    virtual void acDeleteExecute();
    virtual void acReturnExecute();
    virtual void acPriorExecute();
    void aSelectExitExecute();
    void dsMastDataChange();

protected:
    virtual void FormShow();
    // Dataset hooks a derived window fills in.
    virtual void BeforeInsert(ClientDataSet&) { OldKey.clear(); }
    virtual void AfterInsert(ClientDataSet&) {}
    virtual void BeforeEdit(ClientDataSet& dataSet);
    virtual void BeforePost(ClientDataSet& dataSet);
    virtual void AfterPost(ClientDataSet&) {}
    void addDetail(const QString& label, QWidget* editor, const QString& field);
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Gives the dataset back (handlers restored, closed); safe to call twice.
    void releaseDataSet();

private:
    void buildLayout();
    void installEvents();
    bool applyChanges(); // false when the server refused a change; it stays in the change log

    DataSetEvents m_savedEvents;
    bool m_prepared = false;
    bool m_closed = false;
    bool m_moving = false;
};

} // namespace lumo::client
