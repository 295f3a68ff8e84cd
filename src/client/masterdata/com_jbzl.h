#pragma once

#include "client/session/dataset_events.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QButtonGroup;

class QAction;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTabBar;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;

namespace lumo::client {

class ClientDataSet;
class GridFooter;
class TfrmComEdit;
struct TreeFields;

// The list window of every kind of master data: a grid over a TData dataset with add, open,
// delete, find, filter, print, statistics and export, footer sums, status tabs, an optional
// category tree, and a picker mode. A concrete window sets its caption, dataset (setGridDataSet),
// TableName and TotalFields, and overrides the hooks below.
// The hidden choice 使用中 / 非使用中 / 全部 of a list of things that can be retired (members,
// customers, suppliers); it starts on those in use.
QButtonGroup* makeInUseChoice(QWidget* owner);

class TfrmComJbzl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmComJbzl(QWidget* parent = nullptr);
    ~TfrmComJbzl() override;

    // --- configuration
    QString TableName;   // the table of the SQL-text export
    QString TotalFields; // statistics: "" all numeric columns, "EMPTY" none, else "A;B;"
    QString StatusFilter;
    // The dataset of DBGrid1 (the "data source"); taken over on show.
    void setGridDataSet(ClientDataSet* dataSet) { m_gridDataSet = dataSet; }

    // --- picker results
    bool SelectMode = false;
    bool Selected = false;
    QString SelectedID;
    QString SelectedName;
    QString SelectedValue1;
    QString SelectedValue2;
    void SetSelectMode(bool on);

    ClientDataSet* ListDataSet = nullptr;
    QPointer<TfrmComEdit> EditForm;

    // Runs the creation and show steps now (showing the window does it too, once).
    void prepare();

    // --- components
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnModify = nullptr;
    QToolButton* btnNew = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnAll = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnTotal = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnSelectExit = nullptr;
    QToolButton* btnExit = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    GridFooter* Footer = nullptr;
    QTabBar* TabStatus = nullptr;
    QWidget* PanelLeft = nullptr;
    QLabel* PanelControlHead = nullptr;
    QTreeView* stDBTree1 = nullptr;
    QStandardItemModel* treeModel = nullptr;
    // The rows of the left tree: the goods categories (pItemType) unless SetTreeParam points it
    // elsewhere. It talks to the grid dataset's server unless given its own.
    ClientDataSet* cdsTree = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopOut = nullptr;
    QAction* pmnExcel = nullptr;
    QAction* pmnText = nullptr;
    QAction *aPreview, *aPrint, *aPrinterSetup, *aExit, *aNew, *aModify, *aDel, *aTotal, *aRefresh, *aSearch, *aAll,
        *aSetColumn, *aSetSort;

    // An action whose Tag is not 0 stays disabled.
    static void setTag(QAction* action, int tag);
    static int tag(const QAction* action);

    // --- hooks
    virtual void SetTreeParam() {}
    virtual void SetButton();
    virtual void LoadEditForm(const QString& mode);
    virtual void dsOnNewRecord(ClientDataSet&) {}
    virtual void dsAfterScroll(ClientDataSet&) {}
    virtual void sDataChange() {}
    virtual void OpenDataSet();
    virtual void aPreviewExecute();
    virtual void aPrintExecute();
    virtual void aExitExecute();
    virtual void aNewExecute();
    virtual void aModifyExecute();
    virtual void aDelExecute();
    virtual void aTotalExecute();
    virtual void aRefreshExecute();
    virtual void aSearchExecute();
    virtual void aAllExecute();
    virtual void GetSearchModalValue() {}
    virtual void FilterByTree(bool /*all*/) {}

    void DBGrid1DblClick();
    void pmnExcelClick();
    void pmnTextClick();
    void TabStatusChange(int index);
    void stDBTree1Click();
    void btnSelectExitClick();
    // Footer sums of the amount ("JE") columns, refreshed as rows change.
    QStringList footerTexts() const;

protected:
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    void updateFooter();
    // (Re)opens cdsTree and rebuilds stDBTree1 from it, keeping every node's key in Qt::UserRole.
    void openTree(const TreeFields& fields);
    // The key of the clicked node; empty when none is selected.
    QString selectedTreeKey() const;

private:
    void buildActions();
    void buildLayout();
    QToolButton* addButton(const char* name, const QString& caption, QAction* action);

    ClientDataSet* m_gridDataSet = nullptr;
    std::unique_ptr<ClientDataSet> m_tree;
    QAction* m_selectExitSlot = nullptr;
    DataSetEvents m_savedEvents;
    bool m_prepared = false;
    bool m_closed = false;
    bool m_footerActive = false;
    QList<QMetaObject::Connection> m_listConnections;
};

// Category-style lists: a hidden " 列表 " button and an unbound checked "资料列表(&I)" item.
class TfrmComLbzl : public TfrmComJbzl {
    Q_OBJECT
public:
    explicit TfrmComLbzl(QWidget* parent = nullptr);
    QToolButton* btnList = nullptr;
    QAction* mnuList = nullptr;
};

} // namespace lumo::client
