#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumo::client {

class TData;

// "权限分配": the rights of each user group as two check-box trees, the functions of the
// program and, for the current function, its operations. Changes are saved by "应用[&A]" and
// take effect at the next sign-in.
class TfrmPopedom : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPopedom(TData& dataModule, QWidget* parent = nullptr);
    ~TfrmPopedom() override;

    // The group dialog (mode 'A' add, 'M' modify) comes with the user windows; until one is
    // installed the commands say they are not available.
    using GroupDialog = std::function<bool(QWidget* parent, TData& dataModule, QChar mode)>;
    static void setGroupDialog(GroupDialog dialog);

    QTreeWidget* functionTree() const { return m_functions; }
    QTreeWidget* operationTree() const { return m_operations; }
    void selectGroup(int row);
    void applyRights();
    void deleteGroup();

    // Roles of the function nodes.
    enum Role { NodeNo = Qt::UserRole + 1, PrevNodeNo, ObjectType, ObjectName, FuncItems };

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openGroups();
    void loadFunctionTree();
    void fillOperationTree(QTreeWidgetItem* node);
    void storeOperations();
    void functionChecked(QTreeWidgetItem* item);
    void operationChecked(QTreeWidgetItem* item);
    QStringList operationsOf(const QString& objectType);
    void openGroupDialog(QChar mode);
    void updateGroupActions();

    TData& m_data;
    QTableView* m_groups;
    QTreeWidget* m_functions;
    QTreeWidget* m_operations;
    QPushButton* m_apply;
    QAction* m_modify;
    QAction* m_delete;
    QTreeWidgetItem* m_shownNode = nullptr; // the function node whose operations are shown
    QString m_groupId = QStringLiteral("0");
    QString m_groupName;
    bool m_updating = false;
};

} // namespace lumo::client
